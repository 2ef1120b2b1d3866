#include "NavigationArt.h"

#include "MainWindowArt.h"
#include "SkinPainting.h"
#include "SkinPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace NavigationArt {
namespace {

enum class Look
{
    Normal,
    Hover,
    Current
};

constexpr int IconSize = 24;
constexpr int IconLeft = 22;
constexpr int CaptionLeft = 58;

const QColor Separator = SkinPainting::mix(SkinPalette::FrameMid, SkinPalette::PanelBorder, 0.2);

QPointF polar(const QPointF& centre, double radius, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return centre + QPointF(radius * std::cos(a), -radius * std::sin(a));
}

// Each icon on a 24 px grid; straight strokes sit on whole pixels so 2 px lines stay crisp.
// `tint` fills the icon's enclosed areas (transparent in the quieter looks).
void paintIcon(QPainter& p, const QString& name, const QColor& ink, const QColor& tint)
{
    using SkinPainting::iconPen;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(iconPen(ink));
    p.setBrush(Qt::NoBrush);
    if (name == QLatin1String("catalogue")) {
        // A magnifier over a capacitor symbol.
        p.setBrush(tint);
        p.drawEllipse(QPointF(10, 10), 7, 7);
        p.setBrush(Qt::NoBrush);
        p.setPen(iconPen(ink, 3.0));
        p.drawLine(QPointF(15.4, 15.4), QPointF(21, 21));
        p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(8, 7), QPointF(8, 13));
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(4, 10), QPointF(7, 10));
        p.drawLine(QPointF(13, 10), QPointF(16, 10));
    } else if (name == QLatin1String("derating")) {
        // A derating curve on a pair of axes: flat, then falling off towards the right.
        QPainterPath under;
        under.moveTo(5, 19);
        under.lineTo(5, 8);
        under.lineTo(12, 8);
        under.lineTo(20, 17);
        under.lineTo(20, 19);
        under.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawPath(under);
        p.setPen(iconPen(ink));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 3), QPointF(3, 21), QPointF(21, 21)}));
        p.drawPolyline(QPolygonF({QPointF(7, 8), QPointF(12, 8), QPointF(20, 17)}));
    } else if (name == QLatin1String("power")) {
        // A lightning bolt.
        p.setBrush(tint);
        p.drawPolygon(QPolygonF({QPointF(13.5, 2), QPointF(5, 13.5), QPointF(11.5, 13.5),
                                 QPointF(10.5, 22), QPointF(19, 10.5), QPointF(12.5, 10.5)}));
    } else if (name == QLatin1String("guide")) {
        // A compass: the needle's north half is solid.
        p.setBrush(tint);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        const QPointF north(16.2, 7.8), south(7.8, 16.2);
        const QPointF left(10.2, 10.2), right(13.8, 13.8);
        p.setPen(iconPen(ink, 1.4));
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({north, right, left}));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({south, left, right}));
    } else if (name == QLatin1String("order")) {
        // A shopping cart.
        QPainterPath basket;
        basket.moveTo(6.2, 7);
        basket.lineTo(20.5, 7);
        basket.lineTo(18.5, 14.5);
        basket.lineTo(8, 14.5);
        basket.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawPath(basket);
        p.setPen(iconPen(ink));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(2, 3.5), QPointF(5, 3.5), QPointF(8, 14.5),
                                  QPointF(18.5, 14.5), QPointF(20.5, 7), QPointF(6.2, 7)}));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(9.5, 19.5), 2, 2);
        p.drawEllipse(QPointF(17.5, 19.5), 2, 2);
    } else if (name == QLatin1String("history")) {
        // A clock face inside an arrow turning back.
        const QPointF c(12, 12);
        const double r = 8.5;
        p.setBrush(tint);
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, r - 1, r - 1);
        p.setBrush(Qt::NoBrush);
        p.setPen(iconPen(ink));
        const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
        p.drawArc(circle, -125 * 16, 277 * 16);
        const QPointF end = polar(c, r, 152);
        SkinPainting::paintArrowTip(
            p, end, QPointF(-std::sin(152 * M_PI / 180.0), -std::cos(152 * M_PI / 180.0)), 3.2,
            ink);
        p.drawPolyline(QPolygonF({QPointF(12, 7.5), QPointF(12, 12), QPointF(15, 14)}));
    } else if (name == QLatin1String("about")) {
        // "i" in a circle.
        p.setBrush(tint);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(12, 10.5), QPointF(12, 17.5));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(12, 7.2), 1.4, 1.4);
    }
}

