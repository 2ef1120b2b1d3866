// UrlHost, UrlPath and UrlPort on any text: the parts always put the URL back together.
#include "UrlParts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& url)
{
    std::fprintf(stderr, "%s for \"%s\"\n", what, url.toPercentEncoding().constData());
    std::abort();
}

bool hasUpperCase(const QByteArray& text)
{
    for (char c : text) {
        if (c >= 'A' && c <= 'Z')
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray url(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray host = UrlHost(url);
    const QByteArray hostAndPort = UrlHost(url, true);
    const QByteArray path = UrlPath(url);
    const int port = UrlPort(url);

    if (host.contains('/') || host.contains(':') || hasUpperCase(host))
        fail("host with a slash, colon or capital", url);
    if (!hostAndPort.startsWith(host) || hostAndPort.contains('/') || hasUpperCase(hostAndPort))
        fail("host with port does not extend the host", url);
    if (!path.startsWith('/'))
        fail("path without its slash", url);

    // What follows "http://" (or the whole URL) is the host with its port, then the path.
    const qsizetype scheme = url.indexOf("http://");
    const QByteArray rest = scheme < 0 ? url : url.mid(scheme + 7);
    const QByteArray afterHost = rest.mid(hostAndPort.size());
    if (rest.left(hostAndPort.size()).toLower() != hostAndPort ||
        afterHost != (rest.contains('/') ? path : QByteArray()))
        fail("parts do not rebuild the URL", url);

    const qsizetype colon = hostAndPort.indexOf(':');
    if (colon < 0 && port != DefaultHttpPort)
        fail("no port named, yet not 80", url);
    if (colon >= 0) {
        const QByteArray digits = hostAndPort.mid(colon + 1);
        long long named = 0;
        for (char c : digits.left(10))
            named = (c >= '0' && c <= '9' && named >= 0) ? named * 10 + (c - '0') : -1;
        // More than nine digits may not fit an int: no port either.
        const bool plain = !digits.isEmpty() && digits.size() <= 9 && named >= 0;
        if (port != (plain ? named : 0))
            fail("port differs from the digits after the colon", url);
    }
    return 0;
}
