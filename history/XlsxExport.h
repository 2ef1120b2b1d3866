#pragma once

#include "XlsWriter.h"

#include <QList>
#include <QString>

#include <functional>

// Saves a table as an Excel workbook (.xlsx): one sheet, the first row in bold,
// the columns as wide as the given pixel widths. Unlike the .xls stream it
// holds its texts in Unicode, so any spreadsheet program in any locale reads
// them. The workbook replaces an existing file only when it is complete. This
// thread's events are handled all along.
// False when it could not be written or the table does not fit a sheet.
bool saveXlsxTable(const HistoryTable& table, const QString& path, const QList<int>& columnWidths);

// Runs `work` on a thread of its own while this thread keeps handling its
// events, and returns once the work has ended, even when the program quits
// meanwhile.
void runOnWorker(const std::function<void()>& work);

// A sheet's limits, and the longest text a cell holds (in characters).
inline constexpr int kXlsxMaxRows = 1048576;
inline constexpr int kXlsxMaxColumns = 16384;
inline constexpr int kXlsxMaxTextLength = 32767;
