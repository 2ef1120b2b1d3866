#pragma once

#include "CellTable.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>

#include <vector>

// The rows of a report-style list, as typed cells (CellTable): numbers are
// formatted when they are drawn, and a text shown in many rows is held once.
// While redrawing is off, rows are changed without signals and views learn of
// them in one reset when it is switched on again, so that a list of a million
// rows is laid out once.
class ReportListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString title;
        int width = 80;
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    explicit ReportListModel(QObject* parent = nullptr);

    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const { return m_columns; }

    void deleteAllRows();
    int appendRow(); // the new row's index
    void appendRows(std::vector<QStringList>&& rows);
    // Takes the rows of a whole table at once: its columns become the list's
    // (cut or filled with empty cells to their number).
    void appendTable(CellTable&& table);
    void setCellText(int row, int column, const QString& text);
    QString cellText(int row, int column) const;
    const CellTable& table() const { return m_table; }
    int rows() const { return int(m_table.rowCount()); }
    // The first row from `fromRow` on whose cell in `column` begins with `prefix`; -1 when none.
    int findRow(int fromRow, int column, const QString& prefix) const;

    void setRedraw(bool on);
    bool redraw() const { return m_redraw; }

    // A row's colours: its texts' (Qt::ForegroundRole) and its background's
    // (Qt::BackgroundRole); an invalid colour is the view's own. Kept until the rows are deleted
    // or the colours cleared; a row that is not listed (-1) gets none.
    // What a sorting view orders by: a cell that begins as a number ("12", "0.500/0.6",
    // "1.23e-4") by that number, any other by its text.
    static constexpr int SortRole = Qt::UserRole + 1;

    void setRowColors(int row, const QColor& text, const QColor& back = QColor());
    // One cell's text colour, over its row's; kept and cleared as the rows' colours are.
    void setCellTextColor(int row, int column, const QColor& text);
    void clearRowColors();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool validCell(int row, int column) const;

    QList<Column> m_columns;
    CellTable m_table;
    struct RowColors
    {
        QColor text;
        QColor back;
    };
    QHash<int, RowColors> m_rowColors;
    QHash<std::pair<int, int>, QColor> m_cellTextColors;
    bool m_redraw = true;
};
