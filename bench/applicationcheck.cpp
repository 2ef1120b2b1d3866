// How long the application check takes over a million products, beside the bare
// read of the same rows in the same run (the products query stepped to the end
// and every row made a CheckProduct, with the rule tables loaded). Usage:
//   bench_applicationcheck [--data DIR] [--runs N] [--products N]
// DIR keeps the synthetic catalogue between runs (default: a "bench-data"
// folder beside this program).

#include "ApplicationCheck.h"

#include "BenchCommon.h"
#include "SqliteStatement.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const bench::SyntheticOptions options(parser);
    parser.process(app);
    const int runs = options.runs();
    const qint64 count = options.products();

    const QString path = bench::syntheticCatalogue(options.folder(), count);
    SqliteConnection db;
    if (path.isEmpty() || !db.open(path, SQLITE_OPEN_READONLY)) {
        std::fprintf(stderr, "bench_applicationcheck: no catalogue\n");
        return 1;
    }
    CheckConditions conditions;
    conditions.workingVolts = 12;
    conditions.rippleMilliamps = 200;
    conditions.rippleKilohertz = 100;
    conditions.ambientCelsius = 85;
    conditions.seriesOhmsPerVolt = 0.1;
    conditions.level = 1;

    std::size_t readRows = 0;
    std::size_t checkedRows = 0;
    int passed = 0;
    auto report = [](bool read, const QString& error) {
        if (!read)
            std::fprintf(stderr, "bench_applicationcheck: %s\n", qPrintable(error));
    };
    const bench::Best best = bench::bestOfBoth(
        runs,
        [&] {
            CheckData data;
            std::vector<CheckProduct> products;
            QString error;
            report(loadCheckData(db, &data, &error) &&
                       readCheckProducts(db, QString(), std::nullopt, &products, &error),
                   error);
            readRows = products.size();
        },
        [&] {
            // As corvatin-check does it: the rows are read as results and checked in place.
            CheckData data;
            std::vector<CheckResult> results;
            QString error;
            report(loadCheckData(db, &data, &error) &&
                       readCheckResults(db, QString(), std::nullopt, &results, &error),
                   error);
            for (CheckResult& r : results)
                checkInPlace(conditions, r, data);
            sortResults(results);
            checkedRows = results.size();
            passed = int(std::count_if(results.begin(), results.end(), [](const CheckResult& r) {
                return r.verdict == CheckVerdict::Pass;
            }));
        });
    std::printf("%zu products read, %zu checked, %d passing; best of %d runs\n", readRows,
                checkedRows, passed, runs);
    const QString products = QLocale(QLocale::English).toString(count);
    bench::printFigure(bench::ratioFigure(
        QStringLiteral("application check of %1 products (read, check, sort)").arg(products),
        best.figure, QStringLiteral("ms"), QStringLiteral("the bare read of the same rows"),
        best.floor, 1.5));
    return checkedRows == readRows && readRows == std::size_t(count) ? 0 : 1;
}
