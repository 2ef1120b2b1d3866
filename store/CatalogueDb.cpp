#include "CatalogueDb.h"

#include "CellReads.h"
#include "LogCategories.h"
#include "ServerEngine.h"

#include <QUuid>

#include <algorithm>

namespace {

// The first words of a statement: enough to tell in the log which one failed.
QString statementHead(const QByteArray& sql)
{
    return QString::fromUtf8(sql).simplified().section(QLatin1Char(' '), 0, 3);
}

void logFailure(const QByteArray& sql, const QString& error)
{
    qCWarning(lcDb).noquote().nospace() << '"' << statementHead(sql) << "\" failed: " << error;
}

} // namespace

CatalogueDb::CatalogueDb() : m_copyTag(QUuid::createUuid().toByteArray(QUuid::Id128)) {}

CatalogueDb::~CatalogueDb() = default;

bool CatalogueDb::OpenCatalogue(const QString& path, const QString& password)
{
    m_source = path;
    CloseQuery();
    m_server.reset();
    m_engine = &m_file;
    QString error;
    if (m_file.open(path, password, &error))
        return true;
    qCWarning(lcDb).noquote() << "cannot open the catalogue" << path << "-" << error;
    return false;
}

bool CatalogueDb::OpenServer(const QString& connectionString)
{
    m_source = connectionString;
    CloseQuery();
    m_file.close();
    m_server = std::make_unique<ServerEngine>();
    m_server->setStopFlag(m_stop);
    m_engine = m_server.get();
    QString error;
    if (m_server->open(connectionString, m_copyTag, &error))
        return true;
    qCWarning(lcDb).noquote() << error;
    return false;
}

bool CatalogueDb::serverKeepsAddKeys()
{
    return m_server && m_server->keepsAddKeys();
}

QString CatalogueDb::serverName() const
{
    return m_server ? m_server->describe() : QString();
}

bool CatalogueDb::serverReachable() const
{
    return m_server && m_server->isConnected();
}

void CatalogueDb::BindRecordset()
{
    RS1.bound = true;
}

bool CatalogueDb::OpenQuery(const QString& select, const DbParams& params)
{
    return openQuery(select.toUtf8(), params);
}

bool CatalogueDb::OpenQuery(const CatalogueQueries::Statement& select, const DbParams& params)
{
    return openQuery(m_engine->textOf(select), params);
}

bool CatalogueDb::openQuery(const QByteArray& sql, const DbParams& params)
{
    CloseQuery();
    if (!RS1.bound) {
        logFailure(sql, QStringLiteral("the recordset is not bound"));
        return false;
    }
    QueryResult result;
    QString error;
    if (!m_engine->query(sql, params, &result, &error)) {
        logFailure(sql, error);
        return false;
    }
    publish(std::move(result));
    return true;
}

void CatalogueDb::publish(QueryResult result)
{
    RS1.columnIndex.clear();
    for (int c = int(result.columns.size()) - 1; c >= 0; --c)
        RS1.columnIndex.insert(result.columns[c], c); // the first of equal names wins
    RS1.columns = std::move(result.columns);
    RS1.cells = std::move(result.cells);
    RS1.kindsSeen = std::move(result.kindsSeen);
    RS1.position = 0;
    RS1.open = true;
}

int CatalogueDb::RecordCount() const
{
    return RS1.open ? int(RS1.cells.rowCount()) : -1;
}

bool CatalogueDb::AtEnd() const
{
    return !RS1.open || RS1.position >= RS1.cells.rowCount();
}

bool CatalogueDb::MoveFirst()
{
    if (!RS1.open || RS1.cells.rowCount() == 0)
        return false;
    RS1.position = 0;
    return true;
}

bool CatalogueDb::MoveNext()
{
    if (AtEnd())
        return false;
    ++RS1.position;
    return true;
}

CellTable::Cell CatalogueDb::currentCell(const DbField& field) const
{
    if (AtEnd())
        return {};
    const int column = field.indexIn(RS1.columns, RS1.columnIndex);
    if (column < 0)
        return {};
    return RS1.cells.cell(RS1.position, column);
}

bool CatalogueDb::ReadText(const DbField& field, QString& value) const
{
    return readText(RS1.cells, currentCell(field), value);
}

bool CatalogueDb::ReadReal(const DbField& field, double& value) const
{
    return readReal(RS1.cells, currentCell(field), value);
}

bool CatalogueDb::ReadInteger(const DbField& field, int& value) const
{
    return readInteger(RS1.cells, currentCell(field), value);
}

bool CatalogueDb::ReadInteger(const DbField& field, qint64& value) const
{
    return readInteger64(RS1.cells, currentCell(field), value);
}

void CatalogueDb::CloseQuery()
{
    RS1.open = false;
    RS1.columns.clear();
    RS1.columnIndex.clear();
    RS1.cells = CellTable();
    RS1.kindsSeen.clear();
    RS1.position = 0;
}

