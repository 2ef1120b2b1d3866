#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

// The cells of a parts list file as texts, row by row, whatever program wrote it.
using CellRows = std::vector<QStringList>;

// One row of a file as it holds it: only the cells that have a text, by their column (from 0),
// so that a row with one cell far out to the right costs one cell, not the columns before it.
class CellRow
{
public:
    using Cell = std::pair<int, QString>;

    // A dense row's cells that have a text.
    static CellRow fromList(const QStringList& cells);

    void clear()
    {
        m_cells.clear();
        m_sorted = true;
    }
    // A cell given twice keeps its later text. Cells may come in any order; finish() puts them
    // in order before the row is read.
    void set(int column, QString text);
    void finish();
    // The cells in column order, each column once (after finish()).
    const std::vector<Cell>& cells() const { return m_cells; }
    QString text(int column) const; // empty where the row has no cell
    bool isEmpty() const { return m_cells.empty(); }

private:
    std::vector<Cell> m_cells;
    bool m_sorted = true;
};

// Called with each row of a file in turn: its index (from 0, as a spreadsheet counts rows
// less one) and its cells; returns false to read no further. Rows without cells may be left
// out.
using RowVisitor = std::function<bool(int row, const CellRow& cells)>;

// The largest list file read, and the most a workbook's sheet or shared strings may unpack to:
// a parts list of a few hundred lines is kilobytes, and no list of any length comes near.
inline constexpr qint64 kLargestListFile = 64 * 1024 * 1024;
inline constexpr qint64 kLargestXlsxPart = 256 * 1024 * 1024;

// A .csv or .xlsx file (told apart by its first bytes, not its name), read a row at a time:
// only the row being visited is held, whatever the file's length. False with a short text for
// the user in *error when it cannot be read, also after some of its rows were visited (the
// reason is logged); what is not a regular file (a folder, a device, a pipe) is refused
// unread.
bool visitCellRows(const QString& path, const RowVisitor& visit, QString* error);

// CSV as spreadsheets write it: UTF-8 with or without a BOM, UTF-16 with a BOM, else GBK;
// fields separated by commas, semicolons or tabs (whichever the first line holds most of),
// quoted with doubled quotes inside.
// A line that mixes in GBK among UTF-8 ones is read as GBK.
CellRows readCsvCells(const QByteArray& bytes);
// The same, false with a short text for the user when a quote opened on a line is never closed
// (the rows as read are still given).
bool readCsvRows(const QByteArray& bytes, CellRows* rows, QString* error);
// The rows of CSV bytes as visitCellRows gives a file's, with its refusals (a NUL byte, a
// binary file, a quote never closed).
bool visitCsvBytes(const QByteArray& bytes, const RowVisitor& visit, QString* error);

// The first sheet of a workbook: shared and inline strings, numbers as their shortest text.
// False with the reason (in English, for the log) when the file is not a workbook.
bool readXlsxCells(const QString& path, CellRows* rows, QString* error);
// The same of a workbook's bytes.
bool readXlsxBytes(const QByteArray& bytes, CellRows* rows, QString* error);
// The rows of a workbook's bytes as visitCellRows gives a file's; false with the reason (in
// English, for the log) and a short text for the user.
bool visitXlsxBytes(const QByteArray& bytes, const RowVisitor& visit, QString* reason,
                    QString* message);
