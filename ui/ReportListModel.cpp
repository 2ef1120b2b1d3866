#include "ReportListModel.h"

#include "Numbers.h"

ReportListModel::ReportListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReportListModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    m_table.setColumnCount(int(m_columns.size()));
    endResetModel();
}

void ReportListModel::deleteAllRows()
{
    m_rowColors.clear();
    m_cellTextColors.clear();
    if (!m_redraw) {
        m_table.clear();
        return;
    }
    beginResetModel();
    m_table.clear();
    endResetModel();
}

int ReportListModel::appendRow()
{
    const int row = rows();
    if (m_redraw)
        beginInsertRows({}, row, row);
    m_table.appendRow(QStringList());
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
    for (const QStringList& row : newRows)
        m_table.appendRow(row);
    newRows.clear();
    if (m_redraw)
        endInsertRows();
}

void ReportListModel::appendTable(CellTable&& table)
{
    if (table.rowCount() == 0)
        return;
    const int first = rows();
    if (m_redraw)
        beginInsertRows({}, first, first + int(table.rowCount()) - 1);
    table.setColumnCount(int(m_columns.size()));
    if (m_table.rowCount() == 0) {
        m_table = std::move(table); // a fill: the table's cells become the list's
    } else {
        for (qsizetype row = 0; row < table.rowCount(); ++row)
            m_table.appendRow(table, row);
    }
    if (m_redraw)
        endInsertRows();
}

bool ReportListModel::validCell(int row, int column) const
{
    return row >= 0 && row < rows() && column >= 0 && column < m_table.columnCount();
}

void ReportListModel::setCellText(int row, int column, const QString& text)
{
    if (!validCell(row, column))
        return;
    m_table.setText(row, column, text);
    if (m_redraw)
        emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

QString ReportListModel::cellText(int row, int column) const
{
    return validCell(row, column) ? m_table.display(row, column) : QString();
}

int ReportListModel::findRow(int fromRow, int column, const QString& prefix) const
{
    if (column < 0 || column >= m_table.columnCount())
        return -1;
    // Each distinct text is compared once, however many rows show it.
    enum : char
    {
        Unknown,
        Yes,
        No
    };
    std::vector<char> textMatches(size_t(m_table.textCount()), Unknown);
    for (int row = qMax(0, fromRow); row < rows(); ++row) {
        const CellTable::Cell cell = m_table.cell(row, column);
        bool match = false;
        if (cell.kind() == CellTable::Kind::Text) {
            char& known = textMatches[cell.textId()];
            if (known == Unknown)
                known = m_table.text(cell.textId()).startsWith(prefix) ? Yes : No;
            match = known == Yes;
        } else {
            match = m_table.display(cell).startsWith(prefix);
        }
        if (match)
            return row;
    }
    return -1;
}

void ReportListModel::setRowColors(int row, const QColor& text, const QColor& back)
{
    if (row < 0 || row >= rows())
        return;
    if (text.isValid() || back.isValid())
        m_rowColors.insert(row, {text, back});
    else if (m_rowColors.remove(row) == 0)
        return;
    if (m_redraw)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
}

void ReportListModel::setCellTextColor(int row, int column, const QColor& text)
{
    if (!validCell(row, column))
        return;
    if (text.isValid())
        m_cellTextColors.insert({row, column}, text);
    else if (m_cellTextColors.remove({row, column}) == 0)
        return;
    if (m_redraw)
        emit dataChanged(index(row, column), index(row, column), {Qt::ForegroundRole});
}

void ReportListModel::clearRowColors()
{
    if (m_rowColors.isEmpty() && m_cellTextColors.isEmpty())
        return;
    m_rowColors.clear();
    m_cellTextColors.clear();
    if (m_redraw && rows() > 0)
        emit dataChanged(index(0, 0), index(rows() - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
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
        return m_table.display(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[index.column()].alignment | Qt::AlignVCenter);
    if (role == SortRole) {
        const QString text = m_table.display(index.row(), index.column());
        const QChar first = text.isEmpty() ? QChar() : text.front();
        if (first.isDigit() || first == u'-' || first == u'+' || first == u'.')
            return parseReal(text);
        return text;
    }
    if (role == Qt::ForegroundRole && !m_cellTextColors.isEmpty()) {
        const auto cell = m_cellTextColors.constFind({index.row(), index.column()});
        if (cell != m_cellTextColors.constEnd())
            return *cell;
    }
    if (role == Qt::ForegroundRole || role == Qt::BackgroundRole) {
        const auto colors = m_rowColors.constFind(index.row());
        if (colors == m_rowColors.constEnd())
            return {};
        const QColor& color = role == Qt::ForegroundRole ? colors->text : colors->back;
        if (color.isValid())
            return color;
    }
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