CellTable CatalogueDb::TakeRows(const std::vector<FieldRead>& fields)
{
    using Kind = CellTable::Kind;
    const int count = int(fields.size());
    std::vector<int> columns;
    for (const FieldRead& read : fields)
        columns.push_back(read.field.indexIn(RS1.columns, RS1.columnIndex));
    // A loop's variables before their first read: an empty text, zero.
    std::vector<CellTable::Cell> previous;
    for (const FieldRead& read : fields)
        previous.push_back(read.kind == Kind::Real      ? CellTable::Cell::real(0)
                           : read.kind == Kind::Integer ? CellTable::Cell::integer(0)
                                                        : CellTable::Cell());
    const qsizetype rows = RS1.open ? RS1.cells.rowCount() : 0;
    CellTable& source = RS1.cells;

    // The cell a read gives, or the one before when it fails. A text field
    // keeps a number as a number: it is shown as ReadText writes it.
    auto read = [&](int k, CellTable::Cell cell, CellTable& into) {
        CellTable::Cell& last = previous[size_t(k)];
        switch (fields[size_t(k)].kind) {
        case Kind::Empty:
        case Kind::Text:
            if (cell.kind() == Kind::Text && &into != &source)
                last = CellTable::Cell::text(into.textId(source.text(cell.textId())));
            else if (cell.kind() != Kind::Empty)
                last = cell;
            break;
        case Kind::Real: {
            double value = 0;
            if (readReal(source, cell, value))
                last = CellTable::Cell::real(value);
            break;
        }
        case Kind::Integer: {
            qint64 value = 0;
            if (readInteger64(source, cell, value))
                last = CellTable::Cell::fitsInteger(value)
                           ? CellTable::Cell::integer(value)
                           : CellTable::Cell::text(into.textId(QString::number(value)));
            break;
        }
        }
        return last;
    };

    const bool distinct = std::all_of(columns.begin(), columns.end(), [&](int c) {
        return c >= 0 && std::count(columns.begin(), columns.end(), c) == 1;
    });
    if (!distinct || count > source.columnCount()) {
        // Rare: a field missing or read twice. Row by row into a new table.
        CellTable table(count);
        for (qsizetype r = 0; r < rows; ++r) {
            for (int k = 0; k < count; ++k) {
                const int c = columns[size_t(k)];
                table.append(read(k, c >= 0 ? source.cell(r, c) : CellTable::Cell(), table));
            }
        }
        CloseQuery();
        return table;
    }

    // The usual case: the result's own table, converted in place where a
    // column holds cells its read would change, then cut to the fields.
    for (int k = 0; k < count; ++k) {
        const int c = columns[size_t(k)];
        const unsigned seen = RS1.kindsSeen[size_t(c)];
        const auto only = [seen](Kind kind) { return (seen & ~(1u << int(kind))) == 0; };
        const Kind wanted = fields[size_t(k)].kind;
        const bool asIs = wanted == Kind::Real      ? only(Kind::Real)
                          : wanted == Kind::Integer ? only(Kind::Integer)
                                                    : (seen & (1u << int(Kind::Empty))) == 0;
        if (asIs)
            continue;
        for (qsizetype r = 0; r < rows; ++r)
            source.setCell(r, c, read(k, source.cell(r, c), source));
    }
    CellTable table = std::move(source);
    bool identity = count == table.columnCount();
    for (int k = 0; k < count && identity; ++k)
        identity = columns[size_t(k)] == k;
    if (!identity)
        table.selectColumns(columns);
    CloseQuery();
    return table;
}

bool CatalogueDb::ExecuteStatement(const QString& statement, const DbParams& params,
                                   Changes expected)
{
    return execute(statement.toUtf8(), params, expected, false);
}

bool CatalogueDb::ExecuteStatement(const CatalogueQueries::Statement& statement,
                                   const DbParams& params, Changes expected)
{
    return execute(m_engine->textOf(statement), params, expected, statement.repeatable);
}

bool CatalogueDb::execute(const QByteArray& sql, const DbParams& params, Changes expected,
                          bool repeatable)
{
    QString error;
    if (m_engine->execute(sql, params, expected, repeatable, &error))
        return true;
    logFailure(sql, error);
    return false;
}

std::unique_lock<CatalogueDb> tryTakeCatalogue(CatalogueDb& db, const char* action)
{
    std::unique_lock user(db, std::try_to_lock);
    if (!user)
        qCWarning(lcDb) << action << "refused: the catalogue is busy";
    return user;
}

int CatalogueDb::QueryCount(const QString& select, const DbParams& params)
{
    OpenQuery(select, params);
    MoveFirst();
    return RecordCount();
}

int CatalogueDb::QueryCount(const CatalogueQueries::Statement& select, const DbParams& params)
{
    OpenQuery(select, params);
    MoveFirst();
    return RecordCount();
}

bool CatalogueDb::changeStep(CatalogueEngine::ChangeStep step)
{
    QString error;
    if (m_engine->change(step, &error))
        return true;
    logFailure(step == CatalogueEngine::ChangeStep::Begin    ? "begin"
               : step == CatalogueEngine::ChangeStep::Commit ? "commit"
                                                             : "rollback",
               error);
    return false;
}

bool CatalogueDb::BeginChange()
{
    return changeStep(CatalogueEngine::ChangeStep::Begin);
}

bool CatalogueDb::CommitChange()
{
    return changeStep(CatalogueEngine::ChangeStep::Commit);
}

void CatalogueDb::RollbackChange()
{
    changeStep(CatalogueEngine::ChangeStep::Rollback);
}
