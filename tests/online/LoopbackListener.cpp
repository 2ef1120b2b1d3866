#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How often the accepting thread looks at stopping().
constexpr int PollMilliseconds = 50;

} // namespace

int listenOnLoopback(int backlog, int* port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

LoopbackListener::~LoopbackListener()
{
    stop();
}

bool LoopbackListener::start(int backlog, Serve serve)
{
    m_socket = listenOnLoopback(backlog, &m_port);
    if (m_socket < 0)
        return false;
    m_serve = std::move(serve);
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void LoopbackListener::stop()
{
    m_stopping = true;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    for (std::thread& connection : m_connections)
        connection.join();
    m_connections.clear();
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

void LoopbackListener::acceptLoop()
{
    while (!m_stopping) {
        pollfd waiting{m_socket, POLLIN, 0};
        if (::poll(&waiting, 1, PollMilliseconds) <= 0)
            continue;
        const int socket = ::accept(m_socket, nullptr, nullptr);
        if (socket < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, socket] { m_serve(socket); });
    }
}