QImage entry(const QImage& background, const MainWindowArt::NavEntry& place, Look look, bool last)
{
    QImage image = background.copy(place.place).convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    // Column 0 is the window's outer edge and stays as it is; the last entry's bottom
    // meets the column's border, which already separates it.
    const QRect face(1, 0, w - 1, last ? h : h - 1);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);

    QColor ink = SkinPalette::Focus;
    QColor captionColour = SkinPalette::Text;
    QColor tint = Qt::transparent;
    switch (look) {
    case Look::Normal:
        break;
    case Look::Hover: {
        QLinearGradient light(0, 0, 0, h);
        light.setColorAt(0, QColor(255, 255, 255, 215));
        light.setColorAt(1, QColor(255, 255, 255, 140));
        p.fillRect(face, light);
        p.fillRect(QRect(1, 0, 3, face.height()),
                   SkinPainting::mix(SkinPalette::Focus, SkinPalette::Panel, 0.55));
        ink = SkinPalette::HeadingText;
        captionColour = SkinPalette::HeadingText;
        break;
    }
    case Look::Current: {
        QLinearGradient white(0, 0, 0, h);
        white.setColorAt(0, SkinPalette::Panel);
        white.setColorAt(1,
                         SkinPainting::mix(SkinPalette::Panel, SkinPalette::FrameHighlight, 0.6));
        p.fillRect(face, white);
        QLinearGradient bar(0, 0, 0, h);
        bar.setColorAt(0, SkinPalette::Focus);
        bar.setColorAt(1, SkinPalette::HeadingText);
        p.fillRect(QRect(1, 0, 4, face.height()), bar);
        ink = SkinPalette::HeadingText;
        captionColour = SkinPalette::HeadingText;
        tint = SkinPainting::mix(SkinPalette::Focus, SkinPalette::Panel, 0.82);
        break;
    }
    }
    if (look != Look::Current)
        p.fillRect(QRect(1, 0, w - 1, 1), QColor(255, 255, 255, 150)); // a faint lit top edge
    if (!last)
        p.fillRect(QRect(1, h - 1, w - 1, 1), Separator);

    const int contentHeight = face.height();
    QImage icon = SkinPainting::iconLayer(IconSize);
    {
        QPainter ip(&icon);
        paintIcon(ip, QLatin1String(place.name), ink, tint);
    }
    p.drawImage(QPoint(IconLeft, (contentHeight - IconSize) / 2), icon);

    p.setFont(SkinPainting::font(14, look == Look::Current));
    p.setPen(captionColour);
    p.drawText(QRect(CaptionLeft, 0, w - CaptionLeft - 30, contentHeight),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(place.caption));

    if (look == Look::Current) {
        // A small chevron pointing at the page it opened.
        const double cy = contentHeight / 2.0;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(SkinPainting::iconPen(SkinPalette::Focus, 2.0));
        p.drawPolyline(QPolygonF(
            {QPointF(w - 24, cy - 4.5), QPointF(w - 19.5, cy), QPointF(w - 24, cy + 4.5)}));
    }
    return image;
}

// The entry must carry the window's outer edge on, and in its normal look the panel's own
// colour at its right, so it cannot be told from the background there. The file is lossless,
// so what holds for the drawing holds for the stored picture.
QString checkSeams(const QImage& background, const QRect& place, bool normal, const QImage& drawn)
{
    const auto behind = [&](int x, int y) {
        return background.pixel(place.x() + x, place.y() + y);
    };
    QList<QPoint> seam;
    for (int y = 0; y < drawn.height(); ++y)
        seam.append(QPoint(0, y));
    if (normal)
        for (int y = 1; y < drawn.height() - 1; ++y)
            seam.append(QPoint(drawn.width() - 1, y));
    for (const QPoint& at : seam) {
        if ((drawn.pixel(at) | 0xff000000u) != (behind(at.x(), at.y()) | 0xff000000u))
            return QStringLiteral("drawn (%1,%2) differs from the background")
                .arg(at.x())
                .arg(at.y());
    }
    return {};
}

} // namespace

std::vector<Picture> pictures(const QImage& background)
{
    std::vector<Picture> out;
    const std::pair<const char*, Look> looks[] = {
        {"", Look::Normal}, {"-hover", Look::Hover}, {"-current", Look::Current}};
    const auto& entries = MainWindowArt::NavEntries;
    for (const MainWindowArt::NavEntry& e : entries) {
        const bool last = &e == &entries[std::size(entries) - 1];
        for (const auto& [suffix, look] : looks) {
            Picture picture{
                QStringLiteral("nav/%1%2.png").arg(QLatin1String(e.name), QLatin1String(suffix)),
                entry(background, e, look, last)};
            picture.requiredSize = e.place.size();
            const bool normal = look == Look::Normal;
            const QRect place = e.place;
            picture.extraCheck = [background, place, normal](const QImage& drawn, const QImage&) {
                return checkSeams(background, place, normal, drawn);
            };
            out.push_back(picture);
        }
    }
    return out;
}

} // namespace NavigationArt
