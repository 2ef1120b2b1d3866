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

bool bindText(sqlite3_stmt* statement, int index, const QByteArray& utf8)
{
    return sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

} // namespace

OrderStore::OrderStore(const QString& path)
{
    const QByteArray file = path.isEmpty() ? QByteArray(":memory:") : path.toUtf8();
    if (sqlite3_open(file.constData(), &m_db) != SQLITE_OK ||
        sqlite3_exec(m_db, createStatement().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

OrderStore::~OrderStore()
{
    sqlite3_close(m_db);
}

bool OrderStore::add(const PostedOrder& form, const QByteArray& session)
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return false;
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = insertStatement();
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &statement, nullptr) !=
        SQLITE_OK)
        return false;
    bool bound =
        bindText(statement, 1, QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8()) &&
        bindText(statement, 2, session);
    int index = 3;
    for (const char* name : OrderFieldNames)
        bound = bound && bindText(statement, index++, form.text(name).toUtf8());
    const bool stored = bound && sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return stored;
}

int OrderStore::count() const
{
    std::lock_guard lock(m_mutex);
    if (!m_db)
        return 0;
    sqlite3_stmt* statement = nullptr;
    int rows = 0;
    if (sqlite3_prepare_v2(m_db, "SELECT COUNT(*) FROM orders", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        rows = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return rows;
}
