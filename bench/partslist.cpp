// How long a parts list of 1,000 positions takes to check against a million products (the
// file read, each position's candidates checked and the best chosen), beside the bare indexed
// read of the same candidates in the same run: the candidates statement for each capacitance
// the list names, stepped to the end with every column read, nothing kept. Usage:
//   bench_partslist [--data DIR] [--runs N] [--products N] [--positions N]
// DIR keeps the synthetic catalogue between runs (default: a "bench-data" folder beside this
// program); the list is written there too.

#include "BenchCommon.h"
#include "CatalogueDb.h"
#include "CatalogueQueries.h"
#include "PartsListCheck.h"
#include "SqliteStatement.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <sqlite3.h>

namespace {

struct Part
{
    double capacity = 0;
    double voltage = 0;
    QString caseCode;
};

// The capacitance, voltage and case of every kind of product the catalogue holds.
std::vector<Part> partKinds(sqlite3* db)
{
    std::vector<Part> kinds;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "select distinct capacity, voltage, sizes from products "
                       "where capacity > 0 and voltage > 0 and sizes <> ''",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        kinds.push_back(
            {sqlite3_column_double(stmt, 0), sqlite3_column_double(stmt, 1),
             QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)))});
    }
    sqlite3_finalize(stmt);
    return kinds;
}

// A list as a design tool exports it: each position a kind of part the catalogue has, on one
// of a board's rails (its working voltage at most half the part's rating, its ripple and the
// ambient there), a quarter left to the default conditions; written out as a CSV file. Returns
// the capacitances it names.
std::set<double> writeList(const QString& path, const std::vector<Part>& kinds, int positions)
{
    struct Rail
    {
        double volts;
        int rippleMilliamps;
        int celsius;
    };
    const Rail rails[] = {{3.3, 50, 55}, {5, 100, 70}, {12, 200, 85}, {24, 100, 85}, {48, 50, 60}};
    QRandomGenerator random(20261217);
    QByteArray csv = "Designator,Comment,Rated voltage,Footprint,Quantity,Working voltage,"
                     "Ripple (mA),Temperature\r\n";
    std::set<double> capacities;
    for (int i = 0; i < positions; ++i) {
        const Part& part = kinds[random.bounded(int(kinds.size()))];
        capacities.insert(part.capacity);
        const QString value = QStringLiteral("%1uF").arg(part.capacity, 0, 'g', 6);
        QString conditions = QStringLiteral(",,");
        const Rail* rail = nullptr;
        for (const Rail& r : rails) {
            if (r.volts <= part.voltage / 2)
                rail = &r;
        }
        if (rail && i % 4 != 0) {
            conditions = QStringLiteral("%1,%2,%3")
                             .arg(rail->volts)
                             .arg(rail->rippleMilliamps)
                             .arg(rail->celsius);
        }
        csv += QStringLiteral("C%1,%2,%3V,%4,%5,%6\r\n")
                   .arg(i + 1)
                   .arg(value)
                   .arg(part.voltage, 0, 'g', 4)
                   .arg(part.caseCode)
                   .arg(1 + random.bounded(4))
                   .arg(conditions)
                   .toUtf8();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size())
        return {};
    return capacities;
}

// The floor: each capacitance's candidates read through the capacity index as the check reads
// them, every column taken, nothing kept.
std::size_t bareReads(sqlite3* db, const std::set<double>& capacities)
{
    std::size_t rows = 0;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, CatalogueQueries::kPartsListCandidates.embedded, -1, &stmt, nullptr);
    double sink = 0;
    for (const double capacity : capacities) {
        sqlite3_bind_double(stmt, 1, capacity * (1 - 1e-9));
        sqlite3_bind_double(stmt, 2, capacity * (1 + 1e-9));
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            sink += double(sqlite3_column_int64(stmt, 0));
            for (int column : {1, 2, 5, 7})
                sink += sqlite3_column_bytes(stmt, column) +
                        (sqlite3_column_text(stmt, column) ? 1 : 0);
            for (int column : {3, 4, 6, 8})
                sink += sqlite3_column_double(stmt, column);
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    if (sink == -1)
        std::printf("%g\n", sink); // keeps the reads from being optimised away
    return rows;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const bench::SyntheticOptions common(parser);
    const QCommandLineOption positionsOption(QStringLiteral("positions"),
                                             QStringLiteral("Positions in the list."),
                                             QStringLiteral("N"), QStringLiteral("1000"));
    parser.addOption(positionsOption);
    parser.process(app);
    const int runs = common.runs();
    const qint64 count = common.products();
    const int positions = std::max(1, parser.value(positionsOption).toInt());

    const QString path = bench::syntheticCatalogue(common.folder(), count);
    SqliteConnection bare;
    if (path.isEmpty() || !bare.open(path, SQLITE_OPEN_READONLY)) {
        std::fprintf(stderr, "bench_partslist: no catalogue\n");
        return 1;
    }
    const std::vector<Part> kinds = partKinds(bare.handle());
    const QString listPath =
        QDir(common.folder()).filePath(QStringLiteral("list-%1.csv").arg(positions));
    const std::set<double> capacities =
        kinds.empty() ? std::set<double>{} : writeList(listPath, kinds, positions);
    CatalogueDb db;
    std::lock_guard hold(db);
    if (capacities.empty() || !db.OpenCatalogue(path, QString())) {
        std::fprintf(stderr, "bench_partslist: no list or no catalogue\n");
        return 1;
    }
    db.BindRecordset();

    ChoiceOptions options;
    QString unread;
    options.conditions = *readConditions(defaultConditionTexts(), &unread);
    std::size_t candidates = 0;
    std::vector<PositionChoice> checked;
    bool failed = false;
    const bench::Best best = bench::bestOfBoth(
        runs, [&] { candidates = bareReads(bare.handle(), capacities); },
        [&] {
            // As the command does it: the file read, then every position chosen.
            PartsList list;
            QString message;
            QString error;
            if (!readPartsList(listPath, &list, &message) ||
                !checkPartsList(db, list, options, &checked, &error)) {
                std::fprintf(stderr, "bench_partslist: %s%s\n", qPrintable(message),
                             qPrintable(error));
                failed = true;
            }
        });
    const BoardTotals totals = boardTotals(checked);
    std::size_t passing = 0;
    for (const PositionChoice& position : checked)
        passing += position.passing.size();
    std::printf("%d positions (%zu capacitances, %zu candidates): %d chosen, %d without a "
                "passing part, %d unreadable, %zu passing parts kept; best of %d runs\n",
                totals.positions, capacities.size(), candidates, totals.chosen, totals.failed,
                totals.unreadable, passing, runs);
    const QLocale english(QLocale::English);
    bench::printFigure(bench::ratioFigure(
        QStringLiteral("parts list of %1 positions against %2 products (read, check, choose)")
            .arg(english.toString(positions), english.toString(count)),
        best.figure, QStringLiteral("ms"),
        QStringLiteral("the bare indexed read of the candidates"), best.floor, 1.5));
    return failed || totals.positions != positions || totals.unreadable != 0 ? 1 : 0;
}
