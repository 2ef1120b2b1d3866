#include "OrderStore.h"

#include <QDateTime>

#include <sqlite3.h>

namespace {

QByteArray createStatement()
{
    QByteArray sql = "CREATE TABLE IF NOT EXISTS orders (id INTEGER PRIMARY KEY, received TEXT, "
                     "session TEXT";
    for (const char* name : OrderFieldNames)
        sql += QByteArray(", ") + name + " TEXT";
    return sql + ")";
}

QByteArray insertStatement()
{
    QByteArray columns = "received, session";
    QByteArray values = "?, ?";
    for (const char* name : OrderFieldNames) {
        columns += QByteArray(", ") + name;
        values += ", ?";
    }
    return "INSERT INTO orders (" + columns + ") VALUES (" + values + ")";
}

} // namespace

OrderStore::OrderStore(const QString& path)
{
    if (!m_db.open(path.isEmpty() ? QStringLiteral(":memory:") : path,
                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) ||
        !m_db.exec(createStatement().constData()))
        m_db.close();
}

OrderStore::~OrderStore() = default;

bool OrderStore::add(const PostedOrder& form, const QByteArray& session)
{
    std::lock_guard lock(m_mutex);
    SqliteStatement insert(m_db, insertStatement());
    bool bound = insert.bindText(1, QDateTime::currentDateTime().toString(Qt::ISODate)) &&
                 insert.bindText(2, QByteArrayView(session));
    int index = 3;
    for (const char* name : OrderFieldNames)
        bound = bound && insert.bindText(index++, form.text(name));
    return bound && insert.step() == SqliteStatement::Step::Done;
}

int OrderStore::count() const
{
    std::lock_guard lock(m_mutex);
    SqliteStatement rows(m_db, "SELECT COUNT(*) FROM orders");
    return rows.step() == SqliteStatement::Step::Row ? int(rows.columnInteger(0)) : 0;
}
