#include "RowColors.h"

#include "ReportListView.h"

#include <QPointer>
#include <QStyledItemDelegate>

namespace {

constexpr ColorRef kSelectedText = 0xFFFFFF;
constexpr ColorRef kSelectedBack = 0xC06000;

void setTextColor(QPalette& palette, const QColor& color)
{
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText})
        palette.setColor(role, color);
}

// The delegate of a marked list: the model's colours, and the selection in the marks' blue
// instead of the style's. It keeps the delegate it stands in for, which comes back with
// ClearRowColors.
class MarkedRowsDelegate : public QStyledItemDelegate
{
public:
    MarkedRowsDelegate(QAbstractItemDelegate* replaced, QObject* parent)
        : QStyledItemDelegate(parent), m_replaced(replaced)
    {
    }
    QAbstractItemDelegate* replaced() const { return m_replaced; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index); // the row's background role
        const auto* view = qobject_cast<const QAbstractItemView*>(option->widget);
        if (view && view->selectionModel() &&
            view->selectionModel()->isRowSelected(index.row(), index.parent())) {
            option->backgroundBrush = colorFromRef(kSelectedBack);
            setTextColor(option->palette, colorFromRef(kSelectedText));
        } else if (const QVariant text = index.data(Qt::ForegroundRole); text.isValid()) {
            setTextColor(option->palette, text.value<QColor>());
        }
        // Selection shows only through the colours above, and no item gets a focus frame.
        option->state &=
            ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    }

private:
    QPointer<QAbstractItemDelegate> m_replaced;
};

MarkedRowsDelegate* markedRowsDelegate(const ReportListView* list)
{
    return dynamic_cast<MarkedRowsDelegate*>(list->itemDelegate());
}

} // namespace

void SetRowColor(ReportListView* list, int row, ColorRef textColor, ColorRef backColor)
{
    if (!markedRowsDelegate(list))
        list->setItemDelegate(new MarkedRowsDelegate(list->itemDelegate(), list));
    list->listModel()->setRowColors(row, colorFromRef(textColor), colorFromRef(backColor));
    list->viewport()->update();
}

bool ClearRowColors(ReportListView* list)
{
    MarkedRowsDelegate* marked = markedRowsDelegate(list);
    if (!marked)
        return false;
    list->listModel()->clearRowColors();
    list->setItemDelegate(marked->replaced());
    marked->deleteLater();
    list->viewport()->update();
    return true;
}
