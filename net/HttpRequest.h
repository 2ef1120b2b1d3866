#pragma once

#include <QByteArray>

#include <chrono>

// Waiting limit of HttpRequest when none is given.
inline constexpr std::chrono::seconds DefaultHttpTimeout{90};

// What one HTTP exchange asks. Texts left out are empty: verb "" or "GET" (any case) gets,
// "POST" (any case) posts body, any other verb sends nothing. headers are extra lines, each
// ending in "\r\n". The wait fails once no user input arrived for timeout (zero or less: 90
// seconds).
struct HttpCall
{
    QByteArray url = {};
    QByteArray verb = {};
    QByteArray proxy = {};
    QByteArray user = {};
    QByteArray password = {};
    QByteArray headers = {};
    QByteArray body = {};
    std::chrono::milliseconds timeout = std::chrono::milliseconds::zero();
};

// What came back. body is empty on every failure (the HTTP layer has logged why).
struct HttpReply
{
    QByteArray body;
    // The raw reply headers: status line and header lines.
    QByteArray headers;
    // The reply's HTTP status as far as a status line came (0 when none did), also where the
    // body is empty.
    int status = 0;
    // The exchange failed because TLS did (the server's certificate not trusted, no secure
    // connection made), which waiting will not mend.
    bool tlsFailed = false;
};

// Performs one HTTP exchange in a worker thread. An https address is fetched over TLS, its
// certificate checked against the system's authorities and those of the settings' CaFile; a
// failed check is a failed exchange. While it waits the calling thread goes on processing its
// events.
HttpReply HttpRequest(const HttpCall& call);
