#include "CatalogueFixture.h"

#include "CatalogueSchema.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

bool runSql(const QString& path, const QString& sql)
{
    SqliteConnection db;
    return db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) &&
           db.exec(sql.toUtf8().constData());
}

bool createCatalogue(const QString& path, const std::vector<FixtureProduct>& products)
{
    SqliteConnection db;
    if (!db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) || !db.exec(kCatalogueSchema))
        return false;
    SqliteStatement insert(db, "INSERT INTO products VALUES (?,?,?,?,?,?,?,?,?)");
    for (const FixtureProduct& p : products) {
        const bool stored = insert.bindInteger(1, p.productId) && insert.bindText(2, p.klass) &&
                            insert.bindText(3, p.model) && insert.bindReal(4, p.capacity) &&
                            insert.bindReal(5, p.voltage) && insert.bindText(6, p.caseCode) &&
                            insert.bindReal(7, p.esr) && insert.bindText(8, p.rank) &&
                            insert.bindReal(9, p.price) &&
                            insert.step() == SqliteStatement::Step::Done;
        if (!stored)
            return false;
        insert.reset();
    }
    return true;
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
