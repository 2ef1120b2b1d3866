#include "CheckRecord.h"

#include "CsvText.h"
#include "Numbers.h"

#include <algorithm>
#include <cmath>

QStringList checkRecordHeader()
{
    return {QStringLiteral("model"),         QStringLiteral("capacity"),
            QStringLiteral("voltage"),       QStringLiteral("case"),
            QStringLiteral("grade"),         QStringLiteral("esr"),
            QStringLiteral("voltage_ratio"), QStringLiteral("voltage_limit"),
            QStringLiteral("power_mw"),      QStringLiteral("power_limit_mw"),
            QStringLiteral("fit"),           QStringLiteral("verdict"),
            QStringLiteral("failed_rule"),   QStringLiteral("reverse_volts"),
            QStringLiteral("reverse_limit"), QStringLiteral("temperature_limit"),
            QStringLiteral("style"),         QStringLiteral("reason")};
}

namespace {

// A figure rounded to three significant digits, and the decimals that show them in fixed
// form; read off the exponent form so that 999.7 becomes 1000 with none.
struct ThreeDigits
{
    double rounded;
    int decimals;
};
ThreeDigits threeDigits(double value)
{
    const QString exponentForm = QString::number(value, 'e', 2); // "9.99e+02"
    const int exponent = exponentForm.mid(exponentForm.indexOf(u'e') + 1).toInt();
    return {exponentForm.toDouble(), std::max(0, 2 - exponent)};
}

bool fitInFixedForm(double value)
{
    return value == 0 || (std::abs(value) >= kFitFixedFrom && std::abs(value) < kFitFixedBelow);
}

// "1.54e9", "1.23e-4": short enough for a narrow column, and read back by any spreadsheet.
QString shortExponentForm(double value)
{
    const QString exponentForm = QString::number(value, 'e', 2); // "1.54e+09"
    const int e = exponentForm.indexOf(u'e');
    return exponentForm.left(e + 1) + QString::number(exponentForm.mid(e + 1).toInt());
}

} // namespace

namespace {

// Three significant digits, without an exponent: 64.6, 1.23, 646.
QString threeFigures(double value)
{
    const int decimals = std::max(0, 2 - int(std::floor(std::log10(std::abs(value)))));
    return QString::number(value, 'f', decimals);
}

} // namespace

QString fitFigure(double value)
{
    if (!fitInFixedForm(value))
        return shortExponentForm(value);
    if (value == 0)
        return QStringLiteral("0");
    const ThreeDigits digits = threeDigits(value);
    return QString::number(digits.rounded, 'f', digits.decimals);
}

QString fitNumberFormat(double value)
{
    if (!fitInFixedForm(value))
        return QStringLiteral("0.00E+0");
    if (value == 0)
        return QStringLiteral("0");
    const int decimals = threeDigits(value).decimals;
    return decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, u'0');
}

QString checkFigure(double value)
{
    // Three decimals up to a billion; beyond, a failure rate of 10^40 FIT would be 40 digits.
    return std::abs(value) < 1e9 ? QString::number(value, 'f', 3) : QString::number(value, 'e', 3);
}

QStringList checkRecord(const CheckResult& r)
{
    const CheckProduct& p = r.product;
    const auto fixed = checkFigure;
    const bool checked = r.verdict != CheckVerdict::NotCheckable;
    return {p.model,
            formatReal(p.capacity),
            p.voltage ? formatReal(*p.voltage) : QString(),
            p.caseCode,
            p.grade,
            p.esr ? formatReal(*p.esr) : QString(),
            checked ? fixed(r.voltageRatio) : QString(),
            checked ? fixed(r.voltageLimit) : QString(),
            checked ? fixed(r.powerMilliwatts) : QString(),
            checked ? fixed(r.powerLimitMilliwatts) : QString(),
            checked ? fitFigure(r.fit) : QString(),
            r.verdict == CheckVerdict::Pass ? QStringLiteral("pass") : QStringLiteral("fail"),
            ruleKey(r.failedRule),
            checked ? fixed(r.reverseVolts) : QString(),
            checked ? fixed(r.reverseLimit) : QString(),
            checked ? fixed(r.temperatureLimit) : QString(),
            r.style,
            r.verdict == CheckVerdict::Pass ? QString() : verdictText(r)};
}

QString checkCsvLine(const CheckResult& result)
{
    QStringList fields = checkRecord(result);
    // The catalogue's texts; the figures are the program's own and may be negative.
    for (const int column : kCheckRecordTextColumns)
        fields[column] = csvSafeText(fields[column]);
    return csvLine(fields);
}

QString mtbfText(double hours)
{
    if (!std::isfinite(hours) || hours <= 0)
        return QStringLiteral("—");
    QString figure;
    if (hours < 1e4) {
        figure = threeFigures(hours);
    } else {
        int exponent = int(std::floor(std::log10(hours)));
        double mantissa = std::round(hours / std::pow(10.0, exponent) * 100) / 100;
        if (mantissa >= 10) { // 9.996 rounds up to the next power
            mantissa /= 10;
            ++exponent;
        }
        static const char16_t kSuperscripts[] = u"⁰¹²³⁴⁵⁶⁷⁸⁹";
        QString power;
        for (const QChar digit : QString::number(exponent))
            power += QChar(kSuperscripts[digit.digitValue()]);
        figure = QString::number(mantissa, 'f', 2) + QStringLiteral("×10") + power;
    }
    const double years = hours / (365 * 24);
    const QString span = years >= 1e8   ? threeFigures(years / 1e8) + QStringLiteral(" 亿年")
                         : years >= 1e4 ? threeFigures(years / 1e4) + QStringLiteral(" 万年")
                                        : threeFigures(years) + QStringLiteral(" 年");
    return QStringLiteral("%1 小时（约 %2）").arg(figure, span);
}
