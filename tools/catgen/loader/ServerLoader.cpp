#include "ServerLoader.h"

#include "ServerSchema.h"
#include "SqliteStatement.h"

#include <QCryptographicHash>

#include <charconv>
#include <cmath>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace {

struct PgResultClear
{
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultClear>;

// The server's ids of the types our fields have; fixed in its system catalogue.
constexpr Oid kInt2Type = 21;
constexpr Oid kInt4Type = 23;
constexpr Oid kInt8Type = 20;
constexpr Oid kFloat4Type = 700;
constexpr Oid kFloat8Type = 701;

// COPY data goes to the server in pieces of about this size.
constexpr qsizetype kCopyChunk = 256 * 1024;
// A row quoted in a message is cut after this many characters.
constexpr qsizetype kQuotedRowLength = 300;

enum class Kind
{
    Integer,
    Real,
    Text,
};

Kind kindOf(Oid type)
{
    switch (type) {
    case kInt2Type:
    case kInt4Type:
    case kInt8Type:
        return Kind::Integer;
    case kFloat4Type:
    case kFloat8Type:
        return Kind::Real;
    default:
        return Kind::Text;
    }
}

struct Value
{
    enum Type
    {
        Null,
        Integer,
        Real,
        Text,
    };
    Type type = Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView text;
};

// The server's own words, with its detail ("Key (productid)=(1) already exists.").
QString serverMessage(PGconn* connection, const PGresult* result = nullptr)
{
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!primary)
        return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    QString message = QString::fromUtf8(primary);
    if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
        message += QStringLiteral(" (%1)").arg(QString::fromUtf8(detail));
    return message;
}

// Runs a command; what names it in the error (default: the statement's first words).
bool exec(PGconn* connection, const QByteArray& sql, QString* error, const char* what = nullptr)
{
    PgResult result(PQexec(connection, sql.constData()));
    if (PQresultStatus(result.get()) == PGRES_COMMAND_OK)
        return true;
    const QString context =
        what ? QString::fromUtf8(what) : QString::fromUtf8(sql.left(60)).simplified();
    *error = QStringLiteral("%1: %2").arg(context, serverMessage(connection, result.get()));
    return false;
}

// Reads what is left of a query's results, so that the connection takes the next command.
void drainResults(PGconn* connection)
{
    while (PGresult* result = PQgetResult(connection))
        PQclear(result);
}

// A value as the comparison renders it: the same text whichever side it was read from, and no
// two values alike. Reals in the shortest text that reads back to the same bits ("-0", "inf").
void appendCanonical(QByteArray& out, const Value& value)
{
    switch (value.type) {
    case Value::Null:
        out += "NULL";
        return;
    case Value::Integer:
        out += QByteArray::number(value.integer);
        return;
    case Value::Real: {
        char digits[64];
        const auto written = std::to_chars(digits, digits + sizeof digits, value.real);
        out.append(digits, written.ptr - digits);
        return;
    }
    case Value::Text:
        out += '"';
        for (const char c : value.text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c == '\r') {
                out += "\\r";
            } else if (byte < 0x20 || byte == 0x7f) {
                out += "\\x";
                out += QByteArray::number(byte, 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
        out += '"';
        return;
    }
}

QByteArray canonicalRow(const std::vector<Value>& row, std::size_t count)
{
    QByteArray out = "(";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += ", ";
        appendCanonical(out, row[i]);
    }
    out += ')';
    return out;
}

QString quotedRow(const QByteArray& canonical)
{
    const QString row = QString::fromUtf8(canonical);
    return row.size() > kQuotedRowLength ? row.left(kQuotedRowLength) + QStringLiteral("…") : row;
}

// A field of a COPY row in text format.
void appendCopyField(QByteArray& out, const Value& value)
{
    switch (value.type) {
    case Value::Null:
        out += "\\N";
        return;
    case Value::Integer:
        out += QByteArray::number(value.integer);
        return;
    case Value::Real:
        if (std::isnan(value.real))
            out += "NaN";
        else if (std::isinf(value.real))
            out += value.real > 0 ? "Infinity" : "-Infinity";
        else
            appendCanonical(out, value); // the shortest text that reads back to the same bits
        return;
    case Value::Text:
        for (const char c : value.text) {
            switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
            }
        }
        return;
    }
}

