#pragma once

#include "LoopbackListener.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <atomic>
#include <functional>
#include <mutex>

// A loopback server that reads each request whole (headers and the body its Content-Length
// announces, however long) and then hands the connection to a behaviour that writes as it goes,
// so an endless or huge reply costs the test no memory.
class StreamingServer
{
public:
    // Writes the reply on socket; stopping turns true when the server is going away.
    using Behaviour = std::function<void(int socket, const QByteArray& request,
                                         const std::atomic<bool>& stopping)>;

    explicit StreamingServer(Behaviour behaviour);
    ~StreamingServer();

    // Listens on 127.0.0.1 on a free port; false when that failed.
    bool start();
    int port() const { return m_listener.port(); }
    QByteArray url(const QByteArray& path) const;
    // Every request received so far, headers and body as they came.
    QList<QByteArray> requests() const;

    // Writes all of bytes; false when the client went away.
    static bool sendAll(int socket, QByteArrayView bytes);

private:
    void serve(int socket);

    Behaviour m_behaviour;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_requests;
    LoopbackListener m_listener;
};
