#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

// Listens on 127.0.0.1 on a free port; the listening socket, or -1. *port gets the port.
int listenOnLoopback(int backlog, int* port);

// The test servers' listener: accepts on 127.0.0.1 and hands every connection to `serve` on a
// thread of its own. stop() (or the destructor) ends the accepting and joins every thread;
// `serve` is expected to return soon once stopping() turns true.
class LoopbackListener
{
public:
    using Serve = std::function<void(int socket)>;

    ~LoopbackListener();

    // False when no socket could be had.
    bool start(int backlog, Serve serve);
    int port() const { return m_port; }
    const std::atomic<bool>& stopping() const { return m_stopping; }
    // Raises stopping() without waiting, for a server that must wake its own waits first.
    void requestStop() { m_stopping = true; }
    void stop();

private:
    void acceptLoop();

    Serve m_serve;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::list<std::thread> m_connections;
};
