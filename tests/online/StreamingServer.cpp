#include "StreamingServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int PollMilliseconds = 50;
// A client that sends nothing for this long has said all it will.
constexpr int QuietPolls = 40;
constexpr qsizetype MaxRequestBytes = 64 * 1024 * 1024;

qsizetype announcedLength(const QByteArray& request, qsizetype headerEnd)
{
    for (const QByteArray& line : request.left(headerEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 &&
            line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

StreamingServer::StreamingServer(Behaviour behaviour) : m_behaviour(std::move(behaviour)) {}

StreamingServer::~StreamingServer()
{
    m_listener.stop();
}

bool StreamingServer::start()
{
    return m_listener.start(8, [this](int socket) { serve(socket); });
}

QByteArray StreamingServer::url(const QByteArray& path) const
{
    return "http://127.0.0.1:" + QByteArray::number(port()) + path;
}

QList<QByteArray> StreamingServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool StreamingServer::sendAll(int socket, QByteArrayView bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t wrote =
            ::send(socket, bytes.data() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (wrote <= 0)
            return false;
        sent += wrote;
    }
    return true;
}

void StreamingServer::serve(int socket)
{
    QByteArray request;
    qsizetype headerEnd = -1;
    for (int quiet = 0;
         quiet < QuietPolls && !m_listener.stopping() && request.size() < MaxRequestBytes;) {
        if (headerEnd >= 0 && request.size() >= headerEnd + 4 + announcedLength(request, headerEnd))
            break;
        pollfd waiting{socket, POLLIN, 0};
        if (::poll(&waiting, 1, PollMilliseconds) <= 0) {
            ++quiet;
            continue;
        }
        char chunk[65536];
        const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
        if (got <= 0)
            break;
        request.append(chunk, got);
        if (headerEnd < 0)
            headerEnd = request.indexOf("\r\n\r\n");
        quiet = 0;
    }
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
    }
    m_behaviour(socket, request, m_listener.stopping());
    ::close(socket);
}
