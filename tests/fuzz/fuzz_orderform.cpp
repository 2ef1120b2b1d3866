// The order post's body for any typed texts: always the fourteen fields in their order, and each
// value reads back as typed (characters GBK lacks as numeric references).
#include "Gbk.h"
#include "OrderForm.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& body)
{
    std::fprintf(stderr, "%s: %s\n", what, body.toPercentEncoding().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString all(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(all.data(), data, size / 2 * 2);
    // Thirteen texts, split at U+0001.
    QStringList texts = all.split(QChar(1));
    texts.resize(13);
    OrderForm form{texts[0], texts[1], texts[2], texts[3],  texts[4],  texts[5], texts[6],
                   texts[7], texts[8], texts[9], texts[10], texts[11], texts[12]};
    failedOrderCheck(form);
    const QByteArray body = orderFormBody(form);

    static const char* const names[] = {"OrderName", "Products", "Remark",    "RealName",  "Sex",
                                        "Company",   "Address",  "ZipCode",   "Telephone", "Fax",
                                        "Mobile",    "Email",    "CheckCode", "Submit"};
    const QList<QByteArray> fields = body.split('&');
    if (fields.size() != 14)
        fail("not fourteen fields", body);
    QString remarks = form.remarks;
    remarks.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    remarks.replace(QLatin1Char('%'), QChar(0xFF05));
    const QString typed[] = {form.orderType, form.model,   form.contact, form.sex,
                             form.company,   form.address, form.zipCode, form.telephone,
                             form.fax,       form.mobile,  form.email,   form.captcha};
    const QString expected[] = {typed[0], typed[1],  remarks,  typed[2], typed[3],
                                typed[4], typed[5],  typed[6], typed[7], typed[8],
                                typed[9], typed[10], typed[11]};
    // A typed "&#...;" looks like a reference on the wire too, as it does from a browser.
    const bool ambiguous = all.contains(QLatin1String("&#"));
    for (int i = 0; i < 14; ++i) {
        const qsizetype equals = fields[i].indexOf('=');
        if (equals < 0 || fields[i].left(equals) != names[i])
            fail("field out of place", body);
        if (i == 13 || ambiguous)
            continue;
        const QString value =
            unescapeNonGbk(fromGbk(QByteArray::fromPercentEncoding(fields[i].mid(equals + 1))));
        if (value != expected[i])
            fail("value does not read back", body);
    }
    return 0;
}
