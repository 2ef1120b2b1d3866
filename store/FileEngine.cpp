#include "FileEngine.h"

#include "CatalogueSchema.h"
#include "LogCategories.h"
#include "Numbers.h"

#include <QFileInfo>

#include <cstring>
#include <sqlite3.h>

namespace {

// One statement, prepared and given its values; none, and *error says what went wrong, when it
// cannot run. Text after the first statement is refused, and the placeholders must match the
// values in number.
SqliteStatement prepareBound(const SqliteConnection& connection, const QByteArray& sql,
                             const DbParams& params, QString* error)
{
    if (!connection.isOpen()) {
        *error = QStringLiteral("the catalogue is not open");
        return {};
    }
    SqliteStatement statement(connection, sql);
    if (!statement.isValid()) {
        *error = connection.errorMessage();
        return {};
    }
    if (statement.hasTrailingText()) {
        *error = QStringLiteral("more than one statement");
        return {};
    }
    if (statement.parameterCount() != int(params.size())) {
        *error = QStringLiteral("%1 placeholders for %2 values")
                     .arg(statement.parameterCount())
                     .arg(params.size());
        return {};
    }
    for (int i = 0; i < int(params.size()); ++i) {
        QString text;
        double real = 0;
        qint64 integer = 0;
        if (!params[i].resolve(&text, &real, &integer)) {
            *error = QStringLiteral("value %1 is no number: \"%2\"").arg(i + 1).arg(text);
            return {};
        }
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
        if (!bound) {
            *error = connection.errorMessage();
            return {};
        }
    }
    return statement;
}

// Every table and field the program reads or writes, as one query each: a file that lacks one
// of them is no catalogue, and is better refused at the start than failing query by query.
constexpr const char* kCatalogueFields[] = {
    "SELECT productId, class, model, capacity, voltage, sizes, esr, rank, price FROM products",
    "SELECT model, sizes, itemName, itemValue, errorRange FROM sizes",
    "SELECT ID, Ddate, name, Model, Remarks, unit FROM manage",
};

// Why the file is no catalogue; an empty text when it has every table and field.
QString missingCatalogueTables(const SqliteConnection& connection)
{
    for (const char* fields : kCatalogueFields) {
        SqliteStatement probe(connection, QByteArray(fields) + " LIMIT 0");
        if (probe.step() != SqliteStatement::Step::Done)
            return connection.errorMessage();
    }
    return {};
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

// A catalogue written before the queries had their indexes gets them now, once; one that
// cannot be written is searched without them. Nothing is written when all are there.
void addIndexes(SqliteConnection& connection)
{
    const qint64 before = pragmaNumber(connection, "PRAGMA schema_version");
    if (!connection.exec(kCatalogueIndexes))
        qCWarning(lcDb) << "adding the indexes failed, searching without them:"
                        << connection.errorMessage();
    // The planner's statistics for the new indexes; the filter lists need them to skip.
    if (pragmaNumber(connection, "PRAGMA schema_version") != before && !connection.exec("ANALYZE"))
        qCWarning(lcDb) << "ANALYZE failed:" << connection.errorMessage();
}

// How long a statement waits for another program (a second copy of this one) that holds the
// file, before it fails.
constexpr int BusyTimeoutMs = 2000;

} // namespace

bool FileEngine::open(const QString& path, const QString& password, QString* error)
{
    conn1.close();
    const auto refuse = [&](const QString& reason) {
        *error = reason;
        conn1.close();
        return false;
    };
    if (!password.isEmpty())
        return refuse(QStringLiteral("a password was given; the catalogue has none"));
    if (!QFileInfo(path).isFile())
        return refuse(QStringLiteral("no such file"));

    // A file marked read-only is opened so, even for a user whom the system would let write:
    // the catalogue is searched, and every write fails and says so.
    const QFileDevice::Permissions writable =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    const int access =
        (QFileInfo(path).permissions() & writable) ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    // One user at a time is CatalogueDb's own rule, so SQLite need not lock each call.
    if (!conn1.open(path, access | SQLITE_OPEN_NOMUTEX))
        return refuse(conn1.errorMessage());
    sqlite3_busy_timeout(conn1.handle(), BusyTimeoutMs);
    if (const QString missing = missingCatalogueTables(conn1); !missing.isEmpty())
        return refuse(QStringLiteral("not a catalogue: ") + missing);
    if (!isWhole(conn1, path))
        return refuse(QStringLiteral("the file is shorter than its header says"));
    // A statement that reported success must survive a power cut.
    conn1.exec("PRAGMA synchronous = FULL");
    if (access == SQLITE_OPEN_READWRITE)
        addIndexes(conn1);
    return true;
}

QByteArray FileEngine::textOf(const CatalogueQueries::Statement& statement) const
{
    return QByteArray(statement.embedded);
}

bool FileEngine::query(const QByteArray& sql, const DbParams& params, QueryResult* result,
                       QString* error)
{
    SqliteStatement query = prepareBound(conn1, sql, params, error);
    if (query.isValid() && !query.isReadOnly())
        *error = QStringLiteral("not a query: it would change the catalogue");
    if (!error->isEmpty())
        return false;

    const int columnCount = query.columnCount();
    QStringList columns;
    for (int c = 0; c < columnCount; ++c)
        columns << query.columnName(c);

    CellTable cells(columnCount);
    std::vector<unsigned> kindsSeen(size_t(columnCount), 0);
    // Each distinct text is converted once. Sorted results repeat a text row
    // after row (class, model, grade), so each column first tries the text of
    // the row above.
    QHash<QByteArray, quint32> textIds;
    std::vector<QByteArray> textBytes; // by text number
    const auto textCell = [&](QByteArrayView bytes, bool digits) {
        // A key that borrows the bytes: looked up without a copy.
        auto found = textIds.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        if (found == textIds.constEnd()) {
            textBytes.push_back(bytes.toByteArray());
            found =
                textIds.insert(textBytes.back(), cells.addText(digits ? QString::fromLatin1(bytes)
                                                                      : fromStoredUtf8(bytes)));
        }
        return found.value();
    };
    std::vector<qint64> lastText(size_t(columnCount), -1);
    SqliteStatement::Step step;
    while ((step = query.step()) == SqliteStatement::Step::Row) {
        CellTable::Cell* row = columnCount > 0 ? cells.appendRowCells() : nullptr;
        for (int c = 0; c < columnCount; ++c) {
            const SqliteStatement::Value value = query.columnValue(c);
            CellTable::Cell cell;
            switch (value.type) {
            case SQLITE_INTEGER:
                // Beyond the cell's 48 bits a number is kept as its digits, which every
                // read turns back into the same number.
                cell =
                    CellTable::Cell::fitsInteger(value.integer)
                        ? CellTable::Cell::integer(value.integer)
                        : CellTable::Cell::text(textCell(QByteArray::number(value.integer), true));
                break;
            case SQLITE_FLOAT:
                cell = CellTable::Cell::real(value.real);
                break;
            case SQLITE_TEXT: {
                qint64& last = lastText[size_t(c)];
                const QByteArray* previous = last < 0 ? nullptr : &textBytes[size_t(last)];
                if (!previous || previous->size() != value.utf8.size() ||
                    std::memcmp(previous->constData(), value.utf8.data(),
                                size_t(value.utf8.size())) != 0)
                    last = textCell(value.utf8, false);
                cell = CellTable::Cell::text(quint32(last));
                break;
            }
            default: // NULL, and blobs, which no field of the catalogue holds
                break;
            }
            kindsSeen[size_t(c)] |= 1u << int(cell.kind());
            row[c] = cell;
        }
        if (columnCount == 0)
            cells.appendEmpty(); // counts the row
    }
    if (step != SqliteStatement::Step::Done) {
        *error = conn1.errorMessage();
        return false;
    }

    result->columns = std::move(columns);
    result->cells = std::move(cells);
    result->kindsSeen = std::move(kindsSeen);
    return true;
}

bool FileEngine::execute(const QByteArray& sql, const DbParams& params, Changes expected,
                         bool /*repeatable*/, QString* error)
{
    SqliteStatement prepared = prepareBound(conn1, sql, params, error);
    if (prepared.isValid() && prepared.step() != SqliteStatement::Step::Done)
        *error = conn1.errorMessage();
    else if (prepared.isValid() && expected == Changes::AtLeastOneRow &&
             sqlite3_changes(conn1.handle()) == 0)
        *error = QStringLiteral("it changed no row");
    return error->isEmpty();
}

bool FileEngine::change(ChangeStep step, QString* error)
{
    switch (step) {
    case ChangeStep::Begin:
        // The write lock is taken now, so that what is read next stays as read.
        return execute("begin immediate", {}, Changes::Any, false, error);
    case ChangeStep::Commit:
        return execute("commit", {}, Changes::Any, false, error);
    case ChangeStep::Rollback:
        return sqlite3_get_autocommit(conn1.handle()) ||
               execute("rollback", {}, Changes::Any, false, error);
    }
    return false;
}
