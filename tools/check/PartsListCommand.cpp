#include "PartsListCommand.h"

#include "CatalogueDb.h"
#include "CsvOutput.h"
#include "Numbers.h"
#include "XlsxExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

QString priceText(double price)
{
    return QString::number(price, 'f', 2);
}

// The board's sums, as lines for standard error and for the workbook's top.
QStringList totalLines(const BoardTotals& t, int otherParts, int boards)
{
    QStringList lines;
    lines << QStringLiteral("positions %1: %2 chosen, %3 without a passing part, %4 unreadable; "
                            "%5 other parts set aside")
                 .arg(t.positions)
                 .arg(t.chosen)
                 .arg(t.failed)
                 .arg(t.unreadable)
                 .arg(otherParts);
    if (t.notFitted > 0)
        lines.back() += QStringLiteral("; %1 not to be placed, not counted").arg(t.notFitted);
    lines << QStringLiteral("board FIT %1, MTBF %2 h")
                 .arg(fitFigure(t.fit), std::isfinite(t.mtbfHours)
                                            ? QString::number(t.mtbfHours, 'g', 6)
                                            : QStringLiteral("-"));
    QString price = QStringLiteral("price per board %1, for %2 board(s) %3")
                        .arg(priceText(t.boardPrice))
                        .arg(boards)
                        .arg(priceText(t.boardPrice * boards));
    if (t.missingPrices > 0)
        price +=
            QStringLiteral(" (%1 chosen parts without a price, not counted)").arg(t.missingPrices);
    lines << price;
    return lines;
}

bool writeXlsx(const std::vector<PositionChoice>& positions, const QStringList& totals,
               const QString& path)
{
    XlsxSheetContent sheet;
    sheet.name = QStringLiteral("清单校核");
    for (const QString& line : totals)
        sheet.lead.push_back({XlsxCell{line, std::nullopt, {}}});
    sheet.titles = positionRecordHeader();
    qsizetype continued = 0;
    for (const PositionChoice& p : positions) {
        const QStringList fields = positionRecord(p);
        XlsxRow row;
        for (const QString& field : fields)
            row << XlsxCell{field, std::nullopt, {}};
        for (const int column : kPositionNumberColumns) {
            if (!fields[column].isEmpty())
                row[column] = XlsxCell::value(parseReal(fields[column]));
        }
        // References longer than a cell holds go on in further cells after the last column.
        const QStringList pieces = cellPieces(fields[0], kXlsxMaxTextLength);
        row[0].text = pieces[0];
        for (qsizetype i = 1; i < pieces.size(); ++i)
            row << XlsxCell{pieces[i], std::nullopt, {}};
        continued = std::max(continued, pieces.size() - 1);
        sheet.rows.push_back(row);
    }
    for (qsizetype i = 0; i < continued; ++i)
        sheet.titles << QStringLiteral("reference_continued");
    QList<int> widths{90, 50, 110, 60, 50, 40, 80, 60, 60, 70, 60, 70, 70, 260, 60, 140};
    while (widths.size() < sheet.titles.size())
        widths << 90;
    QString error;
    if (saveXlsxSheet(sheet, path, widths, &error))
        return true;
    std::fprintf(stderr, "corvatin-check: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(error));
    return false;
}

} // namespace

int runPartsListCommand(const PartsListCommand& command)
{
    PartsList list;
    QString error;
    if (!readPartsList(command.listPath, &list, &error)) {
        std::fprintf(stderr, "corvatin-check: %s: %s\n", qPrintable(command.listPath),
                     qPrintable(error));
        return 2;
    }
    CatalogueDb db;
    std::lock_guard hold(db);
    if (!command.server.isEmpty()) {
        // The connection string may hold a password: only where it came from is printed.
        if (!db.OpenServer(command.server)) {
            std::fprintf(stderr,
                         "corvatin-check: cannot open the team's catalogue on the server of %s\n",
                         qPrintable(command.serverOrigin));
            return 1;
        }
    } else if (!db.OpenCatalogue(command.catalogueFile, QString())) {
        std::fprintf(stderr, "corvatin-check: cannot open the catalogue %s\n",
                     qPrintable(command.catalogueFile));
        return 1;
    }
    db.BindRecordset();
    std::vector<PositionChoice> positions;
    // The lines go into the positions: a long list is not held twice.
    const int otherParts = list.otherParts;
    if (!checkPartsList(db, std::move(list), command.choice, &positions, &error)) {
        std::fprintf(stderr, "corvatin-check: cannot read the catalogue: %s\n", qPrintable(error));
        return 1;
    }
    const QStringList totals = totalLines(boardTotals(positions), otherParts, command.boards);
    for (const QString& line : totals)
        std::fprintf(stderr, "corvatin-check: %s\n", qPrintable(line));
    if (command.xlsxPath.isEmpty())
        return writeCsvToStandardOutput(
                   positionRecordHeader(), positions.size(),
                   [&positions](std::size_t i) { return positionCsvLine(positions[i]); })
                   ? 0
                   : 1;
    return writeXlsx(positions, totals, command.xlsxPath) ? 0 : 1;
}
