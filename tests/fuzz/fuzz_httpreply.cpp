// The HTTP layer fed any reply bytes by a server on the loopback interface: no crash, a body
// within the cap, raw headers within their buffer, and no cookie kept for another host.
// Inputs are a few kilobytes, the cap is 8 MB: an input whose first byte asks for it has its
// body repeated to a length at the cap or just past it (see replyFor).
#include "HttpCookieJar.h"
#include "HttpRequest.h"
#include "LoopbackListener.h"

#include <QLoggingCategory>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Answers every connection with the current input, then closes it.
class ReplyServer
{
public:
    ReplyServer()
    {
        m_listener = listenOnLoopback(4, &m_port);
        if (m_listener < 0) {
            std::perror("listen");
            std::abort();
        }
        m_thread = std::thread([this] { serve(); });
    }

    int port() const { return m_port; }

    void setReply(const QByteArray& reply)
    {
        std::lock_guard lock(m_mutex);
        m_reply = reply;
    }

private:
    void serve()
    {
        for (;;) {
            const int socket = ::accept(m_listener, nullptr, nullptr);
            if (socket < 0)
                continue;
            // The request's headers, or whatever came before a short pause.
            QByteArray request;
            while (!request.contains("\r\n\r\n") && request.size() < 65536) {
                pollfd waiting{socket, POLLIN, 0};
                char chunk[4096];
                if (::poll(&waiting, 1, 1000) <= 0)
                    break;
                const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                request.append(chunk, got);
            }
            QByteArray reply;
            {
                std::lock_guard lock(m_mutex);
                reply = m_reply;
            }
            for (qsizetype sent = 0; sent < reply.size();) {
                const ssize_t wrote = ::send(socket, reply.constData() + sent,
                                             size_t(reply.size() - sent), MSG_NOSIGNAL);
                if (wrote <= 0)
                    break;
                sent += wrote;
            }
            // Whatever the client still sends is read first: closing on unread bytes would
            // reset the connection under the reply.
            ::shutdown(socket, SHUT_WR);
            for (pollfd waiting{socket, POLLIN, 0}; ::poll(&waiting, 1, 200) > 0;) {
                char chunk[4096];
                if (::recv(socket, chunk, sizeof chunk, 0) <= 0)
                    break;
            }
            ::close(socket);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::mutex m_mutex;
    QByteArray m_reply;
    std::thread m_thread;
};

ReplyServer& server()
{
    // Never destroyed: its thread serves until the process ends.
    static ReplyServer* instance = new ReplyServer;
    return *instance;
}

// The body cap of the HTTP layer; anything longer is no reply.
constexpr qsizetype MaxBody = 8 * 1024 * 1024;

// Body lengths at the cap, chosen by the first byte of an input that asks for one.
const qsizetype kRepeatedLengths[] = {MaxBody - 1, MaxBody, MaxBody + 1, MaxBody + 4096};

// The reply for an input: the input as it is, unless its first byte is 0xF8 or above. Then it is
// the rest of the input with its body (what follows the first blank line, or all of it when
// there is none) repeated to one of kRepeatedLengths, chosen by bits 1 and 2 of the first byte.
// Those replies are slow to serve, so only one random first byte in 32 asks for one.
QByteArray replyFor(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    if (size == 0 || data[0] < 0xF8)
        return input;
    const QByteArray rest = input.mid(1);
    const qsizetype blankLine = rest.indexOf("\r\n\r\n");
    const qsizetype bodyStart = blankLine < 0 ? 0 : blankLine + 4;
    const QByteArray piece = rest.mid(bodyStart);
    if (piece.isEmpty())
        return rest;
    const qsizetype length = kRepeatedLengths[(data[0] >> 1) & 3];
    // Filled in place by doubling: the copies of an 8 MB reply are most of an input's time.
    QByteArray reply(bodyStart + length, Qt::Uninitialized);
    std::memcpy(reply.data(), rest.constData(), size_t(bodyStart));
    char* body = reply.data() + bodyStart;
    qsizetype filled = std::min(piece.size(), length);
    std::memcpy(body, piece.constData(), size_t(filled));
    for (qsizetype copied = 0; filled < length; filled += copied) {
        copied = std::min(filled, length - filled);
        std::memcpy(body + filled, body, size_t(copied));
    }
    return reply;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Nearly every input is a reply the layer refuses and logs; thousands of warnings a second
    // would only bury what the fuzzer reports.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("corvatin.http.warning=false"));
        return true;
    }();
    Q_UNUSED(quiet);
    ReplyServer& replies = server();
    replies.setReply(replyFor(data, size));
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(replies.port()) + "/x";
    // The two callers' shapes: a fetch, and a form post.
    const bool post = size > 0 && (data[0] & 1);
    const HttpReply reply = HttpRequest({.url = url,
                                         .verb = post ? "POST" : "",
                                         .body = post ? "CheckCode=1234" : "",
                                         .timeout = 5s});
    const QByteArray& body = reply.body;
    const QByteArray& headers = reply.headers;
    if (body.size() > MaxBody || headers.size() > 1024) {
        std::fprintf(stderr, "body of %lld bytes, headers of %lld bytes\n",
                     static_cast<long long>(body.size()), static_cast<long long>(headers.size()));
        std::abort();
    }
    HttpCookieJar& jar = HttpCookieJar::instance();
    for (const QByteArray& line : jar.lines()) {
        QByteArray domain = line.split('\t').first();
        if (domain.startsWith("#HttpOnly_"))
            domain = domain.mid(10);
        if (domain != "127.0.0.1") {
            std::fprintf(stderr, "cookie kept for another host: %s\n", line.constData());
            std::abort();
        }
    }
    jar.clear();
    return 0;
}
