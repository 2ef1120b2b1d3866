#include "CatalogueDb.h"

#include "Numbers.h"

#include <QFileInfo>

#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace {

// Binds params to the statement's placeholders, which must match them in number.
bool bindParams(SqliteStatement& statement, const DbParams& params)
{
    if (!statement.isValid() || statement.parameterCount() != int(params.size()))
        return false;
    for (int i = 0; i < int(params.size()); ++i) {
        QString text;
        double real = 0;
        qint64 integer = 0;
        if (!params[i].resolve(&text, &real, &integer))
            return false;
        bool bound = false;
        switch (params[i].kind()) {
        case DbParam::Kind::Text:
            bound = statement.bindText(i + 1, text);
            break;
        case DbParam::Kind::Real:
            bound = statement.bindReal(i + 1, real);
            break;
        case DbParam::Kind::Integer:
            bound = statement.bindInteger(i + 1, integer);
            break;
        }
        if (!bound)
            return false;
    }
    return true;
}

// One statement per call: text after the first statement is refused.
SqliteStatement prepareOne(const SqliteConnection& connection, const QString& sql)
{
    SqliteStatement statement(connection, sql.toUtf8());
    if (statement.hasTrailingText())
        return {};
    return statement;
}

// Every table and field the program reads or writes, as one query each: a file that lacks one
// of them is no catalogue, and is better refused at the start than failing query by query.
constexpr const char* kCatalogueFields[] = {
    "SELECT productId, class, model, capacity, voltage, sizes, esr, rank, price FROM products",
    "SELECT model, sizes, itemName, itemValue, errorRange FROM sizes",
    "SELECT ID, Ddate, name, Model, Remarks, unit FROM manage",
};

bool hasCatalogueTables(const SqliteConnection& connection)
{
    for (const char* fields : kCatalogueFields) {
        SqliteStatement probe(connection, QByteArray(fields) + " LIMIT 0");
        if (probe.step() != SqliteStatement::Step::Done)
            return false;
    }
    return true;
}

qint64 pragmaNumber(const SqliteConnection& connection, const char* pragma)
{
    SqliteStatement statement(connection, pragma);
    return statement.step() == SqliteStatement::Step::Row ? statement.columnInteger(0) : -1;
}

// A file cut short (an interrupted copy) still opens, and SQLite reads the missing end of its
// last page as zeros; the size its header gives tells.
bool isWhole(const SqliteConnection& connection, const QString& path)
{
    // In write-ahead mode the newest pages may still be in the log beside the file.
    SqliteStatement mode(connection, "PRAGMA journal_mode");
    if (mode.step() == SqliteStatement::Step::Row && mode.columnText(0) == QLatin1String("wal"))
        return true;
    const qint64 pages = pragmaNumber(connection, "PRAGMA page_count");
    const qint64 pageSize = pragmaNumber(connection, "PRAGMA page_size");
    return pages > 0 && pageSize > 0 && QFileInfo(path).size() >= pages * pageSize;
}

// How long a statement waits for another program (a second copy of this one) that holds the
// file, before it fails.
constexpr int BusyTimeoutMs = 2000;

} // namespace

DbParam DbParam::text(const QString& value)
{
    DbParam p;
    p.m_kind = Kind::Text;
    p.m_text = value;
    return p;
}

DbParam DbParam::real(double value)
{
    DbParam p;
    p.m_kind = Kind::Real;
    p.m_real = value;
    return p;
}

DbParam DbParam::integer(qint64 value)
{
    DbParam p;
    p.m_kind = Kind::Integer;
    p.m_integer = value;
    return p;
}

DbParam DbParam::realFromText(const QString& userText)
{
    DbParam p = real(0);
    p.m_fromText = true;
    p.m_text = userText;
    return p;
}

DbParam DbParam::integerFromText(const QString& userText)
{
    DbParam p = integer(0);
    p.m_fromText = true;
    p.m_text = userText;
    return p;
}

bool DbParam::resolve(QString* text, double* real, qint64* integer) const
{
    *text = m_text;
    *real = m_real;
    *integer = m_integer;
    if (!m_fromText)
        return true;
    double number = 0;
    if (!parseRealStrict(m_text, &number))
        return false;
    if (m_kind == Kind::Real)
        *real = number;
    else if (m_kind == Kind::Integer) {
        // Beyond ±2^63 the conversion to an integer is undefined.
        if (std::fabs(number) >= 9.2e18)
            return false;
        *integer = qint64(number);
    }
    return true;
}

