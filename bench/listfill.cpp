// How long the catalogue page takes to list a large catalogue, next to a bare
// SQLite read of the same query. Usage: listfill [CATALOGUE] (default: a
// synthetic 100,000-product catalogue made with catgen in a temporary folder).

#include "CatalogueDb.h"
#include "CataloguePage.h"
#include "ReportListView.h"
#include "Shell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// The start-up query, and the same over every product.
struct Query
{
    const char* name;
    const char* sql;
    bool bindClass;
};
const Query kQueries[] = {
    {"first query (片式)",
     "select * from products where class = ? order by model, capacity, voltage, price", true},
    {"all products", "select * from products order by model, capacity, voltage, price", false},
};
const QByteArray kClass = QByteArrayLiteral("片式");

double bareRead(const QString& path, const Query& query, int* rows)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, query.sql, -1, &stmt, nullptr);
    if (query.bindClass)
        sqlite3_bind_text(stmt, 1, kClass.constData(), -1, SQLITE_STATIC);
    double checksum = 0;
    *rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c : {1, 2, 5, 7})
            checksum += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
        for (int c : {3, 4, 6, 8})
            checksum += sqlite3_column_double(stmt, c);
        checksum += sqlite3_column_int(stmt, 0);
        ++*rows;
    }
    sqlite3_finalize(stmt);
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return checksum == -1 ? 0 : ms; // keeps the reads from being optimised away
}

// Just enough of the main window for the catalogue page.
class BenchShell : public Shell
{
public:
    explicit BenchShell(CatalogueDb& db) : m_db(db) {}
    QLabel* statusLine() override { return &m_status; }
    void ShowPage(Page) override {}
    void navigate(Page) override {}
    Page currentPage() const override { return Page::Catalogue; }
    CatalogueDb& catalogue() override { return m_db; }
    void waitForCatalogue() override {}

private:
    CatalogueDb& m_db;
    QLabel m_status;
};

double pageFill(const QString& path, const Query& query, int* rows)
{
    CatalogueDb db;
    db.OpenCatalogue(path, QString());
    db.BindRecordset();
    BenchShell shell(db);
    CataloguePage page(shell);
    page.resize(560, 440);
    page.show();
    QElapsedTimer timer;
    timer.start();
    DbParams params;
    if (query.bindClass)
        params.push_back(DbParam::text(QString::fromUtf8(kClass)));
    db.OpenQuery(QString::fromUtf8(query.sql), params);
    page.FillResultList();
    QCoreApplication::processEvents(); // the list lays itself out and paints once
    const double ms = timer.nsecsElapsed() / 1e6;
    *rows = page.resultList()->rowCount();
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("bench.dat"));
    if (argc <= 1) {
        QProcess catgen;
        catgen.start(QStringLiteral(CATGEN_PATH),
                     {QStringLiteral("--synthetic"), QStringLiteral("100000"),
                      QStringLiteral("--out"), path});
        if (!catgen.waitForFinished(300000) || catgen.exitCode() != 0) {
            std::fprintf(stderr, "catgen failed\n");
            return 1;
        }
    }

    for (const Query& query : kQueries) {
        double bestBare = 1e9, bestFill = 1e9;
        int bareRows = 0, fillRows = 0;
        for (int run = 0; run < 5; ++run) {
            bestBare = std::min(bestBare, bareRead(path, query, &bareRows));
            bestFill = std::min(bestFill, pageFill(path, query, &fillRows));
        }
        std::printf("%s: %d rows (bare read %d), best of 5\n", query.name, fillRows, bareRows);
        std::printf("  bare SQLite read:       %8.1f ms\n", bestBare);
        std::printf("  OpenQuery + list fill:  %8.1f ms (%.2fx)\n", bestFill, bestFill / bestBare);
    }
    return 0;
}
