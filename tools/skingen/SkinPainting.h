#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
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

// Makes a picture with alpha opaque over `matte`, replacing fully transparent pixels by
// `key` so a GIF can name them transparent.
QImage flattenOnto(const QImage& argb, const QColor& matte, const QColor& key);

} // namespace SkinPainting
