#include "HttpWorkerRegistry.h"

#include "HttpCookieJar.h"
#include "HttpHandover.h"
#include "HttpWorker.h"

#include <system_error>

HttpWorkerRegistry& HttpWorkerRegistry::instance()
{
    static HttpWorkerRegistry registry;
    return registry;
}

HttpWorkerRegistry::HttpWorkerRegistry()
{
    // Built first, the cookie jar (and libcurl with it) goes after this registry joined the
    // last worker.
    HttpCookieJar::instance();
}

HttpWorkerRegistry::~HttpWorkerRegistry()
{
    std::lock_guard lock(m_mutex);
    // Abort every transfer first so that they all wind down together.
    for (Worker& worker : m_workers)
        worker.handover->endWait();
    for (Worker& worker : m_workers)
        worker.thread.join();
    m_workers.clear();
}

bool HttpWorkerRegistry::start(const std::shared_ptr<HttpHandover>& handover)
{
    std::lock_guard lock(m_mutex);
    joinFinishedLocked();
    // The entry exists before its thread, so a started thread always has someone to join it.
    Worker& worker = m_workers.emplace_back(Worker{handover, {}});
    try {
        worker.thread = std::thread([handover] {
            HttpWorker(*handover);
            handover->finish();
        });
    } catch (const std::system_error&) {
        m_workers.pop_back();
        return false;
    }
    return true;
}

void HttpWorkerRegistry::join(const std::shared_ptr<HttpHandover>& handover)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_workers.begin(); it != m_workers.end(); ++it) {
        if (it->handover == handover) {
            it->thread.join();
            m_workers.erase(it);
            return;
        }
    }
}

void HttpWorkerRegistry::joinFinishedLocked()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->handover->finished()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}
