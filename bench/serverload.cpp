// Many people searching a team's catalogue at once: each client a thread with its own
// CatalogueDb on the PostgreSQL server, running the catalogue page's four searches (OpenQuery,
// then the rows read as FillResultList reads them) with filter values that exist, one search
// after another, for a while. Prints the searches made, the median and 99th-percentile time of
// a search, and the errors (a search that failed or found nothing); exits non-zero on any.
// The floor is a bare libpq client per thread making the same searches, in turns with the
// program. The server is the one the PG* variables name;
// scripts/bench runs this inside tests/server/with-server. Usage:
//   bench_serverload [--products N] [--clients N] [--seconds S]

#include "BenchCommon.h"
#include "CatalogueDb.h"
#include "CataloguePage.h"
#include "CatalogueQueries.h"
#include "ServerBench.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <latch>
#include <libpq-fe.h>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A class, capacity and voltage that products have, as a user picks them from the filters.
struct Rating
{
    QString klass, capacity, voltage;
};

std::vector<Rating> existingRatings(const QString& connectionString)
{
    std::vector<Rating> ratings;
    PGconn* connection = bench::connectBare(connectionString);
    if (!connection)
        return ratings;
    PGresult* result = PQexec(
        connection, "SELECT DISTINCT class, capacity, voltage FROM products ORDER BY 1, 2, 3");
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        for (int r = 0; r < PQntuples(result); ++r)
            ratings.push_back({QString::fromUtf8(PQgetvalue(result, r, 0)),
                               QString::fromUtf8(PQgetvalue(result, r, 1)),
                               QString::fromUtf8(PQgetvalue(result, r, 2))});
    } else {
        std::fprintf(stderr, "bench_serverload: %s", PQerrorMessage(connection));
    }
    PQclear(result);
    PQfinish(connection);
    return ratings;
}

// The four forms of SearchCatalogue, with the values as it binds them, and the same values as
// the texts a bare client sends.
struct Search
{
    const CatalogueQueries::Statement* statement;
    DbParams params;
    std::vector<QByteArray> texts;
};

Search search(int form, const Rating& r)
{
    const QByteArray klass = r.klass.toUtf8(), capacity = r.capacity.toUtf8(),
                     voltage = r.voltage.toUtf8();
    switch (form) {
    case 0:
        return {&CatalogueQueries::kByClassCapacityVoltage,
                {DbParam::text(r.klass), DbParam::realFromText(r.capacity),
                 DbParam::realFromText(r.voltage)},
                {klass, capacity, voltage}};
    case 1:
        return {&CatalogueQueries::kByClassCapacity,
                {DbParam::text(r.klass), DbParam::realFromText(r.capacity)},
                {klass, capacity}};
    case 2:
        return {&CatalogueQueries::kByClassVoltage,
                {DbParam::text(r.klass), DbParam::realFromText(r.voltage)},
                {klass, voltage}};
    default:
        return {&CatalogueQueries::kByVoltageCapacity,
                {DbParam::realFromText(r.voltage), DbParam::realFromText(r.capacity)},
                {voltage, capacity}};
    }
}

const char* const kFormNames[] = {"class, capacity, voltage", "class, capacity", "class, voltage",
                                  "voltage, capacity"};

// The program's path: the page's CatalogueDb, its query and its read of the rows.
class ProgramClient
{
public:
    bool open(const QString& connectionString)
    {
        const bool opened = m_db.OpenServer(connectionString);
        m_db.BindRecordset();
        return opened;
    }
    // The rows found; -1 when the search failed.
    int search(const Search& s)
    {
        const bool ok = m_db.OpenQuery(*s.statement, s.params);
        const int rows = int(CataloguePage::readResultRows(m_db).rowCount());
        return ok ? rows : -1;
    }

private:
    CatalogueDb m_db;
};

