// catgen: builds the catalogue file the program ships with from the CSV
// tables in data/, or a large synthetic catalogue for benchmarks.

#include "CatalogueWriter.h"
#include "Csv.h"
#include "Expansion.h"
#include "SourceData.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: catgen [--data DIR] --out FILE\n"
    "       catgen [--data DIR] --synthetic N --out FILE\n"
    "\n"
    "  --data DIR       the folder with series.csv, cases.csv, case_items.csv, grades.csv\n"
    "                   (default: " CATGEN_DEFAULT_DATA_DIR ")\n"
    "  --out FILE       the catalogue file to write; replaced only once it is complete\n"
    "  --synthetic N    N products drawn from the data instead of the real catalogue\n";

int usageError(const std::string& message)
{
    std::fprintf(stderr, "catgen: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path dataDir = CATGEN_DEFAULT_DATA_DIR;
    std::filesystem::path out;
    long long synthetic = -1;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg != "--data" && arg != "--out" && arg != "--synthetic")
            return usageError("unknown argument " + std::string(arg));
        if (i + 1 >= argc)
            return usageError(std::string(arg) + " needs a value");
        std::string_view value = argv[++i];
        if (arg == "--data") {
            dataDir = value;
        } else if (arg == "--out") {
            out = value;
        } else {
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), synthetic);
            if (ec != std::errc() || ptr != value.data() + value.size() || synthetic < 1)
                return usageError("--synthetic needs a positive whole number");
        }
    }
    if (out.empty())
        return usageError("--out is missing");

    try {
        const catgen::SourceData data = catgen::loadSourceData(dataDir);
        const catgen::Catalogue catalogue = catgen::expandCatalogue(data);

        catgen::CatalogueWriter writer(out);
        long long products = 0;
        if (synthetic > 0) {
            catgen::synthesiseProducts(catalogue.products, synthetic,
                                       [&](const catgen::Product& p) {
                                           writer.addProduct(p);
                                           ++products;
                                       });
        } else {
            for (const catgen::Product& p : catalogue.products) {
                writer.addProduct(p);
                ++products;
            }
        }
        for (const catgen::SizeRow& s : catalogue.sizes)
            writer.addSize(s);
        writer.finish();
        std::printf("catgen: wrote %lld products and %zu dimension rows to %s\n", products,
                    catalogue.sizes.size(), out.string().c_str());
    } catch (const catgen::DataError& e) {
        std::fprintf(stderr, "catgen: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "catgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
