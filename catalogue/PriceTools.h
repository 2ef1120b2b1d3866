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

// Prices are worked in single precision, as they were always quoted:
// the price less 9 % tax, and the ceiling of 66.7 % over it for military parts.
float preTaxPrice(const QString& priceText);
float maxPrice(const QString& priceText);
// No price at all: the row is quoted on request.
bool isNoPrice(double price);

// Two decimals, halves away from zero; a hair above the binary value so that
// 18.2 stored as 18.1999... still gives 18.2.
double roundToCents(double value);

// The one-line descriptions; each reads exactly as customers have been sent them.
QString modelCopyText(const PricedRow& row);     // "复制型号"
QString formattedCopyText(const PricedRow& row); // "格式复制"
QString orderModelText(const PricedRow& row);    // "在线订购", the order form's model field
QString preTaxPriceText(const PricedRow& row, float price);
QString maxPriceText(const PricedRow& row, float price);
