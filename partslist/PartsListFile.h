#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The cells of a parts list file as texts, row by row, whatever program wrote it.
using CellRows = std::vector<QStringList>;

// A .csv or .xlsx file (told apart by its first bytes, not its name). False with a short
// text for the user in *message when it cannot be read; the reason is logged.
bool readCellRows(const QString& path, CellRows* rows, QString* message);

// CSV as spreadsheets write it: UTF-8 with or without a BOM, UTF-16 with a BOM, else GBK;
// fields separated by commas, semicolons or tabs (whichever the first line holds most of),
// quoted with doubled quotes inside.
// A line that mixes in GBK among UTF-8 ones is read as GBK.
CellRows readCsvCells(const QByteArray& bytes);
// The same, false with a short text for the user when a quote opened on a line is never closed
// (the rows as read are still given).
bool readCsvRows(const QByteArray& bytes, CellRows* rows, QString* message);

// The first sheet of a workbook: shared and inline strings, numbers as their shortest text.
// False with the reason (in English, for the log) when the file is not a workbook.
bool readXlsxCells(const QString& path, CellRows* rows, QString* reason);
// The same of a workbook's bytes.
bool readXlsxBytes(const QByteArray& bytes, CellRows* rows, QString* reason);