// The floor: a bare libpq client sending the same statement with the same values, each value
// of the answer read once.
class BareClient
{
public:
    ~BareClient()
    {
        if (m_connection)
            PQfinish(m_connection);
    }
    bool open(const QString& connectionString)
    {
        m_connection = bench::connectBare(connectionString);
        return m_connection != nullptr;
    }
    int search(const Search& s)
    {
        std::vector<const char*> values;
        for (const QByteArray& text : s.texts)
            values.push_back(text.constData());
        PGresult* result = PQexecParams(m_connection, s.statement->server, int(values.size()),
                                        nullptr, values.data(), nullptr, nullptr, 0);
        int rows = -1;
        if (PQresultStatus(result) == PGRES_TUPLES_OK) {
            rows = PQntuples(result);
            const int columns = PQnfields(result);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c)
                    m_touched += std::uint64_t(PQgetlength(result, r, c)) +
                                 std::uint8_t(*PQgetvalue(result, r, c));
            }
        }
        PQclear(result);
        return rows;
    }

private:
    PGconn* m_connection = nullptr;
    std::uint64_t m_touched = 0; // so that the reads are not left out
};

// What one run of clients saw: milliseconds of each search by form, rows, errors.
struct Runs
{
    std::vector<double> times[4];
    std::vector<int> rows;
    int errors = 0;

    void add(const Runs& other)
    {
        for (int form = 0; form < 4; ++form)
            times[form].insert(times[form].end(), other.times[form].begin(),
                               other.times[form].end());
        rows.insert(rows.end(), other.rows.begin(), other.rows.end());
        errors += other.errors;
    }
    std::vector<double> all() const
    {
        std::vector<double> values;
        for (const std::vector<double>& form : times)
            values.insert(values.end(), form.begin(), form.end());
        return values;
    }
};

// `clients` threads, each with its own connection, searching for `seconds` from one start.
// `turn` seeds the searches, so that the floor and the program make the same ones in a turn.
template <typename Client>
Runs searchAtOnce(const QString& connectionString, const std::vector<Rating>& ratings, int clients,
                  double seconds, int turn)
{
    std::vector<Runs> results(static_cast<size_t>(clients));
    std::latch connected(clients);
    Clock::time_point deadline; // set before the start, which the clients wait for
    std::latch start(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            Runs& mine = results[size_t(i)];
            Client client;
            const bool opened = client.open(connectionString);
            connected.count_down();
            if (!opened) {
                ++mine.errors;
                return;
            }
            // All connect before any searches, so that the time counts searches alone.
            start.wait();
            std::mt19937 random(std::uint32_t(1000 * turn + i));
            while (Clock::now() < deadline) {
                const int form = int(random() % 4);
                const Search s = search(form, ratings[random() % ratings.size()]);
                const auto begin = Clock::now();
                const int rows = client.search(s);
                const auto end = Clock::now();
                mine.times[form].push_back(
                    std::chrono::duration<double, std::milli>(end - begin).count());
                mine.rows.push_back(rows);
                if (rows <= 0)
                    ++mine.errors;
            }
        });
    }
    connected.wait();
    deadline = Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    start.count_down();
    for (std::thread& thread : threads)
        thread.join();
    Runs all;
    for (const Runs& client : results)
        all.add(client);
    return all;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(share * double(values.size())));
    return values[index];
}

// A figure with no floor, in the table's columns.
void printReported(const QString& what, const QString& value, const QString& aim,
                   const QString& verdict)
{
    std::printf("  %-58s %12s | %-44s %12s | %7s | %-18s %s\n", qPrintable(what), qPrintable(value),
                "no floor", "-", "-", qPrintable(aim), qPrintable(verdict));
    std::printf("FIGURE\t%s\t%s\tno floor\t-\t-\t%s\t%s\n", qPrintable(what), qPrintable(value),
                qPrintable(aim), qPrintable(verdict));
    std::fflush(stdout);
}

