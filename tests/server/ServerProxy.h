#pragma once

#include <atomic>
#include <chrono>
#include <thread>

// A TCP relay on 127.0.0.1 in front of the test's server, on a thread of its own (the program
// waits for the server on the test's thread). Cutting it drops every connection and refuses
// new ones, as a server that went away; opening it again lets new connections through.
class ServerProxy
{
public:
    ServerProxy(const char* host, int port);
    ~ServerProxy();
    ServerProxy(const ServerProxy&) = delete;
    ServerProxy& operator=(const ServerProxy&) = delete;

    int port() const { return m_port; }
    // Returns once every connection through it is closed.
    void cut();
    void reopen() { m_cut = false; }
    // The next answer from the server is lost with its connection: the server did the work,
    // the program never hears so.
    void loseNextAnswer() { m_loseAnswer = true; }
    // For the given time nothing passes either way and new connections wait unanswered, as
    // behind a server whose process is stopped or a pooler that hangs; then all goes on.
    void silence(std::chrono::milliseconds time)
    {
        m_silentUntil = (std::chrono::steady_clock::now() + time).time_since_epoch().count();
    }
    // As a server that restarted: every connection through it is gone, new ones get through.
    void dropConnections()
    {
        cut();
        reopen();
    }

private:
    void relay();

    int m_listener = -1;
    int m_port = 0;
    int m_targetPort = 0;
    std::atomic<bool> m_cut{false};
    std::atomic<bool> m_closed{false}; // the relay has closed all since the cut
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_loseAnswer{false};
    std::atomic<std::chrono::steady_clock::rep> m_silentUntil{0};
    std::thread m_thread;
};
