#include "ServerProxy.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int connectToServer(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        return -1;
    }
    return s;
}

} // namespace

ServerProxy::ServerProxy(const char*, int port) : m_targetPort(port)
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 16) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { relay(); });
}

ServerProxy::~ServerProxy()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    close(m_listener);
}

void ServerProxy::cut()
{
    m_closed = false;
    m_cut = true;
    while (!m_closed && m_thread.joinable())
        std::this_thread::yield();
}

void ServerProxy::relay()
{
    struct Pair
    {
        int client;
        int server;
    };
    std::vector<Pair> pairs;
    const auto closeAll = [&pairs] {
        for (const Pair& p : pairs) {
            close(p.client);
            close(p.server);
        }
        pairs.clear();
    };
    while (!m_stop) {
        if (m_cut) {
            closeAll();
            m_closed = true;
        }
        if (std::chrono::steady_clock::now().time_since_epoch().count() < m_silentUntil) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        std::vector<Pair> open;
        if (fds[0].revents & POLLIN) {
            const int client = accept(m_listener, nullptr, nullptr);
            const int server = m_cut ? -1 : connectToServer(m_targetPort);
            if (server < 0)
                close(client); // a server that is away: the connection is refused at once
            else
                open.push_back({client, server});
        }
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            bool alive = true;
            for (int side = 0; side < 2 && alive; ++side) {
                const pollfd& fd = fds[1 + 2 * i + side];
                if (!(fd.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[16384];
                const ssize_t n = read(fd.fd, buffer, sizeof buffer);
                const int to = side == 0 ? pairs[i].server : pairs[i].client;
                if (side == 1 && m_loseAnswer.exchange(false)) {
                    alive = false; // the answer goes nowhere, and the connection with it
                    continue;
                }
                alive = n > 0 && write(to, buffer, size_t(n)) == n;
            }
            if (alive) {
                open.push_back(pairs[i]);
            } else {
                close(pairs[i].client);
                close(pairs[i].server);
            }
        }
        pairs = std::move(open);
    }
    closeAll();
}
