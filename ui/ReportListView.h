#pragma once

#include "ReportListModel.h"

#include <QTableView>

class QRegularExpression;
class QSortFilterProxyModel;

// The report-style list view: columns with titles and widths (width 0 hides a
// column), whole rows selected, and the list operations the pages use. A table
// view without grid or row header rather than a tree view: a tree keeps an item
// for every row (40 bytes each, a million rows laid out one by one), a table's
// rows of one height cost it almost nothing.
class ReportListView : public QTableView
{
    Q_OBJECT

public:
    explicit ReportListView(QWidget* parent = nullptr);

    void setColumns(const QList<ReportListModel::Column>& columns);
    int columnCount() const { return listModel()->columnCount(); }
    QString columnTitle(int column) const;

    void deleteAllRows();
    int appendRow();
    void appendRows(std::vector<QStringList>&& rows);
    void appendTable(CellTable&& table);
    void setCellText(int row, int column, const QString& text);
    QString cellText(int row, int column) const;
    int rowCount() const { return listModel()->rows(); }

    int currentRow() const; // -1 when none
    void setCurrentRow(int row);
    bool isRowSelected(int row) const;
    // The first row from `fromRow` on whose cell in `column` begins with `prefix`; -1 when none.
    int findRow(int fromRow, int column, const QString& prefix) const;

    void setRedraw(bool on);

    // A click on a column's title sorts the rows by it (numbers as numbers, a second click the
    // other way round), and rows can be filtered by one column's text. The list's rows keep
    // their numbers: cellText, currentRow and setCurrentRow speak of them, whatever the order
    // shown. Until a title is clicked the rows show in the order they were given.
    void enableSorting();
    // Shows only the rows whose cell in column matches pattern; an empty pattern shows all.
    void filterRows(int column, const QRegularExpression& pattern);

    ReportListModel* listModel() const { return m_model; }

signals:
    void rightClicked(const QPoint& globalPosition);

protected:
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColumnLayout();
    void applyRowHeight();

    QModelIndex viewIndex(int row) const;
    int listRow(const QModelIndex& shown) const;

    ReportListModel* m_model;
    QSortFilterProxyModel* m_sorted = nullptr; // with enableSorting
    QAbstractItemDelegate* m_rowFocusDelegate = nullptr;
};