// A file's value as it is, for naming a row in a message.
Value rawFileValue(const SqliteStatement::Value& value)
{
    switch (value.type) {
    case SQLITE_INTEGER:
        return {Value::Integer, value.integer, 0, {}};
    case SQLITE_FLOAT:
        return {Value::Real, 0, value.real, {}};
    case SQLITE_TEXT:
        return {Value::Text, 0, 0, value.utf8};
    case SQLITE_BLOB:
        return {Value::Text, 0, 0, "<blob>"};
    default:
        return {};
    }
}

QString describeFileValue(const SqliteStatement::Value& value)
{
    QByteArray text;
    appendCanonical(text, rawFileValue(value));
    switch (value.type) {
    case SQLITE_TEXT:
        return QStringLiteral("the text %1").arg(quotedRow(text));
    case SQLITE_BLOB:
        return QStringLiteral("a blob");
    default:
        return QStringLiteral("the number %1").arg(QString::fromUtf8(text));
    }
}

// A file's value as a field of the given kind holds it. Whole numbers beyond 2^53 have no
// exact double, and nothing is converted between texts and numbers: such a value is refused.
std::optional<Value> fileValue(const SqliteStatement::Value& value, Kind kind, QString* error)
{
    if (value.type == SQLITE_NULL)
        return Value{};
    switch (kind) {
    case Kind::Integer:
        if (value.type == SQLITE_INTEGER)
            return Value{Value::Integer, value.integer, 0, {}};
        *error = QStringLiteral("%1 where a whole number belongs").arg(describeFileValue(value));
        return std::nullopt;
    case Kind::Real:
        if (value.type == SQLITE_FLOAT)
            return Value{Value::Real, 0, value.real, {}};
        if (value.type == SQLITE_INTEGER) {
            constexpr qint64 kExactLimit = qint64(1) << 53;
            if (value.integer >= -kExactLimit && value.integer <= kExactLimit)
                return Value{Value::Real, 0, static_cast<double>(value.integer), {}};
            *error =
                QStringLiteral("%1, which no double holds exactly").arg(describeFileValue(value));
            return std::nullopt;
        }
        *error = QStringLiteral("%1 where a number belongs").arg(describeFileValue(value));
        return std::nullopt;
    case Kind::Text:
        if (value.type == SQLITE_TEXT)
            return Value{Value::Text, 0, 0, value.utf8};
        *error = QStringLiteral("%1 where a text belongs").arg(describeFileValue(value));
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Value> serverValue(const PGresult* result, int row, int column, Kind kind)
{
    if (PQgetisnull(result, row, column))
        return Value{};
    const char* text = PQgetvalue(result, row, column);
    const char* end = text + PQgetlength(result, row, column);
    Value value;
    switch (kind) {
    case Kind::Integer: {
        value.type = Value::Integer;
        const auto read = std::from_chars(text, end, value.integer);
        if (read.ec != std::errc() || read.ptr != end)
            return std::nullopt;
        return value;
    }
    case Kind::Real: {
        // With extra_float_digits above 0 the server writes the shortest exact text, and
        // "Infinity", "-Infinity", "NaN", all of which from_chars reads.
        value.type = Value::Real;
        const auto read = std::from_chars(text, end, value.real);
        if (read.ec != std::errc() || read.ptr != end)
            return std::nullopt;
        return value;
    }
    case Kind::Text:
        value.type = Value::Text;
        value.text = QByteArrayView(text, end - text);
        return value;
    }
    return std::nullopt;
}

QList<QByteArray> columnList(const char* columns)
{
    QList<QByteArray> names = QByteArray(columns).split(',');
    for (QByteArray& name : names)
        name = name.trimmed();
    return names;
}

// What is read, copied and compared of one table. The file's select ends with the file's key,
// which names a row in messages; where the server's key is no field of the file (sizes), the
// file's key is copied into it and compared as a field.
struct TableLayout
{
    explicit TableLayout(const ServerTable& t)
        : table(t), name(t.name), fieldCount(columnList(t.fields).size()),
          keyCount(columnList(t.fileKey).size()),
          copiesKey(QByteArrayView(t.key) != QByteArrayView(t.fileKey))
    {
        serverColumns = t.fields;
        if (copiesKey)
            serverColumns += QByteArray(", ") + t.key;
        columns = columnList(serverColumns.constData());
        fileSelect = QByteArray("select ") + t.fields + ", " + t.fileKey + " from " + t.name +
                     " order by " + t.fileKey;
        serverSelect =
            "select " + serverColumns + " from " + t.name + " order by " + QByteArray(t.key);
    }

    // The columns copied and compared: the fields, and the key where it is copied.
    std::size_t columnCount() const { return std::size_t(fieldCount + (copiesKey ? keyCount : 0)); }

    QString rowName(const SqliteStatement& file) const
    {
        std::vector<Value> key;
        for (qsizetype i = 0; i < keyCount; ++i)
            key.push_back(rawFileValue(file.columnValue(int(fieldCount + i))));
        return QStringLiteral("%1 row %2 = %3")
            .arg(QString::fromUtf8(name), QString::fromUtf8(table.fileKey),
                 quotedRow(canonicalRow(key, key.size())));
    }

    const ServerTable& table;
    QByteArray name;
    qsizetype fieldCount;
    qsizetype keyCount;
    bool copiesKey;
    QByteArray serverColumns;
    QList<QByteArray> columns; // serverColumns one by one
    QByteArray fileSelect;
    QByteArray serverSelect;
};

// Reads one file row as the server's fields hold it; false with a reason when a value does not
// fit its field.
bool readFileRow(const TableLayout& layout, const SqliteStatement& file,
                 const std::vector<Kind>& kinds, std::vector<Value>& row, QString* error)
{
    row.clear();
    for (std::size_t i = 0; i < layout.columnCount(); ++i) {
        QString fieldError;
        const std::optional<Value> value =
            fileValue(file.columnValue(int(i)), kinds[i], &fieldError);
        if (!value) {
            *error = QStringLiteral("%1: %2 holds %3")
                         .arg(layout.rowName(file), QString::fromUtf8(layout.columns[qsizetype(i)]),
                              fieldError);
            return false;
        }
        row.push_back(*value);
    }
    return true;
}

// The catalogue file, read in one transaction so that the copy and the comparison see the
// same rows, and which of the server's tables it has.
struct CatalogueFile
{
    SqliteConnection db;
    std::vector<bool> has; // by kServerCopiedTables
};

bool openCatalogueFile(const QString& path, CatalogueFile& file, QString* error)
{
    if (!file.db.open(path, SQLITE_OPEN_READONLY) || !file.db.exec("BEGIN")) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, file.db.errorMessage());
        return false;
    }
    SqliteStatement lookUp(file.db, "select count(*) from sqlite_master "
                                    "where type = 'table' and name = ? collate nocase");
    for (const ServerTable& table : kServerCopiedTables) {
        if (!lookUp.isValid() || !lookUp.bindText(1, QByteArrayView(table.name)) ||
            lookUp.step() != SqliteStatement::Step::Row) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.db.errorMessage());
            return false;
        }
        const bool has = lookUp.columnInteger(0) > 0;
        lookUp.reset();
        if (!has && !table.fileMayLack) {
            *error = QStringLiteral("%1 is no catalogue: it has no table %2")
                         .arg(path, QString::fromUtf8(table.name));
            return false;
        }
        file.has.push_back(has);
    }
    return true;
}

