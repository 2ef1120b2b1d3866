#include "ReportListView.h"

#include <QContextMenuEvent>
#include <QHeaderView>

ReportListView::ReportListView(QWidget* parent)
    : QTreeView(parent), m_model(new ReportListModel(this))
{
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true); // keeps 100,000 rows cheap to lay out
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setMinimumSectionSize(0);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A reset may rebuild the header's sections; widths and hidden columns stay as set.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ReportListView::applyColumnLayout);
}

void ReportListView::setColumns(const QList<ReportListModel::Column>& columns)
{
    m_model->setColumns(columns);
    applyColumnLayout();
}

QString ReportListView::columnTitle(int column) const
{
    return m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void ReportListView::deleteAllRows()
{
    m_model->deleteAllRows();
}

int ReportListView::appendRow()
{
    return m_model->appendRow();
}

void ReportListView::appendRows(std::vector<QStringList>&& rows)
{
    m_model->appendRows(std::move(rows));
}

void ReportListView::setCellText(int row, int column, const QString& text)
{
    m_model->setCellText(row, column, text);
}

QString ReportListView::cellText(int row, int column) const
{
    return m_model->cellText(row, column);
}

int ReportListView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ReportListView::setCurrentRow(int row)
{
    setCurrentIndex(m_model->index(row, 0));
}

bool ReportListView::isRowSelected(int row) const
{
    return selectionModel()->isRowSelected(row, {});
}

int ReportListView::findRow(int fromRow, int column, const QString& prefix) const
{
    for (int row = qMax(0, fromRow); row < m_model->rows(); ++row) {
        if (m_model->cellText(row, column).startsWith(prefix))
            return row;
    }
    return -1;
}

void ReportListView::setRedraw(bool on)
{
    m_model->setRedraw(on);
}

void ReportListView::applyColumnLayout()
{
    const auto& columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        setColumnWidth(i, columns[i].width);
        setColumnHidden(i, columns[i].width == 0);
    }
}

void ReportListView::contextMenuEvent(QContextMenuEvent* event)
{
    emit rightClicked(event->globalPos());
}
