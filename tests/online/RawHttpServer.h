#pragma once

#include "LoopbackListener.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// A loopback server that records every request exactly as it arrived and answers with canned
// bytes, so tests can look at the wire and send replies no real server library would.
class RawHttpServer
{
public:
    struct Reply
    {
        QByteArray bytes;
        std::chrono::milliseconds delay{0};
    };

    RawHttpServer();
    ~RawHttpServer();

    // Listens on 127.0.0.1 on a free port; false when that failed.
    bool start();
    int port() const { return m_listener.port(); }
    QByteArray url(const QByteArray& path, const QByteArray& host = "127.0.0.1") const;

    // The reply for a path, whatever the query; other paths get a 404.
    void setReply(const QByteArray& path, const Reply& reply);
    // Every request received so far, headers and body as they came.
    QList<QByteArray> requests() const;
    // How many replies were written out, whether or not the client still listened.
    int repliesWritten() const { return m_repliesWritten; }
    // Waits (bounded) until n requests arrived.
    bool waitForRequests(int n, std::chrono::milliseconds limit);

    // An HTTP/1.1 reply with the given extra header lines (each ending in "\r\n").
    static QByteArray reply(const QByteArray& body, const QByteArray& headerLines = {},
                            const QByteArray& status = "200 OK");
    // The header block of a recorded request and its body.
    static QByteArray headerBlock(const QByteArray& request);
    static QByteArray bodyOf(const QByteArray& request);
    // Values of a header in a recorded request, name compared without regard to case.
    static QList<QByteArray> headerValues(const QByteArray& request, const QByteArray& name);

private:
    void serve(int socket);

    std::atomic<int> m_repliesWritten = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QMap<QByteArray, Reply> m_replies;
    QList<QByteArray> m_requests;
    LoopbackListener m_listener;
};
