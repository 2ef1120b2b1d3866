#include "SessionTable.h"

#include <random>

namespace {

QByteArray cookieValue(const QByteArray& cookieHeader, QByteArrayView name)
{
    for (const QByteArray& part : cookieHeader.split(';')) {
        const QByteArray pair = part.trimmed();
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0 && QByteArrayView(pair).first(equals) == name)
            return pair.mid(equals + 1);
    }
    return {};
}

QByteArray newSessionId()
{
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> letter(0, 25);
    QByteArray id;
    for (int i = 0; i < 24; ++i)
        id.append(char('A' + letter(generator)));
    return id;
}

} // namespace

QByteArray SessionTable::sessionFor(const QByteArray& cookieHeader, bool* created)
{
    const QByteArray named = cookieValue(cookieHeader, SessionCookieName);
    std::lock_guard lock(m_mutex);
    if (!named.isEmpty() && m_sessions.contains(named)) {
        *created = false;
        return named;
    }
    QByteArray id;
    do {
        id = newSessionId();
    } while (m_sessions.contains(id));
    m_sessions.insert(id, Session());
    *created = true;
    return id;
}

void SessionTable::setCaptcha(const QByteArray& session, const QByteArray& code)
{
    std::lock_guard lock(m_mutex);
    m_sessions[session].captcha = code;
}

OrderVerdict SessionTable::admitOrder(const QByteArray& session, const QByteArray& typedCode,
                                      const std::function<bool()>& store)
{
    std::lock_guard lock(m_mutex);
    Session& state = m_sessions[session];
    if (state.captcha.isEmpty() || typedCode.trimmed().toUpper() != state.captcha.toUpper())
        return OrderVerdict::WrongCheckCode;
    const auto now = std::chrono::steady_clock::now();
    if (state.lastOrder && now - *state.lastOrder < RepostGap)
        return OrderVerdict::TooSoon;
    if (!store())
        return OrderVerdict::NotStored;
    state.lastOrder = now;
    return OrderVerdict::Accepted;
}