void printForms(const char* who, const Runs& runs)
{
    std::vector<double> rowCounts(runs.rows.begin(), runs.rows.end());
    std::printf("  %s: rows per search: median %.0f, 99th percentile %.0f\n", who,
                percentile(rowCounts, 0.5), percentile(rowCounts, 0.99));
    for (int form = 0; form < 4; ++form)
        std::printf("  %s by %-26s %7zu searches, median %9.3f ms, 99th percentile %9.3f ms\n", who,
                    kFormNames[form], runs.times[form].size(), percentile(runs.times[form], 0.5),
                    percentile(runs.times[form], 0.99));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the catalogue page's searches from many clients at once on the "
                       "PostgreSQL server that the PG* variables name."));
    parser.addHelpOption();
    const QCommandLineOption productsOption(QStringLiteral("products"),
                                            QStringLiteral("Products in the server catalogue."),
                                            QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption clientsOption(QStringLiteral("clients"),
                                           QStringLiteral("Clients searching at once."),
                                           QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("How long they search."),
                                           QStringLiteral("s"), QStringLiteral("30"));
    parser.addOptions({productsOption, clientsOption, secondsOption});
    parser.process(app);
    const qint64 count = parser.value(productsOption).toLongLong();
    const int clients = parser.value(clientsOption).toInt();
    const double seconds = parser.value(secondsOption).toDouble();
    if (count < 1 || clients < 1 || !(seconds > 0)) {
        std::fprintf(stderr,
                     "bench_serverload: --products, --clients and --seconds must be positive\n");
        return 1;
    }

    const QString connectionString = bench::serverCatalogue(count);
    if (connectionString.isEmpty())
        return 1;
    const std::vector<Rating> ratings = existingRatings(connectionString);
    if (ratings.empty()) {
        std::fprintf(stderr, "bench_serverload: the catalogue has no products\n");
        return 1;
    }

    // The floor and the program in turns, each for half the time, so that both meet the
    // server and the machine in the same moods.
    constexpr int kTurns = 2;
    Runs floor, program;
    for (int turn = 0; turn < kTurns; ++turn) {
        floor.add(
            searchAtOnce<BareClient>(connectionString, ratings, clients, seconds / kTurns, turn));
        program.add(searchAtOnce<ProgramClient>(connectionString, ratings, clients,
                                                seconds / kTurns, turn));
    }

    const QLocale english(QLocale::English);
    const QString what =
        QStringLiteral("%1 clients searching for %2 s, %3 products")
            .arg(clients)
            .arg(seconds)
            .arg(count >= 1000000 ? QStringLiteral("%1M").arg(double(count) / 1000000)
                                  : QStringLiteral("%1k").arg(double(count) / 1000));
    std::printf("%s (%zu distinct ratings, the bare client's turns beside the program's)\n",
                qPrintable(what), ratings.size());
    const std::vector<double> programTimes = program.all(), floorTimes = floor.all();
    printReported(what + QStringLiteral(": searches"),
                  QStringLiteral("%1 (%2/s)")
                      .arg(english.toString(qulonglong(programTimes.size())))
                      .arg(double(programTimes.size()) / seconds, 0, 'f', 1),
                  QStringLiteral("report"), QStringLiteral("reported"));
    const auto timeFigure = [&](const QString& which, double share, double limit, double ceiling) {
        bench::Figure f = bench::ratioFigure(
            what + which, percentile(programTimes, share), QStringLiteral("ms"),
            QStringLiteral("bare libpq, same searches"), percentile(floorTimes, share), limit);
        if (ceiling > 0) {
            f.holds = f.holds && f.value < ceiling;
            f.aim = QStringLiteral("≤ %1x, < %2 ms").arg(limit).arg(ceiling);
        }
        bench::printFigure(f);
    };
    timeFigure(QStringLiteral(": median time of a search"), 0.5, 2, 0);
    timeFigure(QStringLiteral(": 99th percentile"), 0.99, 2, 250);
    printReported(what + QStringLiteral(": errors"),
                  english.toString(program.errors + floor.errors), QStringLiteral("none"),
                  program.errors + floor.errors == 0 ? QStringLiteral("holds")
                                                     : QStringLiteral("misses"));
    printForms("program", program);
    printForms("bare   ", floor);
    return program.errors + floor.errors == 0 ? 0 : 1;
}
