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

// One reading of an address by libcurl.
std::optional<UrlParts> parseOnce(const QByteArray& url, unsigned int flags, QByteArray* error)
{
    UrlHandle handle(curl_url(), &curl_url_cleanup);
    if (!handle) {
        if (error)
            *error = "libcurl could not set up its URL parser";
        return std::nullopt;
    }
    CURLU* curlUrl = handle.get();
    const CURLUcode code = curl_url_set(curlUrl, CURLUPART_URL, url.constData(), flags);
    if (code != CURLUE_OK) {
        if (error)
            *error = curl_url_strerror(code);
        return std::nullopt;
    }

    UrlParts parts;
    parts.scheme = part(curlUrl, CURLUPART_SCHEME).value_or(QByteArray()).toLower();
    parts.host = part(curlUrl, CURLUPART_HOST).value_or(QByteArray()).toLower();
    parts.port = part(curlUrl, CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or(QByteArray()).toInt();
    parts.userInfo = part(curlUrl, CURLUPART_USER) || part(curlUrl, CURLUPART_PASSWORD) ||
                     part(curlUrl, CURLUPART_OPTIONS);
    parts.target = part(curlUrl, CURLUPART_PATH).value_or(QByteArrayLiteral("/"));
    if (const std::optional<QByteArray> query = part(curlUrl, CURLUPART_QUERY))
        parts.target += '?' + *query;

    // The origin is the same address with only "/" after its host.
    curl_url_set(curlUrl, CURLUPART_HOST, parts.host.constData(), 0);
    curl_url_set(curlUrl, CURLUPART_USER, nullptr, 0);
    curl_url_set(curlUrl, CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(curlUrl, CURLUPART_OPTIONS, nullptr, 0);
    curl_url_set(curlUrl, CURLUPART_PATH, "/", 0);
    curl_url_set(curlUrl, CURLUPART_QUERY, nullptr, 0);
    curl_url_set(curlUrl, CURLUPART_FRAGMENT, nullptr, 0);
    parts.origin = part(curlUrl, CURLUPART_URL, CURLU_NO_DEFAULT_PORT).value_or(QByteArray());
    return parts;
}

bool sameAddress(const UrlParts& a, const UrlParts& b)
{
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port && a.target == b.target &&
           a.origin == b.origin;
}

// Each reading may decode a little more of an encoded host ("%%330" reads as "%30", that as
// "0", that written out as 0.0.0.0), and a host only gets shorter; a few readings settle any
// address a person writes.
constexpr int kMostReadings = 8;

} // namespace

std::optional<UrlParts> parseUrl(const QByteArray& url, QByteArray* error)
{
    // PATH_AS_IS: the path goes out as the caller wrote it, "/../" and all. GUESS_SCHEME reads an
    // address without a scheme as http, as before; libcurl's DEFAULT_SCHEME would make it https.
    std::optional<UrlParts> parts = parseOnce(url, CURLU_GUESS_SCHEME | CURLU_PATH_AS_IS, error);
    if (!parts)
        return std::nullopt;
    const bool userInfo = parts->userInfo;
    // What the exchange uses is the address rebuilt from libcurl's reading: read it again until
    // libcurl reads it as it was written, so that it means one thing however often it is read.
    for (int reading = 1; reading < kMostReadings; ++reading) {
        const std::optional<UrlParts> again =
            parseOnce(parts->origin.chopped(1) + parts->target, CURLU_PATH_AS_IS, error);
        if (!again)
            return std::nullopt;
        if (sameAddress(*again, *parts)) {
            parts->userInfo = userInfo;
            return parts;
        }
        parts = again;
    }
    if (error)
        *error = "the address does not read the same once rebuilt";
    return std::nullopt;
}