// The largest id the file's AUTOINCREMENT has handed out for table, also to rows deleted since
// (sqlite_sequence): 0 where the file keeps none.
bool fileSequenceMark(const CatalogueFile& file, const char* table, qint64* mark, QString* error)
{
    *mark = 0;
    SqliteStatement kept(file.db, "select count(*) from sqlite_master "
                                  "where type = 'table' and name = 'sqlite_sequence'");
    if (!kept.isValid() || kept.step() != SqliteStatement::Step::Row) {
        *error =
            QStringLiteral("cannot read the file's sqlite_master: %1").arg(file.db.errorMessage());
        return false;
    }
    if (kept.columnInteger(0) == 0)
        return true;
    SqliteStatement seq(file.db,
                        "select max(seq) from sqlite_sequence where name = ? collate nocase");
    if (!seq.isValid() || !seq.bindText(1, QByteArrayView(table)) ||
        seq.step() != SqliteStatement::Step::Row) {
        *error = QStringLiteral("cannot read the file's sqlite_sequence: %1")
                     .arg(file.db.errorMessage());
        return false;
    }
    *mark = seq.columnInteger(0);
    return true;
}

bool prepareFileSelect(const CatalogueFile& file, const TableLayout& layout,
                       SqliteStatement& select, QString* error)
{
    select = SqliteStatement(file.db, layout.fileSelect);
    if (select.isValid())
        return true;
    *error = QStringLiteral("cannot read the file's %1: %2")
                 .arg(QString::fromUtf8(layout.name), file.db.errorMessage());
    return false;
}

