// Numbers as text: parseReal against the C library's strtod, parseRealStrict against the same,
// formatReal against printf("%.13g"), truncateToInt against the plain conversion.
#include "Numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// strtod also reads hexadecimal numbers, "inf" and "nan"; the program reads decimals only, so
// the reference stops before the first letter that only those forms use.
double referenceAtof(const std::string& text, size_t* consumed = nullptr)
{
    char* end = nullptr;
    strtod_l(text.c_str(), &end, cLocale());
    std::string prefix(text.c_str(), size_t(end - text.c_str()));
    const size_t cut = prefix.find_first_of("xXiInNpP");
    if (cut != std::string::npos)
        prefix.resize(cut);
    const double value = strtod_l(prefix.c_str(), &end, cLocale());
    if (consumed)
        *consumed = size_t(end - prefix.c_str());
    return value;
}

void checkParse(const QString& text)
{
    // The reference sees the same bytes the program reads: half-width Latin-1.
    const QByteArray latin = toHalfWidth(text).toLatin1();
    const std::string bytes(latin.constData(), size_t(latin.size()));
    const double expected = referenceAtof(bytes);
    const double got = parseReal(text);
    if (!sameDouble(got, expected)) {
        std::fprintf(stderr, "parseReal(\"%s\") = %.17g, strtod gives %.17g\n", bytes.c_str(), got,
                     expected);
        std::abort();
    }

    // Strict: the whole text between blanks is one finite decimal number, or it is refused.
    const QByteArray trimmed = latin.trimmed();
    const std::string whole(trimmed.constData(), size_t(trimmed.size()));
    size_t wholeConsumed = 0;
    const double wholeValue = referenceAtof(whole, &wholeConsumed);
    const bool shouldAccept =
        !whole.empty() && wholeConsumed == whole.size() && std::isfinite(wholeValue);
    double strict = -1;
    const bool accepted = parseRealStrict(text, &strict);
    if (accepted != shouldAccept || (accepted && !sameDouble(strict, wholeValue))) {
        std::fprintf(stderr, "parseRealStrict(\"%s\") = %d %.17g, expected %d %.17g\n",
                     whole.c_str(), accepted, strict, shouldAccept, wholeValue);
        std::abort();
    }
}

void checkFormat(double value)
{
    // The thread's locale is "C" (see the entry point), whatever the environment says.
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.13g", value);
    const QString got = formatReal(value);
    if (got != QLatin1String(expected)) {
        std::fprintf(stderr, "formatReal(%a) = \"%s\", printf gives \"%s\"\n", value,
                     got.toLatin1().constData(), expected);
        std::abort();
    }
}

void checkTruncate(double value)
{
    const int got = truncateToInt(value);
    if (std::isnan(value) ? got != 0
        : (value > -2147483648.0 && value < 2147483648.0)
            ? got != static_cast<int>(value)
            : got != (value < 0 ? INT32_MIN : INT32_MAX)) {
        std::fprintf(stderr, "truncateToInt(%.17g) = %d\n", value, got);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uselocale(cLocale());
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Typed text may hold full-width digits, so the bytes are read as UTF-8 as well.
    checkParse(QString::fromUtf8(bytes));
    checkParse(QString::fromLatin1(bytes));
    for (size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
        double value;
        std::memcpy(&value, data + at, sizeof value);
        checkFormat(value);
        checkTruncate(value);
    }
    return 0;
}
