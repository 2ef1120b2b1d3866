#include "RowColors.h"

#include "ProcessState.h"

#include <QAbstractItemView>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <cmath>

namespace {

constexpr ColorRef kSelectedText = 0xFFFFFF;
constexpr ColorRef kSelectedBack = 0xC06000;

// The first entry of the list view, as the hook looks it up; -1 when none.
int entryOf(const QAbstractItemView* listView)
{
    const RowColorRegistry& registry = processState().rowColorRegistry;
    for (size_t i = 0; i < registry.listViews.size(); ++i) {
        if (registry.listViews[i] == listView)
            return int(i);
    }
    return -1;
}

void appendItem(QString& items, qint64 value)
{
    if (!items.isEmpty())
        items += QLatin1Char('|');
    items += QString::number(value);
}

void setTextColor(QPalette& palette, const QColor& color)
{
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText})
        palette.setColor(role, color);
}

// Stands in for the host's window procedure: it colours the rows of a list
// that has an entry and leaves every other list as its delegate draws it.
class RowColorHook : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* view = qobject_cast<const QAbstractItemView*>(option->widget);
        const int entry = entryOf(view);
        if (entry < 0)
            return;

        const RowColorRegistry& registry = processState().rowColorRegistry;
        const QStringList rows = registry.rows[size_t(entry)].split(QLatin1Char('|'));
        const QStringList texts = registry.textColors[size_t(entry)].split(QLatin1Char('|'));
        const QStringList backs = registry.backColors[size_t(entry)].split(QLatin1Char('|'));
        bool colored = false;
        ColorRef text = 0, back = 0;
        for (int j = 0; j < rows.size() && j < texts.size() && j < backs.size(); ++j) {
            if (std::fabs(rows[j].toDouble() - index.row()) <= 1e-7) {
                colored = true;
                text = ColorRef(texts[j].toLongLong());
                back = ColorRef(backs[j].toLongLong());
            }
        }
        if (view->selectionModel() &&
            view->selectionModel()->isRowSelected(index.row(), index.parent())) {
            colored = true;
            text = kSelectedText;
            back = kSelectedBack;
        }
        // Selection shows only through the colours above, and no item gets a focus frame.
        option->state &=
            ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (colored) {
            option->backgroundBrush = colorFromRef(back);
            setTextColor(option->palette, colorFromRef(text));
        }
    }
};

void installHook(QAbstractItemView* listView)
{
    if (dynamic_cast<RowColorHook*>(listView->itemDelegate()))
        return;
    listView->setItemDelegate(new RowColorHook(listView));
    // The view would frame the current row itself; the hook frames nothing.
    if (auto* tree = qobject_cast<QTreeView*>(listView))
        tree->setAllColumnsShowFocus(false);
}

} // namespace

void SetRowColor(QWidget* host, QAbstractItemView* listView, int row, ColorRef textColor,
                 ColorRef backColor)
{
    RowColorRegistry& registry = processState().rowColorRegistry;
    size_t entry = 0;
    while (entry < registry.hosts.size() &&
           !(registry.hosts[entry] == host && registry.listViews[entry] == listView))
        ++entry;
    if (entry == registry.hosts.size()) {
        registry.hosts.emplace_back(host);
        registry.listViews.emplace_back(listView);
        registry.rows.emplace_back();
        registry.textColors.emplace_back();
        registry.backColors.emplace_back();
        if (listView)
            installHook(listView);
    }
    appendItem(registry.rows[entry], row);
    appendItem(registry.textColors[entry], textColor);
    appendItem(registry.backColors[entry], backColor);
    if (listView)
        listView->viewport()->update();
}

bool ClearRowColors(QAbstractItemView* listView)
{
    const int found = entryOf(listView);
    if (found < 0)
        return false;
    RowColorRegistry& registry = processState().rowColorRegistry;
    const auto at = [found](auto& list) { list.erase(list.begin() + found); };
    at(registry.hosts);
    at(registry.listViews);
    at(registry.rows);
    at(registry.textColors);
    at(registry.backColors);
    if (listView)
        listView->viewport()->update();
    return true;
}
