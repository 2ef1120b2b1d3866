#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <thread>

class HttpHandover;

// Owns every worker thread. A worker whose caller gave up keeps running until its aborted
// transfer returns; it is joined by a later call or at the latest when the process ends, so no
// thread outlives the cookie jar and libcurl it uses.
class HttpWorkerRegistry
{
public:
    static HttpWorkerRegistry& instance();

    // Starts HttpWorker on the handover in a new thread; false when no thread could be made.
    bool start(const std::shared_ptr<HttpHandover>& handover);
    // Joins the thread of a handover whose worker finished.
    void join(const std::shared_ptr<HttpHandover>& handover);

private:
    HttpWorkerRegistry();
    ~HttpWorkerRegistry();

    struct Worker
    {
        std::shared_ptr<HttpHandover> handover;
        std::thread thread;
    };

    void joinFinishedLocked();

    std::mutex m_mutex;
    std::list<Worker> m_workers;
};
