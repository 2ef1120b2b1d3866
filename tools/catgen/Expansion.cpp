#include "Expansion.h"

#include "Csv.h"
#include "Numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace catgen {

namespace {

// Products of two decimal values are not exact in binary; this keeps a type
// that sits right on a case's limit inside that case.
constexpr double kSlack = 1e-9;

// The double nearest to the decimal text the caller just wrote.
double reparse(const char* first, const char* last)
{
    double result = 0;
    parseRealStrict(QString::fromLatin1(first, last - first), &result);
    return result;
}

} // namespace

std::vector<double> e6Values(double low, double high)
{
    static constexpr std::array<const char*, 6> kMantissas{"1", "1.5", "2.2", "3.3", "4.7", "6.8"};
    std::vector<double> values;
    for (int exponent = -4; exponent <= 6; ++exponent) {
        for (const char* mantissa : kMantissas) {
            std::string text = std::string(mantissa) + "e" + std::to_string(exponent);
            double value = reparse(text.data(), text.data() + text.size());
            if (value >= low && value <= high)
                values.push_back(value);
        }
    }
    return values;
}

double roundSignificant(double value, int digits)
{
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return reparse(buffer, result.ptr);
}

double roundCents(double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return reparse(buffer, result.ptr);
}

Catalogue expandCatalogue(const SourceData& data)
{
    Catalogue catalogue;
    std::int64_t nextId = 1;
    for (const Series& series : data.series) {
        const std::vector<const CaseSpec*> cases = data.casesOf(series.caseSet);
        std::vector<bool> used(cases.size(), false);

        for (double capacity : e6Values(series.capMin, series.capMax)) {
            for (double voltage : series.voltages) {
                const double cv = capacity * voltage;
                if (cv < series.minCV * (1 - kSlack))
                    continue;
                std::size_t first = 0;
                while (first < cases.size() && cv > cases[first]->maxCV * (1 + kSlack))
                    ++first;
                if (first == cases.size())
                    continue;
                // Types near the top of a case are also made in the next case up, as
                // a lower-ESR alternative that is built to order.
                std::size_t last = first;
                if (series.altShare > 0 && first + 1 < cases.size() &&
                    cv > series.altShare * cases[first]->maxCV)
                    last = first + 1;

                for (std::size_t c = first; c <= last; ++c) {
                    const CaseSpec& shape = *cases[c];
                    used[c] = true;
                    const double esr = roundSignificant(
                        shape.esrAt1uF * series.esrFactor * std::pow(capacity, -0.4), 3);
                    const double fill = cv / shape.maxCV;
                    for (const std::string& gradeName : series.grades) {
                        const Grade& grade = *data.grade(gradeName);
                        double price = 0;
                        if (c == first)
                            price = roundCents(shape.basePrice * series.priceFactor *
                                               grade.priceFactor * (0.85 + 0.5 * fill));
                        catalogue.products.push_back({nextId++, series.productClass, series.model,
                                                      shape.code, grade.name, capacity, voltage,
                                                      esr, price});
                    }
                }
            }
        }

        for (std::size_t c = 0; c < cases.size(); ++c) {
            if (!used[c])
                throw DataError(data.seriesFile + ":" + std::to_string(series.line) + ": series " +
                                series.model + " has no type in case " + cases[c]->code +
                                "; widen its capacitance or voltage range");
            for (const CaseItem* item : data.itemsOf(series.caseSet, cases[c]->code))
                catalogue.sizes.push_back(
                    {series.model, cases[c]->code, item->item, item->value, item->tolerance});
        }
    }
    return catalogue;
}

void synthesiseProducts(const std::vector<Product>& base, std::int64_t count,
                        const std::function<void(const Product&)>& sink)
{
    if (base.empty())
        return;
    // xorshift64*: fixed seed, so the same count always gives the same file.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    };
    for (std::int64_t id = 1; id <= count; ++id) {
        Product p = base[next() % base.size()];
        p.id = id;
        if (p.price > 0) {
            // Spread prices by up to +-10 % so that price sorting sees many distinct values.
            const double spread =
                0.9 + 0.2 * static_cast<double>(next() >> 11) / 9007199254740992.0;
            p.price = std::max(0.01, roundCents(p.price * spread));
        }
        sink(p);
    }
}

} // namespace catgen