std::vector<Kind> kindsOf(const PGresult* result)
{
    std::vector<Kind> kinds;
    for (int i = 0; i < PQnfields(result); ++i)
        kinds.push_back(kindOf(PQftype(result, i)));
    return kinds;
}

bool copyTable(const CatalogueFile& file, PGconn* connection, const TableLayout& layout,
               QString* error)
{
    PgResult shape(PQexec(connection, QByteArray(layout.serverSelect + " limit 0").constData()));
    if (PQresultStatus(shape.get()) != PGRES_TUPLES_OK) {
        *error = QStringLiteral("cannot read the server's %1: %2")
                     .arg(QString::fromUtf8(layout.name), serverMessage(connection, shape.get()));
        return false;
    }
    const std::vector<Kind> kinds = kindsOf(shape.get());
    SqliteStatement select;
    if (!prepareFileSelect(file, layout, select, error))
        return false;

    const QByteArray copy = "COPY " + layout.name + " (" + layout.serverColumns + ") FROM STDIN";
    PgResult started(PQexec(connection, copy.constData()));
    if (PQresultStatus(started.get()) != PGRES_COPY_IN) {
        *error = QStringLiteral("%1: %2").arg(QString::fromUtf8(copy),
                                              serverMessage(connection, started.get()));
        return false;
    }
    // From here the server waits for rows: every way out ends the copy.
    QString failure;
    QByteArray chunk;
    std::vector<Value> row;
    const auto flush = [&] {
        if (PQputCopyData(connection, chunk.constData(), int(chunk.size())) != 1) {
            failure = QStringLiteral("sending %1: %2")
                          .arg(QString::fromUtf8(layout.name), serverMessage(connection));
            return false;
        }
        chunk.clear();
        return true;
    };
    for (;;) {
        const SqliteStatement::Step step = select.step();
        if (step == SqliteStatement::Step::Done)
            break;
        if (step == SqliteStatement::Step::Error) {
            failure = QStringLiteral("cannot read the file's %1: %2")
                          .arg(QString::fromUtf8(layout.name), file.db.errorMessage());
            break;
        }
        if (!readFileRow(layout, select, kinds, row, &failure))
            break;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (row[i].type == Value::Text && row[i].text.contains('\0')) {
                failure = QStringLiteral("%1: a text holds a NUL character, which the server's "
                                         "texts cannot hold")
                              .arg(layout.rowName(select));
                break;
            }
            if (i > 0)
                chunk += '\t';
            appendCopyField(chunk, row[i]);
        }
        if (!failure.isEmpty())
            break;
        chunk += '\n';
        if (chunk.size() >= kCopyChunk && !flush())
            break;
    }
    if (failure.isEmpty() && !chunk.isEmpty())
        flush();
    const QByteArray abandon = failure.toUtf8();
    if (PQputCopyEnd(connection, failure.isEmpty() ? nullptr : abandon.constData()) != 1 &&
        failure.isEmpty())
        failure = QStringLiteral("ending the copy of %1: %2")
                      .arg(QString::fromUtf8(layout.name), serverMessage(connection));
    PgResult ended(PQgetResult(connection));
    if (failure.isEmpty() && PQresultStatus(ended.get()) != PGRES_COMMAND_OK)
        failure = QStringLiteral("copying %1: %2")
                      .arg(QString::fromUtf8(layout.name), serverMessage(connection, ended.get()));
    ended.reset();
    drainResults(connection);
    *error = failure;
    return failure.isEmpty();
}

