// How long the catalogue page's statements and the history searches take on a team's
// PostgreSQL server through the program's layer (CatalogueDb::OpenServer, OpenQuery, the rows
// read as the page reads them), each beside the same page on a catalogue file holding the same
// rows, measured in turns: the median and the 99th percentile of each. The aim: the server
// within 1.5 times the file's time, or within 5 ms. The first list of 片式 is also the start-up
// fill; the history searches run on 100,000 orders. The server is the one the PG* variables name;
// scripts/bench runs this inside tests/server/with-server. Usage:
//   bench_serverqueries [--products N] [--runs N] [--only N]
// --only runs one case, by its place in the list (1 is the start-up fill), for profiling.

#include "BenchCommon.h"
#include "CatalogueDb.h"
#include "CataloguePage.h"
#include "CatalogueQueries.h"
#include "CatalogueSchema.h"
#include "ServerBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <variant>

namespace {

using Value = std::variant<QByteArray, double>;

// A value as libpq is given it: text, a number as the shortest text that reads back the same,
// as the program's layer sends it.
QByteArray valueText(const Value& value)
{
    if (const auto* text = std::get_if<QByteArray>(&value))
        return *text;
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(value));
    return QByteArray(buffer, written.ptr - buffer);
}

DbParams dbParams(const std::vector<Value>& values)
{
    DbParams params;
    for (const Value& value : values) {
        if (const auto* text = std::get_if<QByteArray>(&value))
            params.push_back(DbParam::text(QString::fromUtf8(*text)));
        else
            params.push_back(DbParam::real(std::get<double>(value)));
    }
    return params;
}

// How the page reads each statement's result, giving the rows it read; -1 when the statement
// failed.
using Reader = std::function<int(CatalogueDb&)>;

// The result list: FillResultList's read, and the start-up fill's.
int resultRows(CatalogueDb& db)
{
    return int(CataloguePage::readResultRows(db).rowCount());
}

// FillFilterLists: a counted loop of one field.
Reader filterList(const char* field, bool numbers)
{
    return [field = QString::fromUtf8(field), numbers](CatalogueDb& db) {
        db.MoveFirst();
        const int n = db.RecordCount();
        double real = 0;
        QString text;
        for (int i = 1; i <= n; ++i) {
            if (numbers)
                db.ReadReal(field, real);
            else
                db.ReadText(field, text);
            db.MoveNext();
        }
        db.CloseQuery();
        return n;
    };
}

// The case drawing's dimension list.
int caseDimensions(CatalogueDb& db)
{
    db.MoveFirst();
    const int n = db.RecordCount();
    QString name;
    double value = 0, tolerance = 0;
    for (int i = 1; i <= n; ++i) {
        db.ReadText("itemName", name);
        db.ReadReal("itemValue", value);
        db.ReadReal("errorRange", tolerance);
        db.MoveNext();
    }
    return n;
}

QString rows(int n)
{
    return QLocale(QLocale::English).toString(n);
}

QString products(qint64 n)
{
    return n >= 1000000 ? QStringLiteral("%1M").arg(double(n) / 1000000)
                        : QStringLiteral("%1k").arg(double(n) / 1000);
}

// The statement run bare through libpq, every field of its rows read, nothing kept: planned
// each time (PQexecParams, as the program runs it) or, with a name, prepared once on this
// connection and run by the name (PQexecPrepared). The rows; -1 when it fails.
int runBare(PGconn* connection, const char* sql, const std::vector<QByteArray>& values,
            const char* prepared)
{
    std::vector<const char*> pointers;
    for (const QByteArray& value : values)
        pointers.push_back(value.constData());
    PGresult* result = prepared ? PQexecPrepared(connection, prepared, int(values.size()),
                                                 pointers.data(), nullptr, nullptr, 0)
                                : PQexecParams(connection, sql, int(values.size()), nullptr,
                                               pointers.data(), nullptr, nullptr, 0);
    int rows = -1;
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        rows = PQntuples(result);
        const int fields = PQnfields(result);
        std::size_t sink = 0;
        for (int r = 0; r < rows; ++r) {
            for (int f = 0; f < fields; ++f)
                sink += std::size_t(*PQgetvalue(result, r, f));
        }
        if (sink == 1)
            std::printf(" "); // keeps the reads
    }
    PQclear(result);
    return rows;
}

