#include "UrlParts.h"

#include <algorithm>

namespace {

qsizetype hostStart(const QByteArray& url)
{
    static constexpr QByteArrayView scheme = "http://";
    const qsizetype at = url.indexOf(scheme);
    return at < 0 ? 0 : at + scheme.size();
}

bool isDecimal(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

QByteArray UrlHost(const QByteArray& url, bool keepPort)
{
    const qsizetype start = hostStart(url);
    qsizetype end = url.indexOf('/', start);
    if (end < 0)
        end = url.size();
    QByteArray host = url.mid(start, end - start);
    if (!keepPort) {
        const qsizetype colon = host.indexOf(':');
        if (colon >= 0)
            host.truncate(colon);
    }
    return host.toLower();
}

QByteArray UrlPath(const QByteArray& url)
{
    // Looked for from where the host starts, not by searching the host's text: a host such as
    // "tt" would otherwise be found inside "http://" and the path would begin at its "//".
    const qsizetype slash = url.indexOf('/', hostStart(url));
    return slash < 0 ? QByteArray("/") : url.mid(slash);
}

int UrlPort(const QByteArray& url)
{
    const QByteArray host = UrlHost(url, true);
    const qsizetype colon = host.indexOf(':');
    if (colon < 0)
        return DefaultHttpPort;
    const QByteArrayView text = QByteArrayView(host).sliced(colon + 1);
    // Nine digits still fit an int; anything longer is no port either.
    if (text.isEmpty() || text.size() > 9 || !isDecimal(text))
        return 0;
    return text.toInt();
}
