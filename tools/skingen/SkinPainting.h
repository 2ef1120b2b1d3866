#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QRect>
#include <QString>

class QPainter;

namespace SkinPainting {

enum class ButtonState
{
    Normal,
    Hover,
    Pressed
};

QFont font(int pixelSize, bool bold = false);
QColor mix(const QColor& a, const QColor& b, double towardsB);

// Colour of a title band row, `row` counted from the band's outer edge (row 0 is the
// window border, the last row the separator under the band).
QColor bandRow(int row, int rows);

// The program's mark: the polarised capacitor symbol on a faint tile.
void paintMark(QPainter& painter, const QRectF& tile);

// A light steel-blue push button with a caption; pixels outside the rounded outline are
// left transparent.
QImage pushButton(const QSize& size, const QString& caption, ButtonState state, int pixelSize);

// Line icons are drawn on a transparent layer of their own, so parts can be cut out of
// them before the layer is laid on a picture.
QImage iconLayer(int size);
QPen iconPen(const QColor& ink, double width = 2.0);
// A filled tip for a stroke that ends at `end` running in `direction`.
void paintArrowTip(QPainter& painter, const QPointF& end, const QPointF& direction, double size,
                   const QColor& ink);

// The picture laid on a plain `matte`, for a format without transparency.
QImage flattenOnto(const QImage& argb, const QColor& matte);

} // namespace SkinPainting
