#include "ReportListModel.h"

ReportListModel::ReportListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReportListModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    for (QStringList& row : m_rows)
        row.resize(m_columns.size());
    endResetModel();
}

void ReportListModel::deleteAllRows()
{
    if (!m_redraw) {
        m_rows.clear();
        return;
    }
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int ReportListModel::appendRow()
{
    const int row = rows();
    if (m_redraw)
        beginInsertRows({}, row, row);
    m_rows.emplace_back(m_columns.size());
    if (m_redraw)
        endInsertRows();
    return row;
}

void ReportListModel::appendRows(std::vector<QStringList>&& newRows)
{
    if (newRows.empty())
        return;
    const int first = rows();
    if (m_redraw)
        beginInsertRows({}, first, first + int(newRows.size()) - 1);
    for (QStringList& row : newRows) {
        row.resize(m_columns.size());
        m_rows.push_back(std::move(row));
    }
    if (m_redraw)
        endInsertRows();
}

void ReportListModel::setCellText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rows() || column < 0 || column >= m_columns.size())
        return;
    m_rows[size_t(row)][column] = text;
    if (m_redraw)
        emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

QString ReportListModel::cellText(int row, int column) const
{
    if (row < 0 || row >= rows() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows[size_t(row)][column];
}

void ReportListModel::setRedraw(bool on)
{
    if (on == m_redraw)
        return;
    // Views are told once, when redrawing resumes, of everything done meanwhile.
    if (!on)
        beginResetModel();
    m_redraw = on;
    if (on)
        endResetModel();
}

int ReportListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_redraw ? 0 : rows();
}

int ReportListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_redraw)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows[size_t(index.row())][index.column()];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[index.column()].alignment | Qt::AlignVCenter);
    return {};
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[section].alignment | Qt::AlignVCenter);
    return {};
}
