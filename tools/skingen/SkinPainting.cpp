#include "SkinPainting.h"

#include "SkinPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace SkinPainting {

QFont font(int pixelSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QColor bandRow(int row, int rows)
{
    if (row <= 0 || row >= rows - 1)
        return SkinPalette::BandEdge;
    if (row == 1)
        return SkinPalette::BandSheen;
    // Rows 2 .. rows-2 run from the top colour down to the deep one.
    const double t = rows <= 4 ? 0.0 : double(row - 2) / double(rows - 4);
    return mix(SkinPalette::BandTop, SkinPalette::BandBottom, t);
}

void paintMark(QPainter& p, const QRectF& tile)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(tile.topLeft());
    p.scale(tile.width() / 48.0, tile.height() / 48.0);
    p.setPen(QPen(QColor(255, 255, 255, 70), 48.0 / tile.width()));
    p.setBrush(QColor(255, 255, 255, 22));
    p.drawRoundedRect(QRectF(0.5, 0.5, 47, 47), 7, 7);

    // The polarised capacitor symbol: straight positive plate, curved negative plate.
    const QColor ink(255, 255, 255, 235);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(7, 24), QPointF(19, 24));
    p.drawLine(QPointF(26.6, 24), QPointF(41, 24));
    p.setPen(QPen(ink, 3.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(19.6, 11), QPointF(19.6, 37));
    QPainterPath curve;
    curve.moveTo(31, 11);
    curve.quadTo(23.2, 24, 31, 37);
    p.drawPath(curve);
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(8.5, 14), QPointF(14.5, 14));
    p.drawLine(QPointF(11.5, 11), QPointF(11.5, 17));
    p.restore();
}

QImage pushButton(const QSize& size, const QString& caption, ButtonState state, int pixelSize)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const bool hover = state == ButtonState::Hover;
    const bool pressed = state == ButtonState::Pressed;
    QLinearGradient fill(0, 0, 0, size.height());
    if (pressed) {
        fill.setColorAt(0, QColor(0xC6, 0xD6, 0xE8));
        fill.setColorAt(1, QColor(0xDE, 0xE8, 0xF3));
    } else if (hover) {
        fill.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
        fill.setColorAt(0.5, QColor(0xEE, 0xF4, 0xFB));
        fill.setColorAt(1, QColor(0xD9, 0xE6, 0xF3));
    } else {
        fill.setColorAt(0, QColor(0xFA, 0xFC, 0xFE));
        fill.setColorAt(0.5, QColor(0xE6, 0xEE, 0xF6));
        fill.setColorAt(1, QColor(0xCF, 0xDD, 0xEB));
    }
    const QRectF outer = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hover || pressed ? SkinPalette::Focus : SkinPalette::PanelBorder, 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(outer, 2.5, 2.5);
    if (!pressed) {
        // A faint inner light edge gives the face a little lift.
        p.setPen(QPen(QColor(255, 255, 255, hover ? 200 : 150), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 1.5, 1.5);
    }

    p.setFont(font(pixelSize));
    p.setPen(SkinPalette::Text);
    const QRect textRect = image.rect().translated(pressed ? 1 : 0, pressed ? 1 : 0);
    p.drawText(textRect, Qt::AlignCenter, caption);
    p.end();
    return image;
}

QImage iconLayer(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QPen iconPen(const QColor& ink, double width)
{
    return QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void paintArrowTip(QPainter& p, const QPointF& end, const QPointF& direction, double size,
                   const QColor& ink)
{
    const double length = std::hypot(direction.x(), direction.y());
    const QPointF along = direction / length;
    const QPointF across(-along.y(), along.x());
    const QPointF tip = end + along * (size * 0.75);
    const QPointF base = end - along * (size * 0.35);
    p.save();
    p.setPen(QPen(ink, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({tip, base + across * (size * 0.7), base - across * (size * 0.7)}));
    p.restore();
}

QImage flattenOnto(const QImage& argb, const QColor& matte)
{
    QImage out(argb.size(), QImage::Format_RGB32);
    out.fill(matte);
    QPainter p(&out);
    p.drawImage(0, 0, argb);
    p.end();
    return out;
}

} // namespace SkinPainting
