#include "HttpCookieStore.h"

#include <QList>

#include <algorithm>
#include <curl/curl.h>

namespace {

bool pathMatches(const QByteArray& requestPath, const QByteArray& cookiePath)
{
    if (!requestPath.startsWith(cookiePath))
        return false;
    return requestPath.size() == cookiePath.size() || cookiePath.endsWith('/') ||
           requestPath.at(cookiePath.size()) == '/';
}

// The part of a request path that cookie paths are compared with: without its query.
QByteArray pathWithoutQuery(const QByteArray& path)
{
    const qsizetype end = path.indexOf('?');
    return end < 0 ? path : path.left(end);
}

} // namespace

void HttpCookieStore::setCookie(const QByteArray& host, const QByteArray& name,
                                const QByteArray& data)
{
    Cookie cookie;
    cookie.name = name.trimmed();
    if (cookie.name.isEmpty())
        return;
    // Set through "http://" + host, so a cookie without its own path holds for the whole host.
    cookie.path = "/";
    const QList<QByteArray> parts = data.split(';');
    cookie.value = parts.value(0).trimmed();
    bool secure = false;
    std::optional<long long> maxAge;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype equals = part.indexOf('=');
        const QByteArray attribute = (equals < 0 ? part : part.left(equals)).trimmed().toLower();
        const QByteArray value = equals < 0 ? QByteArray() : part.mid(equals + 1).trimmed();
        if (attribute == "path" && value.startsWith('/')) {
            cookie.path = value;
        } else if (attribute == "expires") {
            const std::time_t when = curl_getdate(value.constData(), nullptr);
            if (when != -1)
                cookie.expires = when;
        } else if (attribute == "max-age") {
            bool ok = false;
            const long long seconds = value.toLongLong(&ok);
            if (ok)
                maxAge = seconds;
        } else if (attribute == "secure") {
            secure = true;
        }
    }
    const std::time_t now = std::time(nullptr);
    if (maxAge)
        cookie.expires = *maxAge <= 0 ? now - 1 : now + *maxAge;

    std::lock_guard lock(m_mutex);
    std::vector<Cookie>& cookies = m_byHost[host];
    std::erase_if(cookies, [&](const Cookie& kept) {
        return kept.name == cookie.name && kept.path == cookie.path;
    });
    // Only plain HTTP is spoken here, so a cookie meant for secure connections is never sent.
    if (secure || (cookie.expires && *cookie.expires <= now))
        return;
    cookies.push_back(std::move(cookie));
}

QByteArray HttpCookieStore::cookieHeader(const QByteArray& host, const QByteArray& path) const
{
    const QByteArray requestPath = pathWithoutQuery(path);
    const std::time_t now = std::time(nullptr);
    std::vector<const Cookie*> matching;
    std::lock_guard lock(m_mutex);
    const auto found = m_byHost.find(host);
    if (found == m_byHost.end())
        return {};
    for (const Cookie& cookie : found->second) {
        if ((!cookie.expires || *cookie.expires > now) && pathMatches(requestPath, cookie.path))
            matching.push_back(&cookie);
    }
    // The more specific path first, as browsers send them.
    std::stable_sort(matching.begin(), matching.end(), [](const Cookie* a, const Cookie* b) {
        return a->path.size() > b->path.size();
    });
    QByteArray header;
    for (const Cookie* cookie : matching) {
        if (!header.isEmpty())
            header += "; ";
        header += cookie->name + '=' + cookie->value;
    }
    return header;
}

void HttpCookieStore::clear()
{
    std::lock_guard lock(m_mutex);
    m_byHost.clear();
}

HttpCookieStore& httpCookieStore()
{
    static HttpCookieStore store;
    return store;
}
