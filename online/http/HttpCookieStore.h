#pragma once

#include <QByteArray>

#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// The process-wide cookie jar, kept per host (without port): a cookie a server set goes back
// only to that host, only on paths under its own, and only until it expires.
class HttpCookieStore
{
public:
    // Keeps one cookie for host from a Set-Cookie line: name, and data holding the value and its
    // attributes ("ABC; path=/; expires=..."). A cookie already expired deletes its namesake.
    void setCookie(const QByteArray& host, const QByteArray& name, const QByteArray& data);

    // The value of a Cookie header for a request to host and path, or empty when none applies.
    QByteArray cookieHeader(const QByteArray& host, const QByteArray& path) const;

    void clear();

private:
    struct Cookie
    {
        QByteArray name;
        QByteArray value;
        QByteArray path;
        std::optional<std::time_t> expires;
    };

    mutable std::mutex m_mutex;
    std::map<QByteArray, std::vector<Cookie>> m_byHost;
};

// The one store every HttpWorker reads and fills.
HttpCookieStore& httpCookieStore();
