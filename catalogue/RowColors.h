#pragma once

#include <QColor>

class QAbstractItemView;
class QWidget;

// Colours as the registry keeps them: 0x00BBGGRR.
using ColorRef = quint32;
inline QColor colorFromRef(ColorRef color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Rows of a list view drawn in colours of their own, kept in the process-wide
// RowColorRegistry and read by a drawing hook on the list at paint time, so
// that filling a list costs nothing extra.
//
// Adds one row to the entry of (host, listView), creating the entry and
// installing the hook when there is none. A later item for the same row
// overrides an earlier one; row -1 never matches. Selected rows of a list with
// an entry are drawn white on blue whatever their colours, without a focus frame.
void SetRowColor(QWidget* host, QAbstractItemView* listView, int row, ColorRef textColor,
                 ColorRef backColor);

// Removes the first entry of the list view, whatever its host; false when it had none.
bool ClearRowColors(QAbstractItemView* listView);
