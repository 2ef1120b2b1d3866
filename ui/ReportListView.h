#pragma once

#include "ReportListModel.h"

#include <QTreeView>

// The report-style list view: columns with titles and widths (width 0 hides a
// column), whole rows selected, and the list operations the pages use.
class ReportListView : public QTreeView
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
    void setCellText(int row, int column, const QString& text);
    QString cellText(int row, int column) const;
    int rowCount() const { return listModel()->rows(); }

    int currentRow() const; // -1 when none
    void setCurrentRow(int row);
    bool isRowSelected(int row) const;
    // The first row from `fromRow` on whose cell in `column` begins with `prefix`; -1 when none.
    int findRow(int fromRow, int column, const QString& prefix) const;

    void setRedraw(bool on);

    ReportListModel* listModel() const { return m_model; }

signals:
    void rightClicked(const QPoint& globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyColumnLayout();

    ReportListModel* m_model;
};
