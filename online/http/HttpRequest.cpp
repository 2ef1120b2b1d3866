#include "HttpRequest.h"

#include "HttpHandover.h"
#include "HttpWorkerRegistry.h"
#include "InputIdleWait.h"

#include <QCoreApplication>

#include <memory>

namespace {

// Waits for the worker while the caller's events keep flowing; true when it finished in time.
bool waitForWorker(const std::shared_ptr<HttpHandover>& handover,
                   std::chrono::milliseconds idleLimit)
{
    HttpWorkerRegistry& workers = HttpWorkerRegistry::instance();
    if (QCoreApplication::instance()) {
        InputIdleWait wait(idleLimit);
        handover->setWake([&wait] {
            QMetaObject::invokeMethod(&wait, &InputIdleWait::wake, Qt::QueuedConnection);
        });
        if (!workers.start(handover)) {
            handover->endWait();
            return false;
        }
        wait.exec();
        // Decided under the hand-over lock: a worker that finished late is told nobody listens.
        if (handover->endWait() == HttpHandover::Outcome::Abandoned)
            return false;
    } else {
        if (!workers.start(handover))
            return false;
        handover->waitFinished(idleLimit);
        if (handover->endWait() == HttpHandover::Outcome::Abandoned)
            return false;
    }
    return true;
}

} // namespace

QByteArray HttpRequest(const QByteArray& url, const QByteArray& verb, const QByteArray& proxy,
                       const QByteArray& user, const QByteArray& password,
                       const QByteArray& headers, const QByteArray& body,
                       std::chrono::milliseconds timeout, QByteArray* responseHeaders)
{
    // The record is shared with the worker: one abandoned on time-out keeps its own reference
    // and writes its late reply where no caller looks.
    auto handover = std::make_shared<HttpHandover>();
    handover->exchange.tag = HttpRequestTag;
    handover->exchange.request = {url, verb, proxy, user, password, headers, body};

    const std::chrono::milliseconds idleLimit =
        timeout > std::chrono::milliseconds::zero() ? timeout : DefaultHttpTimeout;
    QByteArray result;
    QByteArray replyHeaders;
    if (waitForWorker(handover, idleLimit) && handover->exchange.tag == HttpReplyTag) {
        result = std::move(handover->exchange.reply.body);
        replyHeaders = std::move(handover->exchange.reply.headers);
    }
    if (responseHeaders)
        *responseHeaders = replyHeaders;
    return result;
}