// Compares one table row by row, the file's and the server's read side by side in key order;
// the server sends its rows one at a time, so a large table is never held whole.
bool compareTable(const CatalogueFile& file, bool fileHasTable, PGconn* connection,
                  const TableLayout& layout, TableComparison& out, QString* error)
{
    out = {};
    out.table = QString::fromUtf8(layout.name);
    if (!PQsendQuery(connection, layout.serverSelect.constData()) ||
        !PQsetSingleRowMode(connection)) {
        *error = QStringLiteral("cannot read the server's %1: %2")
                     .arg(out.table, serverMessage(connection));
        drainResults(connection);
        return false;
    }
    PgResult server(PQgetResult(connection));
    const auto serverFailed = [&] {
        *error = QStringLiteral("cannot read the server's %1: %2")
                     .arg(out.table, serverMessage(connection, server.get()));
        server.reset();
        drainResults(connection);
        return false;
    };
    const ExecStatusType firstStatus = PQresultStatus(server.get());
    if (firstStatus != PGRES_SINGLE_TUPLE && firstStatus != PGRES_TUPLES_OK)
        return serverFailed();
    const std::vector<Kind> kinds = kindsOf(server.get());
    if (kinds.size() != layout.columnCount())
        return serverFailed();

    SqliteStatement select;
    if (fileHasTable && !prepareFileSelect(file, layout, select, error)) {
        server.reset();
        drainResults(connection);
        return false;
    }

    QCryptographicHash fileHash(QCryptographicHash::Sha256);
    QCryptographicHash serverHash(QCryptographicHash::Sha256);
    bool fileDone = !fileHasTable;
    bool serverDone = false;
    std::vector<Value> row;
    while (!fileDone || !serverDone) {
        std::optional<QByteArray> fileRow;
        std::optional<QByteArray> serverRow;
        if (!fileDone) {
            const SqliteStatement::Step step = select.step();
            if (step == SqliteStatement::Step::Error) {
                *error = QStringLiteral("cannot read the file's %1: %2")
                             .arg(out.table, file.db.errorMessage());
                server.reset();
                drainResults(connection);
                return false;
            }
            fileDone = step == SqliteStatement::Step::Done;
            if (!fileDone) {
                if (!readFileRow(layout, select, kinds, row, error)) {
                    server.reset();
                    drainResults(connection);
                    return false;
                }
                fileRow = canonicalRow(row, row.size()) + '\n';
                fileHash.addData(*fileRow);
                ++out.fileRows;
            }
        }
        if (!serverDone) {
            const ExecStatusType status = PQresultStatus(server.get());
            if (status == PGRES_TUPLES_OK) {
                serverDone = true;
            } else if (status == PGRES_SINGLE_TUPLE) {
                row.clear();
                for (int i = 0; i < int(kinds.size()); ++i) {
                    const std::optional<Value> value = serverValue(server.get(), 0, i, kinds[i]);
                    if (!value) {
                        *error =
                            QStringLiteral("the server's %1 gave \"%2\" for %3")
                                .arg(out.table, QString::fromUtf8(PQgetvalue(server.get(), 0, i)),
                                     QString::fromUtf8(PQfname(server.get(), i)));
                        server.reset();
                        drainResults(connection);
                        return false;
                    }
                    row.push_back(*value);
                }
                serverRow = canonicalRow(row, row.size()) + '\n';
                serverHash.addData(*serverRow);
                ++out.serverRows;
                server.reset(PQgetResult(connection));
            } else {
                return serverFailed();
            }
        }
        if (out.firstDifference.isEmpty() && fileRow != serverRow) {
            const auto side = [](const std::optional<QByteArray>& r) {
                return r ? quotedRow(r->chopped(1)) : QStringLiteral("no more rows");
            };
            out.firstDifference = QStringLiteral("row %1: the file has %2, the server has %3")
                                      .arg(qMax(out.fileRows, out.serverRows))
                                      .arg(side(fileRow), side(serverRow));
        }
    }
    server.reset();
    drainResults(connection);
    out.fileChecksum = fileHash.result().toHex();
    out.serverChecksum = serverHash.result().toHex();
    return true;
}