// The plan the server chose for the statement with these values, on one line.
QString serverPlan(PGconn* connection, const char* sql, const std::vector<QByteArray>& values)
{
    std::vector<const char*> pointers;
    for (const QByteArray& value : values)
        pointers.push_back(value.constData());
    const QByteArray explain = QByteArray("EXPLAIN (COSTS OFF) ") + sql;
    PGresult* result = PQexecParams(connection, explain.constData(), int(values.size()), nullptr,
                                    pointers.data(), nullptr, nullptr, 0);
    QStringList lines;
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        for (int r = 0; r < PQntuples(result); ++r)
            lines << QString::fromUtf8(PQgetvalue(result, r, 0)).trimmed();
    } else {
        lines << QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    }
    PQclear(result);
    return lines.join(QStringLiteral("; "));
}

// The history page's read: the listed fields of every order.
int historyRows(CatalogueDb& db)
{
    db.MoveFirst();
    int n = 0;
    QString text;
    for (; !db.AtEnd(); db.MoveNext(), ++n) {
        for (const char* field : {"ID", "Ddate", "name", "Model", "unit"})
            db.ReadText(field, text);
    }
    db.CloseQuery();
    return n;
}

bool sqliteRun(sqlite3* file, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(file, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "bench_serverqueries: the file: %s\n", error);
    sqlite3_free(error);
    return false;
}