int DbField::indexIn(const QStringList& columns, const QHash<QString, int>& exact) const
{
    if (m_name.isEmpty())
        return m_index >= 0 && m_index < columns.size() ? m_index : -1;
    // Reads name their fields as the query does; other spellings are rare.
    if (const auto found = exact.constFind(m_name); found != exact.constEnd())
        return found.value();
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(m_name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

CatalogueDb::CatalogueDb() = default;

CatalogueDb::~CatalogueDb() = default;

bool CatalogueDb::OpenCatalogue(const QString& path, const QString& password)
{
    CloseQuery();
    conn1.close();
    if (!password.isEmpty() || !QFileInfo(path).isFile())
        return false;

    // A file marked read-only is opened so, even for a user whom the system would let write:
    // the catalogue is searched, and every write fails and says so.
    const QFileDevice::Permissions writable =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    const int access =
        (QFileInfo(path).permissions() & writable) ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    // One user at a time is CatalogueDb's own rule, so SQLite need not lock each call.
    if (!conn1.open(path, access | SQLITE_OPEN_NOMUTEX)) {
        conn1.close();
        return false;
    }
    sqlite3_busy_timeout(conn1.handle(), BusyTimeoutMs);
    if (!hasCatalogueTables(conn1) || !isWhole(conn1, path)) {
        conn1.close();
        return false;
    }
    // A statement that reported success must survive a power cut.
    conn1.exec("PRAGMA synchronous = FULL");
    return true;
}

void CatalogueDb::BindRecordset()
{
    RS1.bound = true;
}

bool CatalogueDb::OpenQuery(const QString& select, const DbParams& params)
{
    CloseQuery();
    if (!RS1.bound)
        return false;
    SqliteStatement query = prepareOne(conn1, select);
    if (!query.isReadOnly() || !bindParams(query, params))
        return false;

    const int columnCount = query.columnCount();
    QStringList columns;
    for (int c = 0; c < columnCount; ++c)
        columns << query.columnName(c);

    std::vector<Cell> cells;
    // Sorted results repeat their texts row after row (class, model, grade):
    // a text equal to the one above shares its string instead of a new copy.
    std::vector<QByteArray> lastBytes(static_cast<size_t>(columnCount));
    std::vector<QString> lastText(static_cast<size_t>(columnCount));
    int rows = 0;
    SqliteStatement::Step step;
    while ((step = query.step()) == SqliteStatement::Step::Row) {
        for (int c = 0; c < columnCount; ++c) {
            switch (query.columnType(c)) {
            case SQLITE_INTEGER:
                cells.emplace_back(query.columnInteger(c));
                break;
            case SQLITE_FLOAT:
                cells.emplace_back(query.columnReal(c));
                break;
            case SQLITE_TEXT: {
                const QByteArrayView bytes = query.columnUtf8(c);
                if (bytes != lastBytes[c] || lastText[c].isNull()) {
                    lastBytes[c] = bytes.toByteArray();
                    lastText[c] = fromStoredUtf8(bytes);
                }
                cells.emplace_back(lastText[c]);
                break;
            }
            default: // NULL, and blobs, which no field of the catalogue holds
                cells.emplace_back();
                break;
            }
        }
        ++rows;
    }
    if (step != SqliteStatement::Step::Done)
        return false;

    RS1.columnIndex.clear();
    for (int c = int(columns.size()) - 1; c >= 0; --c)
        RS1.columnIndex.insert(columns[c], c); // the first of equal names wins
    RS1.columns = std::move(columns);
    RS1.cells = std::move(cells);
    RS1.rows = rows;
    RS1.position = 0;
    RS1.open = true;
    return true;
}

int CatalogueDb::RecordCount() const
{
    return RS1.open ? RS1.rows : -1;
}

bool CatalogueDb::AtEnd() const
{
    return !RS1.open || RS1.position >= RS1.rows;
}

bool CatalogueDb::MoveFirst()
{
    if (!RS1.open || RS1.rows == 0)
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

const CatalogueDb::Cell* CatalogueDb::currentCell(const DbField& field) const
{
    if (AtEnd())
        return nullptr;
    const int column = field.indexIn(RS1.columns, RS1.columnIndex);
    if (column < 0)
        return nullptr;
    const Cell& cell = RS1.cells[size_t(RS1.position) * RS1.columns.size() + column];
    return std::holds_alternative<std::monostate>(cell) ? nullptr : &cell;
}

bool CatalogueDb::ReadText(const DbField& field, QString& value) const
{
    const Cell* cell = currentCell(field);
    if (!cell)
        return false;
    if (const auto* text = std::get_if<QString>(cell))
        value = *text;
    else if (const auto* integer = std::get_if<qint64>(cell))
        value = QString::number(*integer);
    else
        value = formatReal(std::get<double>(*cell));
    return true;
}

bool CatalogueDb::ReadReal(const DbField& field, double& value) const
{
    const Cell* cell = currentCell(field);
    if (!cell)
        return false;
    if (const auto* real = std::get_if<double>(cell))
        value = *real;
    else if (const auto* integer = std::get_if<qint64>(cell))
        value = double(*integer);
    else
        return parseRealStrict(std::get<QString>(*cell), &value);
    return true;
}

bool CatalogueDb::ReadInteger(const DbField& field, int& value) const
{
    double real = 0;
    const Cell* cell = currentCell(field);
    if (!cell)
        return false;
    if (const auto* integer = std::get_if<qint64>(cell))
        real = double(*integer);
    else if (!ReadReal(field, real))
        return false;
    // Out of the 32-bit range the value cannot be converted.
    if (!(real > double(std::numeric_limits<int>::min()) - 1.0 &&
          real < double(std::numeric_limits<int>::max()) + 1.0))
        return false;
    value = truncateToInt(real);
    return true;
}

void CatalogueDb::CloseQuery()
{
    RS1.open = false;
    RS1.columns.clear();
    RS1.columnIndex.clear();
    RS1.cells = {};
    RS1.rows = 0;
    RS1.position = 0;
}

bool CatalogueDb::ExecuteStatement(const QString& statement, const DbParams& params)
{
    SqliteStatement prepared = prepareOne(conn1, statement);
    return bindParams(prepared, params) && prepared.step() == SqliteStatement::Step::Done;
}

int CatalogueDb::QueryCount(const QString& select, const DbParams& params)
{
    OpenQuery(select, params);
    MoveFirst();
    return RecordCount();
}
