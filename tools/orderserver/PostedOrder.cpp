#include "PostedOrder.h"

#include "Gbk.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray decodePercents(const QByteArray& value)
{
    QByteArray decoded;
    decoded.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 &&
            hexValue(value[i + 2]) >= 0) {
            decoded.append(char(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2])));
            i += 2;
        } else {
            decoded.append(value[i]);
        }
    }
    return decoded;
}

} // namespace

PostedOrder PostedOrder::parse(const QByteArray& body)
{
    PostedOrder form;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals <= 0)
            continue;
        form.m_fields.append({pair.left(equals), decodePercents(pair.mid(equals + 1))});
    }
    return form;
}

QByteArray PostedOrder::raw(QByteArrayView name) const
{
    const auto found = std::find_if(m_fields.begin(), m_fields.end(),
                                    [name](const auto& field) { return field.first == name; });
    return found == m_fields.end() ? QByteArray() : found->second;
}

QString PostedOrder::text(QByteArrayView name) const
{
    return fromGbk(raw(name));
}

std::optional<OrderVerdict> checkOrderFields(const PostedOrder& form)
{
    const QByteArray zipCode = form.raw("ZipCode");
    if (zipCode.size() != 6 ||
        !std::all_of(zipCode.begin(), zipCode.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return OrderVerdict::BadZipCode;
    if (form.text("Telephone").size() < 11)
        return OrderVerdict::BadTelephone;
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    if (!email.match(form.text("Email")).hasMatch())
        return OrderVerdict::BadEmail;
    return std::nullopt;
}
