#include "CatalogueFixture.h"

#include "CatalogueSchema.h"

#include <sqlite3.h>

bool runSql(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool createCatalogue(const QString& path, const std::vector<FixtureProduct>& products)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, kCatalogueSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO products VALUES (?,?,?,?,?,?,?,?,?)", -1,
                                  &insert, nullptr) == SQLITE_OK;
    for (const FixtureProduct& p : products) {
        if (!ok)
            break;
        const QByteArray klass = p.klass.toUtf8(), model = p.model.toUtf8(),
                         caseCode = p.caseCode.toUtf8(), rank = p.rank.toUtf8();
        sqlite3_bind_int(insert, 1, p.productId);
        sqlite3_bind_text(insert, 2, klass.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, model.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 4, p.capacity);
        sqlite3_bind_double(insert, 5, p.voltage);
        sqlite3_bind_text(insert, 6, caseCode.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 7, p.esr);
        sqlite3_bind_text(insert, 8, rank.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 9, p.price);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok;
}

std::vector<FixtureProduct> sampleProducts()
{
    const QString chip = QStringLiteral("片式");
    const QString leaded = QStringLiteral("固体引线");
    return {
        {1, chip, "CAK45", 4.7, 16, "B", 2.8, QStringLiteral("军品级"), 3.5},
        {2, chip, "CAK45", 10, 16, "C", 1.9, QStringLiteral("七专级"), 4.2},
        {3, chip, "CA45", 4.7, 16, "A", 3.5, QStringLiteral("工业级"), 1.1},
        {4, chip, "CA45", 4.7, 10, "A", 3.2, QStringLiteral("工业级"), 0.9},
        {5, chip, "CA45", 4.7, 16, "B", 2.9, QStringLiteral("民品级"), 0.8},
        {6, leaded, "CAK", 4.7, 16, "2", 4.0, QStringLiteral("军品级"), 6},
        {7, leaded, "CAK", 47, 25, "4", 0.9, QStringLiteral("工业级"), 0},
        {8, QStringLiteral("O'Brien"), "GCA'45", 1, 6.3, "A", 8, QStringLiteral("工业级"), 2.25},
    };
}
