#include "ReportListView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// Cells draw no focus frame of their own: the view frames the whole current row.
class RowFocusDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

} // namespace

ReportListView::ReportListView(QWidget* parent)
    : QTableView(parent), m_model(new ReportListModel(this))
{
    setModel(m_model);
    setItemDelegate(m_rowFocusDelegate = new RowFocusDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false); // Tab leaves the list, as it does a tree
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    QHeaderView* titles = horizontalHeader();
    titles->setStretchLastSection(false);
    titles->setSectionsMovable(false);
    titles->setSectionsClickable(false); // a click on a title selects nothing
    titles->setHighlightSections(false);
    titles->setMinimumSectionSize(0);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    applyRowHeight();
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

void ReportListView::appendTable(CellTable&& table)
{
    m_model->appendTable(std::move(table));
}

void ReportListView::setCellText(int row, int column, const QString& text)
{
    m_model->setCellText(row, column, text);
}

QString ReportListView::cellText(int row, int column) const
{
    return m_model->cellText(row, column);
}

QModelIndex ReportListView::viewIndex(int row) const
{
    const QModelIndex listed = m_model->index(row, 0);
    return m_sorted ? m_sorted->mapFromSource(listed) : listed;
}

int ReportListView::listRow(const QModelIndex& shown) const
{
    if (!shown.isValid())
        return -1;
    return m_sorted ? m_sorted->mapToSource(shown).row() : shown.row();
}

int ReportListView::currentRow() const
{
    return listRow(currentIndex());
}

void ReportListView::setCurrentRow(int row)
{
    setCurrentIndex(viewIndex(row));
}

bool ReportListView::isRowSelected(int row) const
{
    const QModelIndex shown = viewIndex(row);
    return shown.isValid() && selectionModel()->isRowSelected(shown.row(), {});
}

void ReportListView::enableSorting()
{
    if (m_sorted)
        return;
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(ReportListModel::SortRole);
    m_sorted->setSortLocaleAware(true);
    setModel(m_sorted);
    QHeaderView* titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(true);
    // No column yet: the rows keep the order they were given until a title is clicked.
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    connect(m_sorted, &QAbstractItemModel::modelReset, this, &ReportListView::applyColumnLayout);
}

void ReportListView::filterRows(int column, const QRegularExpression& pattern)
{
    if (!m_sorted)
        return;
    m_sorted->setFilterKeyColumn(column);
    m_sorted->setFilterRegularExpression(pattern);
}

int ReportListView::findRow(int fromRow, int column, const QString& prefix) const
{
    return m_model->findRow(fromRow, column, prefix);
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

void ReportListView::applyRowHeight()
{
    // Rows as high as the item text needs, as a tree view makes them.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    const QSize item = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    verticalHeader()->setDefaultSectionSize(item.height());
}

void ReportListView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        applyRowHeight();
}

QModelIndex ReportListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and last row, as in any list, not along the row.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void ReportListView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // The focus frame around the whole current row, as a tree view with all
    // columns showing focus draws it; a list that draws its rows through a
    // delegate of its own decides for itself.
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || itemDelegate() != m_rowFocusDelegate)
        return;
    QStyleOptionViewItem item;
    initViewItemOption(&item);
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(item);
    frame.state |= QStyle::State_KeyboardFocusChange;
    const QPalette::ColorGroup group =
        (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    frame.backgroundColor = item.palette.color(
        group, selectionModel()->isRowSelected(current.row(), {}) ? QPalette::Highlight
                                                                  : QPalette::Window);
    const QHeaderView* titles = horizontalHeader();
    frame.rect = QRect(-titles->offset(), rowViewportPosition(current.row()), titles->length(),
                       rowHeight(current.row()));
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void ReportListView::contextMenuEvent(QContextMenuEvent* event)
{
    emit rightClicked(event->globalPos());
}
