#pragma once

#include <QString>

// The texts of a result row that the price tools and the copies use, as the list shows them.
struct PricedRow
{
    QString model;
    QString capacity;
    QString voltage;
    QString caseCode;
    QString grade;
    QString price;
};

// Both take the price as a single-precision number and keep the result in
// single precision: the price less 9 % tax, and the price plus 66.7 %, the
// ceiling for military parts.
float preTaxPrice(const QString& priceText);
float maxPrice(const QString& priceText);
// A price this close to zero means the row has no price.
bool isNoPrice(double price);

// Two decimals, halves away from zero. The cents are nudged up by 1e-12
// before they are split, so that a half that lands a rounding error short
// still rounds up.
double roundToCents(double value);

// The one-line descriptions of a row. They differ in small ways (UF or μF,
// a blank before 号壳 or none) and each is kept exactly as it is.
QString modelCopyText(const PricedRow& row);     // "复制型号"
QString formattedCopyText(const PricedRow& row); // "格式复制"
QString orderModelText(const PricedRow& row);    // "在线订购", the order form's model field
QString preTaxPriceText(const PricedRow& row, float price);
QString maxPriceText(const PricedRow& row, float price);
