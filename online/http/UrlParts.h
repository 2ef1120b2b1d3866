#pragma once

#include <QByteArray>

// Port of a URL that names none.
inline constexpr int DefaultHttpPort = 80;

// The host of url in lower case: after "http://" (looked for with regard to case) or from the
// first character, up to the next "/"; its ":port" stays only when keepPort.
QByteArray UrlHost(const QByteArray& url, bool keepPort = false);

// The path with its query, from the first "/" after the host's start; "/" when there is none.
QByteArray UrlPath(const QByteArray& url);

// The port after the host's ":", 80 when there is none, 0 when that text is not a number.
int UrlPort(const QByteArray& url);
