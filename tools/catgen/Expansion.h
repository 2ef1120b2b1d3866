#pragma once

#include "SourceData.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace catgen {

// A row of the products table. The text fields point into the SourceData
// they were expanded from.
struct Product
{
    std::int64_t id = 0;
    std::string_view productClass;
    std::string_view model;
    std::string_view caseCode;
    std::string_view grade;
    double capacity = 0; // uF
    double voltage = 0;  // V
    double esr = 0;      // ohm
    double price = 0;    // yuan, 0 = on request
};

struct SizeRow
{
    std::string_view model;
    std::string_view caseCode;
    std::string_view item;
    double value = 0;
    double tolerance = 0;
};

struct Catalogue
{
    std::vector<Product> products;
    std::vector<SizeRow> sizes;
};

// E6 capacitances from `low` to `high` (both inclusive), each the double
// nearest to its decimal text so that it prints back as that text.
std::vector<double> e6Values(double low, double high);

double roundSignificant(double value, int digits);
double roundCents(double value);

// Expands every series into its types, in series order, then capacitance,
// voltage, case and grade. Throws DataError when a case of a series would stay
// empty, because a listed case without a single type is a fault in the data.
Catalogue expandCatalogue(const SourceData& data);

// `count` products drawn deterministically from `base`, numbered 1..count and
// handed to `sink` one at a time.
void synthesiseProducts(const std::vector<Product>& base, std::int64_t count,
                        const std::function<void(const Product&)>& sink);

} // namespace catgen
