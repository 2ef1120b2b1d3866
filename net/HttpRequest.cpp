#include "HttpRequest.h"

#include "HttpHandover.h"
#include "HttpWorkerRegistry.h"
#include "InputIdleWait.h"
#include "LogCategories.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// A reply that comes this soon is taken without an event loop: waiting in one and being woken
// there adds about a tenth of a loopback round trip, and a millisecond keeps no event waiting
// noticeably.
constexpr std::chrono::milliseconds QuickReply{1};
// The most a wait outside an event loop is given (as QTimer allows in one: about 24 days).
constexpr std::chrono::milliseconds LongestWait{std::numeric_limits<int>::max()};

enum class WaitEnd
{
    Finished,
    NoWorker,
    GaveUp,
};

// Waits for the worker while the caller's events keep flowing.
WaitEnd waitForWorker(const std::shared_ptr<HttpHandover>& handover,
                      std::chrono::milliseconds idleLimit)
{
    if (!HttpWorkerRegistry::instance().start(handover)) {
        handover->endWait();
        return WaitEnd::NoWorker;
    }
    if (!QCoreApplication::instance()) {
        handover->waitFinished(std::min(idleLimit, LongestWait));
    } else if (!handover->waitFinished(QuickReply)) {
        InputIdleWait wait(idleLimit);
        handover->setWake([&wait] {
            QMetaObject::invokeMethod(&wait, &InputIdleWait::wake, Qt::QueuedConnection);
        });
        // A worker that finished before the wake was set did not call it.
        if (!handover->finished())
            wait.exec();
    }
    // Decided under the hand-over lock: a worker that finished late is told nobody listens.
    return handover->endWait() == HttpHandover::Outcome::Finished ? WaitEnd::Finished
                                                                  : WaitEnd::GaveUp;
}

} // namespace

HttpReply HttpRequest(const HttpCall& call)
{
    // The record is shared with the worker: one abandoned on time-out keeps its own reference
    // and writes its late reply where no caller looks.
    auto handover = std::make_shared<HttpHandover>();
    handover->exchange.tag = HttpRequestTag;
    // The settings are read here: they belong to the caller's thread.
    handover->exchange.request = {call.url,
                                  call.verb,
                                  call.proxy,
                                  call.user,
                                  call.password,
                                  call.headers,
                                  call.body,
                                  0,
                                  QFile::encodeName(settings().CaFile)};

    const std::chrono::milliseconds idleLimit =
        call.timeout > std::chrono::milliseconds::zero() ? call.timeout : DefaultHttpTimeout;
    HttpReply reply;
    QByteArray reason;
    switch (waitForWorker(handover, idleLimit)) {
    case WaitEnd::Finished:
        // The worker is done with the record: it is the caller's alone now.
        if (handover->exchange.tag == HttpReplyTag) {
            reply.body = std::move(handover->exchange.reply.body);
            reply.headers = std::move(handover->exchange.reply.headers);
            reply.status = handover->exchange.reply.status;
        }
        reason = handover->exchange.reason;
        reply.tlsFailed = handover->exchange.tlsFailed;
        break;
    case WaitEnd::NoWorker:
        reason = "no worker thread could be started";
        break;
    case WaitEnd::GaveUp:
        reason = "no reply came while there was no user input for " +
                 QByteArray::number(qint64(idleLimit.count())) + " ms";
        break;
    }
    // The verb and address come quoted, so that control characters in them show as escapes.
    if (!reason.isEmpty())
        qCWarning(lcHttp).nospace()
            << "HTTP " << (call.verb.isEmpty() ? QByteArray("GET") : call.verb) << ' ' << call.url
            << ": " << reason.constData();
    return reply;
}
