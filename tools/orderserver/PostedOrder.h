#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The fields of a posted order form ("OrderName=...&Products=...&..."), values as GBK bytes.
// The client sends them unencoded except for "%20" and its constant Submit text, so "%XX" with
// two hex digits is decoded and anything else is taken as it stands.
class PostedOrder
{
public:
    static PostedOrder parse(const QByteArray& body);

    QByteArray raw(QByteArrayView name) const;
    QString text(QByteArrayView name) const;

private:
    QList<std::pair<QByteArray, QByteArray>> m_fields;
};

// What the server answers to a posted order, in the order it checks.
enum class OrderVerdict
{
    BadZipCode,
    BadTelephone,
    BadEmail,
    WrongCheckCode,
    TooSoon,
    Accepted,
    // Passed every check but could not be written down: no success may be claimed.
    NotStored,
};

// The first of zip code (six digits), telephone (at least eleven characters) and e-mail
// (a plausible address) that fails; nothing when all three pass.
std::optional<OrderVerdict> checkOrderFields(const PostedOrder& form);
