#pragma once

#include "XlsWriter.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Saves a table as an Excel workbook (.xlsx): one sheet, the first row in bold,
// the columns as wide as the given pixel widths. Unlike the .xls stream it
// holds its texts in Unicode, so any spreadsheet program in any locale reads
// them. The workbook replaces an existing file only when it is complete. This
// thread's events are handled all along.
// False when it could not be written or the table does not fit a sheet.
bool saveXlsxTable(const HistoryTable& table, const QString& path, const QList<int>& columnWidths);

// One cell of a sheet: a text, or a number the sheet shows in `format` (a spreadsheet's
// number format such as "0.000"; empty for General). Texts are never formulas.
struct XlsxCell
{
    QString text;
    std::optional<double> number;
    QString format;

    static XlsxCell value(double number, const QString& format = {})
    {
        return {{}, number, format};
    }
};
using XlsxRow = QList<XlsxCell>;

// A pie chart the spreadsheet draws from cells: its slices' names and values go on a sheet of
// their own, under two column titles, with the chart beside them.
struct XlsxPieChart
{
    QString sheetName;
    QString title;
    QString nameTitle;
    QString valueTitle;
    struct Slice
    {
        QString name;
        double value = 0;
        quint32 colour = 0; // 0xRRGGBB
    };
    std::vector<Slice> slices;
};

// A sheet with a few plain rows above its table (what the table was made under), an empty row,
// the titles in bold and the table's rows; a chart, when it has slices, on a second sheet.
struct XlsxSheetContent
{
    QString name;
    std::vector<XlsxRow> lead;
    QStringList titles;
    std::vector<XlsxRow> rows;
    XlsxPieChart chart;
};

// Saves the sheet as saveXlsxTable does a table of texts; when it fails, *error (if given) says
// why, as the log does.
bool saveXlsxSheet(const XlsxSheetContent& content, const QString& path,
                   const QList<int>& columnWidths, QString* error = nullptr);

// Runs `work` on a thread of its own while this thread keeps handling its
// events, and returns once the work has ended, even when the program quits
// meanwhile.
void runOnWorker(const std::function<void()>& work);

// A sheet's limits, and the longest text a cell holds (in characters).
inline constexpr int kXlsxMaxRows = 1048576;
inline constexpr int kXlsxMaxColumns = 16384;
inline constexpr int kXlsxMaxTextLength = 32767;
