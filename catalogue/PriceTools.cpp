#include "PriceTools.h"

#include "Numbers.h"

#include <cmath>

namespace {

constexpr double kTaxShare = 0.09;
constexpr double kMaxPriceShare = 0.667;

QString priceMessageHead(const PricedRow& row)
{
    return QStringLiteral("型号：") + row.model + QLatin1Char(' ') + row.voltage +
           QStringLiteral("V/") + row.capacity + QStringLiteral("μ ") + row.caseCode;
}

} // namespace

float preTaxPrice(const QString& priceText)
{
    const float x = float(parseReal(priceText));
    return float(double(x) - double(x) * kTaxShare);
}

float maxPrice(const QString& priceText)
{
    const float x = float(parseReal(priceText));
    return float(double(x) + double(x) * kMaxPriceShare);
}

bool isNoPrice(double price)
{
    return std::fabs(price) <= 1e-7;
}

double roundToCents(double value)
{
    const double magnitude = std::fabs(value);
    if (magnitude == 0)
        return 0;
    double whole = 0;
    const double fraction = std::modf(magnitude * 100 + 1e-12, &whole);
    const double rounded = (fraction >= 0.5 ? whole + 1 : whole) / 100;
    return value < 0 ? -rounded : rounded;
}

QString modelCopyText(const PricedRow& row)
{
    return row.model + QLatin1Char(' ') + row.voltage + QStringLiteral("V/") + row.capacity +
           QStringLiteral("UF ") + row.caseCode + QStringLiteral(" 号壳 ") + row.grade;
}

QString formattedCopyText(const PricedRow& row)
{
    return modelCopyText(row) + QStringLiteral(" ￥:") + row.price;
}

QString orderModelText(const PricedRow& row)
{
    return row.model + QLatin1Char(' ') + row.voltage + QStringLiteral("V/") + row.capacity +
           QStringLiteral("μF ") + row.caseCode + QStringLiteral("号壳 ") + row.grade;
}

QString preTaxPriceText(const PricedRow& row, float price)
{
    return priceMessageHead(row) + QStringLiteral(" 号壳。\r\n\r\n税前价格为：") +
           formatReal(roundToCents(price)) + QStringLiteral("元。");
}

QString maxPriceText(const PricedRow& row, float price)
{
    return priceMessageHead(row) + QStringLiteral(" 号壳。\r\n\r\n最高税后限价为：") +
           formatReal(roundToCents(price)) + QStringLiteral("元。");
}
