#pragma once

#include <QColor>

class ReportListView;

// Colours as the marks are given: 0x00BBGGRR.
using ColorRef = quint32;
inline QColor colorFromRef(ColorRef color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Marks a row of the list in colours of its own, held by the list's model as the row's
// Qt::ForegroundRole and Qt::BackgroundRole until its rows are deleted. A later mark of the same
// row overrides an earlier one; row -1 marks nothing. While a list is marked, its selected rows
// are drawn white on blue whatever their colours, without a focus frame.
void SetRowColor(ReportListView* list, int row, ColorRef textColor, ColorRef backColor);

// Takes the marks off the list, which then draws its rows as before; false when it had none.
bool ClearRowColors(ReportListView* list);