bool compareTables(const CatalogueFile& file, PGconn* connection, ServerLoadReport& report)
{
    // One snapshot of the server for every table; the shortest exact text for its reals.
    if (!exec(connection, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", &report.error) ||
        !exec(connection, "SET LOCAL extra_float_digits = 3", &report.error)) {
        drainResults(connection);
        PQclear(PQexec(connection, "ROLLBACK"));
        return false;
    }
    bool compared = true;
    std::size_t index = 0;
    for (const ServerTable& table : kServerCopiedTables) {
        TableComparison comparison;
        compared = compareTable(file, file.has[index++], connection, TableLayout(table), comparison,
                                &report.error);
        if (!compared)
            break;
        report.tables.append(comparison);
    }
    PQclear(PQexec(connection, compared ? "COMMIT" : "ROLLBACK"));
    if (!compared)
        return false;
    QStringList differing;
    for (const TableComparison& table : report.tables) {
        if (!table.same())
            differing << table.table;
    }
    if (!differing.isEmpty())
        report.error = QStringLiteral("the server's catalogue differs from the file in %1")
                           .arg(differing.join(QStringLiteral(", ")));
    return differing.isEmpty();
}

bool useUtf8(PGconn* connection, QString* error)
{
    if (PQstatus(connection) != CONNECTION_OK) {
        *error = QStringLiteral("not connected: %1").arg(serverMessage(connection));
        return false;
    }
    if (PQsetClientEncoding(connection, "UTF8") == 0)
        return true;
    *error = QStringLiteral("cannot send UTF-8: %1").arg(serverMessage(connection));
    return false;
}

QByteArray tableNames()
{
    QByteArrayList names;
    for (const ServerTable& table : kServerCopiedTables)
        names << table.name;
    return names.join(", ");
}

} // namespace

PgConnection connectToServer(const QString& conninfo, QString* error)
{
    const QByteArray info = conninfo.toUtf8();
    // The conninfo comes after the default wait, so that its own connect_timeout wins.
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    if (qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT")) {
        keywords.push_back("connect_timeout");
        values.push_back("10");
    }
    keywords.push_back("dbname");
    values.push_back(info.constData());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PgConnection connection(PQconnectdbParams(keywords.data(), values.data(), 1));
    if (PQstatus(connection.get()) == CONNECTION_OK)
        return connection;
    *error = connection ? serverMessage(connection.get()) : QStringLiteral("out of memory");
    return nullptr;
}

bool TableComparison::same() const
{
    return fileRows == serverRows && fileChecksum == serverChecksum;
}

QString TableComparison::describe() const
{
    if (same())
        return QStringLiteral("%1: rows %2, checksum %3, same")
            .arg(table)
            .arg(fileRows)
            .arg(QString::fromLatin1(fileChecksum));
    QString text = QStringLiteral("%1: DIFFERENT: rows %2 in the file, %3 on the server; "
                                  "checksum %4 in the file, %5 on the server")
                       .arg(table)
                       .arg(fileRows)
                       .arg(serverRows)
                       .arg(QString::fromLatin1(fileChecksum), QString::fromLatin1(serverChecksum));
    if (!firstDifference.isEmpty())
        text += QStringLiteral("; first difference at ") + firstDifference;
    return text;
}

