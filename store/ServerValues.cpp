#include "ServerValues.h"

#include "SqliteStatement.h"

#include <QHash>

#include <charconv>
#include <libpq-fe.h>

namespace {

enum class ServerColumn
{
    Text,
    Integer,
    Real
};

ServerColumn serverColumnKind(Oid type)
{
    switch (type) {
    case 20: // int8
    case 21: // int2
    case 23: // int4
        return ServerColumn::Integer;
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
        return ServerColumn::Real;
    default:
        return ServerColumn::Text;
    }
}

} // namespace

bool serverValues(const DbParams& params, std::vector<QByteArray>* values,
                  std::vector<bool>* isNull, QString* error)
{
    for (std::size_t i = 0; i < params.size(); ++i) {
        QString text;
        double real = 0;
        qint64 integer = 0;
        if (!params[i].resolve(&text, &real, &integer)) {
            *error = QStringLiteral("value %1 is no number: \"%2\"").arg(i + 1).arg(text);
            return false;
        }
        switch (params[i].kind()) {
        case DbParam::Kind::Text:
            values->push_back(text.toUtf8());
            break;
        case DbParam::Kind::Real: {
            // The shortest text that reads back as the same double.
            char buffer[32];
            const auto written = std::to_chars(buffer, buffer + sizeof buffer, real);
            values->push_back(QByteArray(buffer, written.ptr - buffer));
            break;
        }
        case DbParam::Kind::Integer:
            values->push_back(QByteArray::number(integer));
            break;
        }
        isNull->push_back(false);
    }
    return true;
}

QueryResult readServerResult(const pg_result* r)
{
    const int columnCount = PQnfields(r);
    const int rowCount = PQntuples(r);
    QStringList columns;
    std::vector<ServerColumn> kinds;
    for (int c = 0; c < columnCount; ++c) {
        columns << QString::fromUtf8(PQfname(r, c));
        kinds.push_back(serverColumnKind(PQftype(r, c)));
    }
    CellTable cells(columnCount);
    std::vector<unsigned> kindsSeen(size_t(columnCount), 0);
    // As for the file: each distinct text converted once, the row above tried first.
    QHash<QByteArray, quint32> textIds;
    std::vector<QByteArray> lastText(static_cast<size_t>(columnCount));
    std::vector<quint32> lastId(size_t(columnCount), 0);
    for (int row = 0; row < rowCount; ++row) {
        CellTable::Cell* cellRow = columnCount > 0 ? cells.appendRowCells() : nullptr;
        for (int c = 0; c < columnCount; ++c) {
            CellTable::Cell cell;
            if (!PQgetisnull(r, row, c)) {
                const char* value = PQgetvalue(r, row, c);
                const int length = PQgetlength(r, row, c);
                switch (kinds[size_t(c)]) {
                case ServerColumn::Integer: {
                    qint64 integer = 0;
                    std::from_chars(value, value + length, integer);
                    cell = CellTable::Cell::fitsInteger(integer)
                               ? CellTable::Cell::integer(integer)
                               : CellTable::Cell::text(cells.textId(QString::number(integer)));
                    break;
                }
                case ServerColumn::Real: {
                    double real = 0;
                    std::from_chars(value, value + length, real);
                    cell = CellTable::Cell::real(real);
                    break;
                }
                case ServerColumn::Text: {
                    QByteArray& last = lastText[size_t(c)];
                    const QByteArrayView bytes(value, length);
                    if (last.isNull() || QByteArrayView(last) != bytes) {
                        auto found = textIds.constFind(QByteArray::fromRawData(value, length));
                        if (found == textIds.constEnd())
                            found = textIds.insert(bytes.toByteArray(),
                                                   cells.addText(fromStoredUtf8(bytes)));
                        last = bytes.toByteArray();
                        lastId[size_t(c)] = found.value();
                    }
                    cell = CellTable::Cell::text(lastId[size_t(c)]);
                    break;
                }
                }
            }
            kindsSeen[size_t(c)] |= 1u << int(cell.kind());
            cellRow[c] = cell;
        }
        if (columnCount == 0)
            cells.appendEmpty();
    }
    return {std::move(columns), std::move(cells), std::move(kindsSeen)};
}