// Copies a table's rows from the server into the file; kinds says each field's: i(nteger),
// r(eal) or t(ext), as the file's STRICT tables take them.
bool copyToFile(PGconn* server, sqlite3* file, const char* select, const char* insert,
                const char* kinds)
{
    PGresult* rows = PQexec(server, select);
    sqlite3_stmt* statement = nullptr;
    bool ok = PQresultStatus(rows) == PGRES_TUPLES_OK &&
              sqlite3_prepare_v2(file, insert, -1, &statement, nullptr) == SQLITE_OK;
    for (int r = 0; ok && r < PQntuples(rows); ++r) {
        for (int c = 0; kinds[c]; ++c) {
            const char* value = PQgetvalue(rows, r, c);
            if (PQgetisnull(rows, r, c))
                sqlite3_bind_null(statement, c + 1);
            else if (kinds[c] == 'i')
                sqlite3_bind_int64(statement, c + 1, std::atoll(value));
            else if (kinds[c] == 'r')
                sqlite3_bind_double(statement, c + 1, std::strtod(value, nullptr));
            else
                sqlite3_bind_text(statement, c + 1, value, -1, SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(statement) == SQLITE_DONE && sqlite3_reset(statement) == SQLITE_OK;
    }
    if (!ok)
        std::fprintf(stderr, "bench_serverqueries: copying \"%s\" failed: %s %s\n", select,
                     PQerrorMessage(server), sqlite3_errmsg(file));
    sqlite3_finalize(statement);
    PQclear(rows);
    return ok;
}

// The server's catalogue as a catalogue file, with the file's own indexes and statistics: the
// file's time for the same page on the same rows.
bool makeFileCopy(PGconn* server, const QString& path)
{
    sqlite3* file = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &file) == SQLITE_OK &&
              sqliteRun(file, kCatalogueTables) && sqliteRun(file, "BEGIN") &&
              copyToFile(server, file,
                         "select productId, class, model, capacity, voltage, sizes, esr, rank, "
                         "price from products order by productId",
                         "insert into products values (?, ?, ?, ?, ?, ?, ?, ?, ?)", "ittrrtrtr") &&
              copyToFile(server, file,
                         "select model, sizes, itemName, itemValue, errorRange from sizes "
                         "order by sizeId",
                         "insert into sizes values (?, ?, ?, ?, ?)", "tttrr") &&
              copyToFile(server, file,
                         "select ID, Ddate, name, Model, Remarks, unit from manage order by ID",
                         "insert into manage values (?, ?, ?, ?, ?, ?)", "ittttt") &&
              sqliteRun(file, "COMMIT") && sqliteRun(file, kCatalogueIndexes) &&
              sqliteRun(file, "ANALYZE");
    sqlite3_close(file);
    return ok;
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(share * values.size()))];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the catalogue page's statements on the PostgreSQL server that the "
                       "PG* variables name, through the program's layer and through bare libpq."));
    parser.addHelpOption();
    const QCommandLineOption productsOption(QStringLiteral("products"),
                                            QStringLiteral("Products in the server catalogue."),
                                            QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption runsOption(
        QStringLiteral("runs"), QStringLiteral("Runs of each figure (median and 99th percentile)."),
        QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption onlyOption(
        QStringLiteral("only"),
        QStringLiteral("Only case N, by its place in the list (1 to 11; for profiling)."),
        QStringLiteral("n"));
    parser.addOptions({productsOption, runsOption, onlyOption});
    parser.process(app);
    const qint64 count = parser.value(productsOption).toLongLong();
    const int runs = qMax(1, parser.value(runsOption).toInt());
    const int only = parser.value(onlyOption).toInt(); // 0: every case
    if (count < 1) {
        std::fprintf(stderr, "bench_serverqueries: --products needs a positive whole number\n");
        return 1;
    }

    const QString connectionString = bench::serverCatalogue(count);
    if (connectionString.isEmpty())
        return 1;
    PGconn* bare = bench::connectBare(connectionString);
    CatalogueDb db;
    if (!bare || !db.OpenServer(connectionString)) {
        std::fprintf(stderr, "bench_serverqueries: cannot reach the server catalogue\n");
        PQfinish(bare);
        return 1;
    }
    db.BindRecordset();

    // Typical values: a rating the chip products have most of, and a case that exists.
    const QByteArray chip = QByteArrayLiteral("片式");
    const std::vector<QByteArray> rating =
        bench::firstRow(bare,
                        "SELECT capacity, voltage FROM products WHERE class = $1 "
                        "GROUP BY capacity, voltage ORDER BY count(*) DESC, 1, 2 LIMIT 1",
                        {chip});
    const std::vector<QByteArray> someCase =
        bench::firstRow(bare,
                        "SELECT model, sizes FROM sizes WHERE model IN (SELECT model FROM products "
                        "WHERE class = $1 LIMIT 1) ORDER BY sizeId LIMIT 1",
                        {chip});
    if (rating.size() != 2 || someCase.size() != 2) {
        std::fprintf(stderr, "bench_serverqueries: the catalogue has no chip products\n");
        PQfinish(bare);
        return 1;
    }
    const double capacity = rating[0].toDouble(), voltage = rating[1].toDouble();

    struct Case
    {
        QString name;
        std::vector<Value> values;
        Reader read;
    };
    // By kIndexedQueries' order; the first list is what the start-up fill runs.
    const Case cases[] = {
        {QStringLiteral("start-up fill: first list of 片式"), {chip}, resultRows},
        {QStringLiteral("search by class, capacity and voltage"),
         {chip, capacity, voltage},
         resultRows},
        {QStringLiteral("search by class and capacity"), {chip, capacity}, resultRows},
        {QStringLiteral("search by class and voltage"), {chip, voltage}, resultRows},
        {QStringLiteral("search by voltage and capacity"), {voltage, capacity}, resultRows},
        {QStringLiteral("capacity list"), {}, filterList("capacity", true)},
        {QStringLiteral("voltage list"), {}, filterList("voltage", true)},
        {QStringLiteral("class list"), {}, filterList("class", false)},
        {QStringLiteral("case dimensions"), {someCase[0], someCase[1]}, caseDimensions},
    };
    static_assert(std::size(cases) == std::size(CatalogueQueries::kIndexedQueries));

    // The history searches on 100,000 orders: models and customers as the order page writes them.
    const QByteArray orders = QByteArrayLiteral("100000");
    const bool ordersMade =
        bench::firstRow(bare,
                        "insert into manage (Ddate, name, Model, Remarks, unit, orderKey) "
                        "select '2024-05-01', '采购' || (i % 50), (array['CA45', 'CAK45', "
                        "'GCA45', 'CAK48'])[1 + i % 4] || '-' || (i % 997) || 'V-' || i, '', "
                        "'第' || (i % 400) || '研究所', 'bench' || i from generate_series((select "
                        "count(*) from manage) + 1, $1::bigint) as i returning 1",
                        {orders})
            .size() <= 1;
    PQclear(PQexec(bare, "VACUUM (ANALYZE) manage"));
    QTemporaryDir folder;
    const QString filePath = folder.filePath(QStringLiteral("copy.dat"));
    QElapsedTimer copying;
    copying.start();
    CatalogueDb file;
    if (!ordersMade || !makeFileCopy(bare, filePath) || !file.OpenCatalogue(filePath, QString())) {
        std::fprintf(stderr, "bench_serverqueries: cannot make the file beside the server\n");
        PQfinish(bare);
        return 1;
    }
    file.BindRecordset();
    std::printf("the server's catalogue copied to a file in %.1f s\n",
                double(copying.elapsed()) / 1000.0);

    struct Timed
    {
        QString name;
        const CatalogueQueries::Statement* statement;
        std::vector<Value> values;
        Reader read;
    };
    std::vector<Timed> timed;
    for (size_t i = 0; i < std::size(cases); ++i)
        timed.push_back({cases[i].name, &CatalogueQueries::kIndexedQueries[i].statement,
                         cases[i].values, cases[i].read});
    timed.push_back({QStringLiteral("history search by model, 100k orders"),
                     &CatalogueQueries::kHistoryByModel,
                     {QByteArrayLiteral("45-17V")},
                     historyRows});
    timed.push_back({QStringLiteral("history search by customer, 100k orders"),
                     &CatalogueQueries::kHistoryByCustomer,
                     {QByteArrayLiteral("第17研究")},
                     historyRows});

    std::printf("server catalogue, %s products, %d runs each, beside the file with the same "
                "rows\n",
                qPrintable(products(count)), runs);
    bool failed = false;
    for (size_t i = 0; i < timed.size(); ++i) {
        if (only > 0 && int(i) + 1 != only)
            continue;
        const Timed& c = timed[i];
        std::vector<QByteArray> values;
        for (const Value& value : c.values)
            values.push_back(valueText(value));
        const DbParams params = dbParams(c.values);
        int serverRows = 0, fileRows = 0;
        std::vector<double> onServer, onFile;
        // In turns, so that both meet the machine in the same moods.
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            serverRows = db.OpenQuery(*c.statement, params) ? c.read(db) : -1;
            onServer.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.start();
            fileRows = file.OpenQuery(*c.statement, params) ? c.read(file) : -1;
            onFile.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double median = percentile(onServer, 0.5), fileMedian = percentile(onFile, 0.5);
        bench::Figure figure{QStringLiteral("server %1, %2 products (%3 rows), median")
                                 .arg(c.name, products(count), rows(serverRows)),
                             median,
                             QStringLiteral("ms"),
                             QStringLiteral("the file, same rows, median"),
                             fileMedian,
                             QStringLiteral("≤ 1.5x or ≤ 5 ms"),
                             median <= std::max(1.5 * fileMedian, 5.0)};
        bench::printFigure(figure);
        const double p99 = percentile(onServer, 0.99), fileP99 = percentile(onFile, 0.99);
        bench::printFigure({QStringLiteral("server %1, 99th percentile").arg(c.name), p99,
                            QStringLiteral("ms"), QStringLiteral("the file, 99th percentile"),
                            fileP99, QStringLiteral("≤ 1.5x or ≤ 5 ms"),
                            p99 <= std::max(1.5 * fileP99, 5.0)});
        // Whether preparing each statement once per connection would help: the same statement
        // bare, planned each time and prepared once, in turns.
        const QByteArray name = "bench_" + QByteArray::number(qulonglong(i));
        PQclear(
            PQprepare(bare, name.constData(), c.statement->server, int(values.size()), nullptr));
        std::vector<double> planned, prepared;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            runBare(bare, c.statement->server, values, nullptr);
            planned.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.start();
            runBare(bare, c.statement->server, values, name.constData());
            prepared.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        bench::Figure preparing{
            QStringLiteral("server %1, bare, prepared once, median").arg(c.name),
            percentile(prepared, 0.5),
            QStringLiteral("ms"),
            QStringLiteral("bare, planned each time, median"),
            percentile(planned, 0.5),
            QStringLiteral("report the ratio"),
            true};
        preparing.reportOnly = true;
        bench::printFigure(preparing);
        std::printf("  server plan: %s\n",
                    qPrintable(serverPlan(bare, c.statement->server, values)));
        if (serverRows <= 0 || serverRows != fileRows) {
            std::printf("  ! the server read %d rows, the file %d\n", serverRows, fileRows);
            failed = true;
        }
    }
    PQfinish(bare);
    return failed ? 1 : 0;
}
