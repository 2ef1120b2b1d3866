#include "ServerEngine.h"

#include "LogCategories.h"
#include "ServerValues.h"

#include <cstdlib>
#include <libpq-fe.h>

namespace {

// Every table and field the program reads or writes, as on the file.
constexpr const char* kServerFields[] = {
    "SELECT productId, class, model, capacity, voltage, sizes, esr, rank, price FROM products "
    "LIMIT 0",
    "SELECT model, sizes, itemName, itemValue, errorRange FROM sizes LIMIT 0",
    "SELECT ID, Ddate, name, Model, Remarks, unit, orderKey FROM manage LIMIT 0",
};

} // namespace

bool ServerEngine::open(const QString& connectionString, const QByteArray& copyTag, QString* error)
{
    m_connection.setCopyTag(copyTag);
    m_failure = DbFailure::None;
    if (!m_connection.open(connectionString, error)) {
        m_failure = m_connection.lastFailure();
        *error = QStringLiteral("cannot reach the server catalogue: ") + *error;
        return false;
    }
    for (const char* fields : kServerFields) {
        if (!m_connection.run(fields, {}, {}, error)) {
            m_failure = m_connection.lastFailure();
            *error = QStringLiteral("the server %1 holds no catalogue: %2").arg(describe(), *error);
            return false;
        }
    }
    return true;
}

bool ServerEngine::keepsAddKeys()
{
    if (!m_keepsAddKeys) {
        QString error;
        if (m_connection.run("SELECT addKey, productId FROM productAdds LIMIT 0", {}, {}, &error,
                             ServerConnection::Rerun::IfConnectionLost)) {
            m_keepsAddKeys = true;
        } else if (const DbFailure failure = m_connection.lastFailure();
                   failure != DbFailure::Unreachable && failure != DbFailure::NoAnswer &&
                   failure != DbFailure::Busy) {
            m_keepsAddKeys = false;
            qCWarning(lcDb).noquote()
                << "the server's tables are from before adds had keys (" << error
                << "): an add whose answer is lost may be added twice; catgen --postgres brings "
                   "them up to date";
        }
    }
    return m_keepsAddKeys.value_or(false);
}

QByteArray ServerEngine::textOf(const CatalogueQueries::Statement& statement) const
{
    return QByteArray(statement.server);
}

bool ServerEngine::query(const QByteArray& sql, const DbParams& params, QueryResult* result,
                         QString* error)
{
    std::vector<QByteArray> values;
    std::vector<bool> isNull;
    m_failure = DbFailure::None;
    if (!serverValues(params, &values, &isNull, error))
        return false;
    // A read may run again on a new connection: the user never sees a lost connection as an
    // empty result while the server is back.
    const ServerResult answer = m_connection.run(sql.constData(), values, isNull, error,
                                                 ServerConnection::Rerun::IfConnectionLost);
    m_failure = m_connection.lastFailure();
    if (!answer)
        return false;
    *result = readServerResult(answer.get());
    return true;
}

bool ServerEngine::execute(const QByteArray& sql, const DbParams& params, Changes expected,
                           bool repeatable, QString* error)
{
    std::vector<QByteArray> values;
    std::vector<bool> isNull;
    m_failure = DbFailure::None;
    if (!serverValues(params, &values, &isNull, error))
        return false;
    const ServerResult answer = m_connection.run(
        sql.constData(), values, isNull, error,
        repeatable ? ServerConnection::Rerun::IfConnectionLost : ServerConnection::Rerun::Never);
    m_failure = m_connection.lastFailure();
    if (!answer)
        return false;
    if (expected == Changes::AtLeastOneRow && std::atoll(PQcmdTuples(answer.get())) == 0) {
        *error = QStringLiteral("it changed no row");
        return false;
    }
    return true;
}

bool ServerEngine::change(ChangeStep step, QString* error)
{
    // Beginning again on a new connection is harmless; committing or rolling back is not. A
    // lost connection has rolled back on its own, and its rollback fails with a warning.
    const char* sql = step == ChangeStep::Begin    ? "begin"
                      : step == ChangeStep::Commit ? "commit"
                                                   : "rollback";
    const bool done =
        m_connection.command(sql, error,
                             step == ChangeStep::Begin ? ServerConnection::Rerun::IfConnectionLost
                                                       : ServerConnection::Rerun::Never);
    m_failure = m_connection.lastFailure();
    return done;
}
