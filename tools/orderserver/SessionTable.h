#pragma once

#include "PostedOrder.h"

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// Name of the session cookie, as the maker's ASP pages call it.
inline constexpr char SessionCookieName[] = "ASPSESSIONIDQQ";

// Shortest gap between two accepted orders of one session.
inline constexpr std::chrono::seconds RepostGap{5};

// Server sessions by their cookie: the captcha code last drawn and when an order last went in.
class SessionTable
{
public:
    // The session the Cookie header names when it is known, else a new one; created tells which.
    QByteArray sessionFor(const QByteArray& cookieHeader, bool* created);

    void setCaptcha(const QByteArray& session, const QByteArray& code);

    // Compares the typed code (letter case aside) with the session's, then applies the repost
    // gap; an order let through is handed to store and, once stored, timed from now.
    OrderVerdict admitOrder(const QByteArray& session, const QByteArray& typedCode,
                            const std::function<bool()>& store);

private:
    struct Session
    {
        QByteArray captcha;
        std::optional<std::chrono::steady_clock::time_point> lastOrder;
    };

    std::mutex m_mutex;
    QHash<QByteArray, Session> m_sessions;
};
