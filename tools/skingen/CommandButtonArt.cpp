#include "CommandButtonArt.h"

#include "MainWindowArt.h"
#include "SkinPainting.h"
#include "SkinPalette.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using SkinPainting::ButtonState;

namespace CommandButtonArt {
namespace {

constexpr int IconSize = 24;
constexpr int IconTop = 4;

QPointF polar(const QPointF& centre, double radius, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return centre + QPointF(radius * std::cos(a), -radius * std::sin(a));
}

// Direction of travel along a circle, clockwise on screen, at `degrees`.
QPointF clockwise(double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return QPointF(std::sin(a), std::cos(a));
}

void paintIcon(QPainter& p, const QString& name, const QColor& ink)
{
    using SkinPainting::iconPen;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(iconPen(ink));
    p.setBrush(Qt::NoBrush);
    if (name == QLatin1String("version")) {
        // Two arrows chasing each other round: fetch the newer version.
        const QPointF c(12, 12);
        const double r = 8.5;
        const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
        p.drawArc(circle, 160 * 16, -128 * 16);
        p.drawArc(circle, -20 * 16, -128 * 16);
        SkinPainting::paintArrowTip(p, polar(c, r, 32), clockwise(32), 4.2, ink);
        SkinPainting::paintArrowTip(p, polar(c, r, 212), clockwise(212), 4.2, ink);
    } else if (name == QLatin1String("add")) {
        // A plus over a page; the page is cut away round the plus so the two read apart.
        QPainterPath page;
        page.moveTo(4, 2);
        page.lineTo(12.5, 2);
        page.lineTo(17, 6.5);
        page.lineTo(17, 22);
        page.lineTo(4, 22);
        page.closeSubpath();
        p.drawPath(page);
        p.drawPolyline(QPolygonF({QPointF(12.5, 2), QPointF(12.5, 6.5), QPointF(17, 6.5)}));
        p.setPen(iconPen(ink, 1.6));
        p.drawLine(QPointF(7.5, 10), QPointF(13, 10));
        p.drawLine(QPointF(7.5, 14), QPointF(11, 14));
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(18, 18), 6.5, 6.5);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(iconPen(ink, 2.2));
        p.drawLine(QPointF(18, 13.5), QPointF(18, 22.5));
        p.drawLine(QPointF(13.5, 18), QPointF(22.5, 18));
    } else if (name == QLatin1String("modify")) {
        // A pencil writing a line.
        p.save();
        p.translate(11, 12);
        p.rotate(-45);
        QPainterPath pencil;
        pencil.moveTo(-11.5, 0);
        pencil.lineTo(-6, -3.2);
        pencil.lineTo(9.5, -3.2);
        pencil.lineTo(9.5, 3.2);
        pencil.lineTo(-6, 3.2);
        pencil.closeSubpath();
        p.drawPath(pencil);
        p.drawLine(QPointF(-6, -3.2), QPointF(-6, 3.2));
        p.drawLine(QPointF(5.5, -3.2), QPointF(5.5, 3.2));
        p.restore();
        p.drawLine(QPointF(13, 22), QPointF(21, 22));
    } else if (name == QLatin1String("help")) {
        // A question mark in a ring.
        p.drawEllipse(QPointF(12, 12), 10, 10);
        QPainterPath mark;
        mark.moveTo(8.8, 9.4);
        mark.cubicTo(8.8, 5.6, 15.2, 5.6, 15.2, 9.2);
        mark.cubicTo(15.2, 11.8, 12, 11.9, 12, 14.4);
        p.setPen(iconPen(ink, 2.2));
        p.drawPath(mark);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(12, 17.8), 1.45, 1.45);
    }
}

QImage button(const QImage& background, const MainWindowArt::CommandButton& place,
              ButtonState state)
{
    QImage image = background.copy(place.place).convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The outermost ring stays plain band in every look, so neighbours never touch.
    const QRectF tile(1.5, 1.5, w - 3, h - 3);
    if (state == ButtonState::Hover) {
        p.setPen(QPen(QColor(255, 255, 255, 70), 1.0));
        p.setBrush(QColor(255, 255, 255, 34));
        p.drawRoundedRect(tile, 4, 4);
    } else if (state == ButtonState::Pressed) {
        p.setPen(QPen(QColor(0, 8, 24, 90), 1.0));
        p.setBrush(QColor(0, 10, 30, 64));
        p.drawRoundedRect(tile, 4, 4);
    }

    const int shift = state == ButtonState::Pressed ? 1 : 0;
    const QColor ink = SkinPalette::CaptionText;
    QImage icon = SkinPainting::iconLayer(IconSize);
    {
        QPainter ip(&icon);
        paintIcon(ip, QLatin1String(place.name), ink);
    }
    p.drawImage(QPoint((w - IconSize) / 2 + shift, IconTop + shift), icon);

    p.setFont(SkinPainting::font(12));
    p.setPen(ink);
    p.drawText(QRect(shift, IconTop + IconSize - 1 + shift, w, 17),
               Qt::AlignHCenter | Qt::AlignVCenter, QString::fromUtf8(place.caption));
    return image;
}

// The button's outer ring must be the band itself; the file is lossless, so the stored
// picture's ring is too.
QString checkRing(const QImage& background, const QRect& place, const QImage& drawn)
{
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (x != 0 && y != 0 && x != drawn.width() - 1 && y != drawn.height() - 1)
                continue;
            const QRgb want = background.pixel(place.x() + x, place.y() + y) | 0xff000000u;
            if ((drawn.pixel(x, y) | 0xff000000u) != want)
                return QStringLiteral("drawn (%1,%2) differs from the band").arg(x).arg(y);
        }
    }
    return {};
}

} // namespace

std::vector<Picture> pictures(const QImage& background)
{
    std::vector<Picture> out;
    const std::pair<const char*, ButtonState> states[] = {{"normal", ButtonState::Normal},
                                                          {"hover", ButtonState::Hover},
                                                          {"pressed", ButtonState::Pressed}};
    for (const MainWindowArt::CommandButton& b : MainWindowArt::CommandButtons) {
        for (const auto& [stateName, state] : states) {
            Picture picture{QStringLiteral("main/command-%1-%2.png")
                                .arg(QLatin1String(b.name), QLatin1String(stateName)),
                            button(background, b, state)};
            picture.requiredSize = b.place.size();
            const QRect place = b.place;
            picture.extraCheck = [background, place](const QImage& drawn, const QImage&) {
                return checkRing(background, place, drawn);
            };
            out.push_back(picture);
        }
    }
    return out;
}

} // namespace CommandButtonArt
