// GBK conversions on any bytes and any UTF-16 text: nothing crashes, GBK text survives a round
// trip, and the escaped form of any text loses nothing.
#include "Gbk.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", what, text.toUtf8().toPercentEncoding().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = fromGbk(bytes);
    // Bytes that decode without a replacement character are GBK text: they encode back the same.
    if (!decoded.contains(QChar::ReplacementCharacter) && toGbk(decoded) != bytes)
        fail("GBK bytes changed by a round trip", decoded);

    // The same bytes as UTF-16, lone surrogates and all.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size / 2 * 2);
    for (const QString& sample : {text, decoded}) {
        if (gbkLength(sample) != toGbk(sample).size())
            fail("gbkLength differs from the GBK form's length", sample);
        const QString escaped = escapeNonGbk(sample);
        if (fromGbk(toGbk(escaped)) != escaped)
            fail("escaped text does not survive GBK", sample);
        if (unescapeNonGbk(escaped) != sample)
            fail("escaped text does not read back", sample);
        const QByteArray posted = toGbkWithReferences(sample);
        if (!sample.contains(QLatin1String("&#")) && unescapeNonGbk(fromGbk(posted)) != sample)
            fail("posted text does not read back", sample);
    }
    return 0;
}
