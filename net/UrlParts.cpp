#include "UrlParts.h"

#include <curl/curl.h>
#include <memory>

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// One part as libcurl holds it; nothing when the address lacks it.
std::optional<QByteArray> part(CURLU* url, CURLUPart which, unsigned int flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK)
        return std::nullopt;
    QByteArray bytes(text);
    curl_free(text);
    return bytes;
}

// libcurl's reading of an address. Every part is the one libcurl gives, the host in lower case
// written back into it, so that the origin is libcurl's own writing of what it read.
std::optional<UrlParts> readUrl(const QByteArray& url, unsigned int flags, QByteArray* error)
{
    UrlHandle handle(curl_url(), &curl_url_cleanup);
    if (!handle) {
        if (error)
            *error = "libcurl could not set up its URL parser";
        return std::nullopt;
    }
    CURLU* curlUrl = handle.get();
    CURLUcode code = curl_url_set(curlUrl, CURLUPART_URL, url.constData(), flags);
    if (const std::optional<QByteArray> host = part(curlUrl, CURLUPART_HOST);
        code == CURLUE_OK && host)
        code = curl_url_set(curlUrl, CURLUPART_HOST, host->toLower().constData(), 0);
    if (code != CURLUE_OK) {
        if (error)
            *error = curl_url_strerror(code);
        return std::nullopt;
    }

    UrlParts parts;
    parts.scheme = part(curlUrl, CURLUPART_SCHEME).value_or(QByteArray()).toLower();
    parts.host = part(curlUrl, CURLUPART_HOST).value_or(QByteArray());
    parts.port = part(curlUrl, CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or(QByteArray()).toInt();
    parts.userInfo = part(curlUrl, CURLUPART_USER) || part(curlUrl, CURLUPART_PASSWORD) ||
                     part(curlUrl, CURLUPART_OPTIONS);
    parts.target = part(curlUrl, CURLUPART_PATH).value_or(QByteArrayLiteral("/"));
    if (const std::optional<QByteArray> query = part(curlUrl, CURLUPART_QUERY))
        parts.target += '?' + *query;

    // The origin is the same address with only "/" after its host.
    curl_url_set(curlUrl, CURLUPART_USER, nullptr, 0);
    curl_url_set(curlUrl, CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(curlUrl, CURLUPART_OPTIONS, nullptr, 0);
    curl_url_set(curlUrl, CURLUPART_PATH, "/", 0);
    curl_url_set(curlUrl, CURLUPART_QUERY, nullptr, 0);
    curl_url_set(curlUrl, CURLUPART_FRAGMENT, nullptr, 0);
    parts.origin = part(curlUrl, CURLUPART_URL, CURLU_NO_DEFAULT_PORT).value_or(QByteArray());
    return parts;
}

// The address the exchange sends: libcurl connects to the origin and asks for the target.
QByteArray rebuilt(const UrlParts& parts)
{
    return parts.origin.chopped(1) + parts.target;
}

// libcurl writes a host it decoded encoded again, and a numeric IPv4 host it reads from that
// writing in its dotted form, which reads as itself: two or three readings settle an address.
// The bound only keeps a libcurl that behaved otherwise from looping.
constexpr int kMostReadings = 8;

} // namespace

std::optional<UrlParts> parseUrl(const QByteArray& url, QByteArray* error)
{
    // PATH_AS_IS: the path goes out as the caller wrote it, "/../" and all. GUESS_SCHEME reads an
    // address without a scheme as http, as before; libcurl's DEFAULT_SCHEME would make it https.
    std::optional<UrlParts> reading = readUrl(url, CURLU_GUESS_SCHEME | CURLU_PATH_AS_IS, error);
    if (!reading)
        return std::nullopt;
    const bool userInfo = reading->userInfo;
    // The answer is libcurl's reading of the address rebuilt from its own reading, once rebuilding
    // that gives the same address: every later reading, the exchange's among them, means one host.
    for (int count = 1; count < kMostReadings; ++count) {
        const QByteArray address = rebuilt(*reading);
        std::optional<UrlParts> again = readUrl(address, CURLU_PATH_AS_IS, error);
        if (!again)
            return std::nullopt;
        if (rebuilt(*again) == address) {
            again->userInfo = userInfo;
            return again;
        }
        reading = std::move(again);
    }
    if (error)
        *error = "the address does not read the same once rebuilt";
    return std::nullopt;
}
