#include "RawHttpServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int PollMilliseconds = 50;
// Bounds for reading one request: nothing the tests send comes close.
constexpr int ReadAttempts = 200;
constexpr qsizetype MaxRequestBytes = 1 << 20;

qsizetype contentLength(const QByteArray& headers)
{
    const QList<QByteArray> values = RawHttpServer::headerValues(headers, "Content-Length");
    return values.isEmpty() ? 0 : values.first().trimmed().toLongLong();
}

} // namespace

RawHttpServer::RawHttpServer() = default;

RawHttpServer::~RawHttpServer()
{
    // Replies held back for a delay wait on m_changed: wake them before joining.
    m_listener.requestStop();
    m_changed.notify_all();
    m_listener.stop();
}

bool RawHttpServer::start()
{
    return m_listener.start(16, [this](int socket) { serve(socket); });
}

QByteArray RawHttpServer::url(const QByteArray& path, const QByteArray& host) const
{
    return "http://" + host + ':' + QByteArray::number(port()) + path;
}

void RawHttpServer::setReply(const QByteArray& path, const Reply& reply)
{
    std::lock_guard lock(m_mutex);
    m_replies.insert(path, reply);
}

QList<QByteArray> RawHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool RawHttpServer::waitForRequests(int n, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_requests.size() >= n; });
}

QByteArray RawHttpServer::reply(const QByteArray& body, const QByteArray& headerLines,
                                const QByteArray& status)
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n" + headerLines + "\r\n" + body;
}

QByteArray RawHttpServer::headerBlock(const QByteArray& request)
{
    const qsizetype end = request.indexOf("\r\n\r\n");
    return end < 0 ? request : request.left(end + 2);
}

QByteArray RawHttpServer::bodyOf(const QByteArray& request)
{
    const qsizetype end = request.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : request.mid(end + 4);
}

QList<QByteArray> RawHttpServer::headerValues(const QByteArray& request, const QByteArray& name)
{
    QList<QByteArray> values;
    const QList<QByteArray> lines = headerBlock(request).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            values.append(line.mid(colon + 1).trimmed());
    }
    return values;
}

void RawHttpServer::serve(int socket)
{
    QByteArray request;
    qsizetype headerEnd = -1;
    for (int attempt = 0; attempt < ReadAttempts && !m_listener.stopping(); ++attempt) {
        if (headerEnd >= 0 && request.size() >= headerEnd + 4 + contentLength(request))
            break;
        pollfd waiting{socket, POLLIN, 0};
        if (::poll(&waiting, 1, PollMilliseconds) <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::recv(socket, chunk, sizeof(chunk), 0);
        if (got <= 0 || request.size() > MaxRequestBytes)
            break;
        request.append(chunk, got);
        headerEnd = request.indexOf("\r\n\r\n");
    }

    Reply answer{reply("not found", {}, "404 Not Found"), {}};
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
        const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
        QByteArray target = requestLine.value(1);
        // A request meant for a proxy names the whole address.
        if (target.startsWith("http://"))
            target = target.mid(target.indexOf('/', 7));
        const QByteArray path = target.split('?').first();
        answer = m_replies.value(path, answer);
    }
    m_changed.notify_all();
    if (answer.delay.count() > 0) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, answer.delay, [this] { return m_listener.stopping().load(); });
    }
    qsizetype sent = 0;
    while (!m_listener.stopping() && sent < answer.bytes.size()) {
        const ssize_t wrote = ::send(socket, answer.bytes.constData() + sent,
                                     size_t(answer.bytes.size() - sent), MSG_NOSIGNAL);
        if (wrote <= 0)
            break;
        sent += wrote;
    }
    ++m_repliesWritten;
    ::shutdown(socket, SHUT_WR);
    ::close(socket);
}