bool createServerSchema(PGconn* connection, QString* error)
{
    // One implicit transaction: all or nothing, and without a notice for every table that is
    // there already.
    const QByteArray sql = QByteArray("SET LOCAL client_min_messages = warning;") + kServerTables +
                           kServerIndexes + kServerTriggers;
    return useUtf8(connection, error) &&
           exec(connection, sql, error, "creating the tables and indexes");
}

bool createTrigramIndexes(PGconn* connection, QString* error)
{
    const QByteArray sql =
        QByteArray("SET LOCAL client_min_messages = warning;") + kServerTrigramIndexes;
    return exec(connection, sql, error, "creating the trigram indexes of the order history");
}

bool copyCatalogueToServer(const QString& sqlitePath, PGconn* connection, ServerLoadReport& report)
{
    report = {};
    CatalogueFile file;
    if (!useUtf8(connection, &report.error) || !openCatalogueFile(sqlitePath, file, &report.error))
        return false;

    if (!exec(connection, "BEGIN", &report.error))
        return false;
    const auto rollBack = [&] {
        drainResults(connection);
        PQclear(PQexec(connection, "ROLLBACK"));
        return false;
    };
    // Nobody writes while the copy runs; readers still read.
    if (!exec(connection, "LOCK TABLE " + tableNames() + " IN EXCLUSIVE MODE", &report.error))
        return rollBack();
    QStringList holding;
    for (const ServerTable& table : kServerCopiedTables) {
        const QByteArray sql = QByteArray("select exists (select 1 from ") + table.name + ")";
        PgResult result(PQexec(connection, sql.constData()));
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            report.error = QStringLiteral("%1: %2").arg(QString::fromUtf8(sql),
                                                        serverMessage(connection, result.get()));
            return rollBack();
        }
        if (PQgetvalue(result.get(), 0, 0)[0] == 't')
            holding << QString::fromUtf8(table.name);
    }
    if (!holding.isEmpty()) {
        report.error = QStringLiteral("refused: the server's %1 already hold%2 rows; nothing "
                                      "was copied")
                           .arg(holding.join(QStringLiteral(", ")),
                                holding.size() == 1 ? QStringLiteral("s") : QString());
        return rollBack();
    }

    std::size_t index = 0;
    for (const ServerTable& table : kServerCopiedTables) {
        if (file.has[index++] && !copyTable(file, connection, TableLayout(table), &report.error))
            return rollBack();
    }
    for (const ServerTable& table : kServerCopiedTables) {
        if (!table.identity)
            continue;
        // The next id the server hands out follows the largest copied one, or the largest the
        // file ever handed out where that is larger: the numbers of deleted orders are not
        // issued again. A table without either keeps its sequence; so does one whose ids are
        // all below the sequence's start. pg_get_serial_sequence takes the column's name as
        // stored: folded to lower case.
        qint64 mark = 0;
        if (!fileSequenceMark(file, table.name, &mark, &report.error))
            return rollBack();
        const QByteArray largest = QByteArray("greatest(max(") + table.key + "), $3::bigint)";
        const QByteArray sql = "select setval(pg_get_serial_sequence($1, $2), " + largest +
                               ") from " + table.name + " having " + largest + " >= 1";
        const QByteArray column = QByteArray(table.key).toLower();
        const QByteArray markText = QByteArray::number(mark);
        const char* params[] = {table.name, column.constData(), markText.constData()};
        PgResult result(
            PQexecParams(connection, sql.constData(), 3, nullptr, params, nullptr, nullptr, 0));
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            report.error =
                QStringLiteral("moving the sequence of %1: %2")
                    .arg(QString::fromUtf8(table.name), serverMessage(connection, result.get()));
            return rollBack();
        }
    }
    if (!exec(connection, "ANALYZE " + tableNames(), &report.error) ||
        !exec(connection, "COMMIT", &report.error))
        return rollBack();
    return compareTables(file, connection, report);
}

bool compareCatalogueWithServer(const QString& sqlitePath, PGconn* connection,
                                ServerLoadReport& report)
{
    report = {};
    CatalogueFile file;
    return useUtf8(connection, &report.error) &&
           openCatalogueFile(sqlitePath, file, &report.error) &&
           compareTables(file, connection, report);
}
