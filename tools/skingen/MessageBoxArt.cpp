#include "MessageBoxArt.h"

#include "SkinPainting.h"
#include "SkinPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <functional>

using SkinPainting::ButtonState;

namespace MessageBoxArt {
namespace {

// Side and bottom frame, by distance from the outer edge: dark edge, a light bevel,
// then the thin border that meets the message area.
QColor frameAt(int depth)
{
    switch (depth) {
    case 0:
        return SkinPalette::BandEdge;
    case 1:
        return SkinPalette::FrameHighlight;
    case 2:
        return SkinPalette::FrameLight;
    case 3:
        return SkinPainting::mix(SkinPalette::FrameLight, SkinPalette::FrameMid, 0.5);
    case 4:
        return SkinPalette::FrameMid;
    default:
        return SkinPalette::PanelBorder;
    }
}

// What lies outside the rounded corner: a neutral grey-blue that sits well on most desktops.
const QColor Outside(0x9C, 0xAA, 0xBB);

// Rounds the corner at `corner` (one of the image's corners); `inward` points into the window.
void roundCorner(QImage& image, QPoint corner, QPoint inward)
{
    const QColor edge = SkinPalette::BandEdge;
    image.setPixelColor(corner, SkinPainting::mix(edge, Outside, 0.75));
    image.setPixelColor(corner + QPoint(inward.x(), 0), SkinPainting::mix(edge, Outside, 0.3));
    image.setPixelColor(corner + QPoint(0, inward.y()), SkinPainting::mix(edge, Outside, 0.3));
    image.setPixelColor(corner + inward, edge);
}

QImage piece(int w, int h, const std::function<QColor(int x, int y)>& colourAt)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, colourAt(x, y));
    return image;
}

QImage topCorner(bool left)
{
    QImage image = piece(FrameWidth, BandHeight, [left](int x, int y) {
        const int depth = left ? x : FrameWidth - 1 - x;
        return depth == 0 ? SkinPalette::BandEdge : SkinPainting::bandRow(y, BandHeight);
    });
    roundCorner(image, QPoint(left ? 0 : FrameWidth - 1, 0), QPoint(left ? 1 : -1, 1));
    return image;
}

QImage bottomCorner(bool left)
{
    const int size = FrameWidth + 1;
    QImage image = piece(size, size, [left, size](int x, int y) {
        const int fromSide = left ? x : size - 1 - x;
        const int fromBottom = size - 1 - y;
        if (fromSide >= FrameWidth && fromBottom >= FrameWidth)
            return SkinPalette::MessageBackground;
        return frameAt(std::min(fromSide, fromBottom));
    });
    roundCorner(image, QPoint(left ? 0 : size - 1, size - 1), QPoint(left ? 1 : -1, -1));
    return image;
}

QImage closeButton(ButtonState state)
{
    const QSize size(16, 20);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const bool lit = state != ButtonState::Normal;
    if (lit) {
        QLinearGradient fill(0, 0, 0, size.height());
        fill.setColorAt(0, SkinPainting::mix(SkinPalette::Alert, Qt::white, 0.15));
        fill.setColorAt(1, SkinPalette::Alert);
        p.setPen(QPen(SkinPalette::AlertPressed, 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 2.5, 2.5);
    }
    p.setPen(QPen(QColor(255, 255, 255, lit ? 255 : 230), 1.7, Qt::SolidLine, Qt::RoundCap));
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    p.drawLine(c + QPointF(-3.8, -3.8), c + QPointF(3.8, 3.8));
    p.drawLine(c + QPointF(3.8, -3.8), c + QPointF(-3.8, 3.8));
    p.end();
    return image;
}

enum class WindowGlyph
{
    Minimise,
    Maximise
};

// 24-bit bitmaps with a magenta key: drawn without antialiasing so no pink fringe shows.
QImage windowButton(WindowGlyph glyph, ButtonState state)
{
    QImage image(19, 19, QImage::Format_RGB32);
    image.fill(SkinPalette::Key);
    QPainter p(&image);
    if (state != ButtonState::Normal) {
        const bool hover = state == ButtonState::Hover;
        const QColor face = hover ? QColor(0x4A, 0x76, 0xAE) : QColor(0x17, 0x33, 0x5A);
        const QColor rim = hover ? QColor(0x6B, 0x93, 0xC4) : QColor(0x10, 0x25, 0x42);
        p.fillRect(QRect(1, 1, 17, 17), rim);
        p.fillRect(QRect(2, 2, 15, 15), face);
        // Cut the corners of the rim so the square reads as rounded.
        for (const QPoint& corner : {QPoint(1, 1), QPoint(17, 1), QPoint(1, 17), QPoint(17, 17)})
            p.fillRect(QRect(corner, QSize(1, 1)), SkinPalette::Key);
    }
    const QColor ink = Qt::white;
    if (glyph == WindowGlyph::Minimise) {
        p.fillRect(QRect(5, 12, 9, 2), ink);
    } else {
        p.setPen(ink);
        p.drawRect(QRect(5, 5, 8, 8));
        p.drawLine(5, 6, 13, 6);
    }
    return image;
}

QImage messageButton(const QString& caption, ButtonState state)
{
    return SkinPainting::pushButton(QSize(75, 21), caption, state, 12);
}

enum class IconKind
{
    Information,
    Question,
    Error
};

QImage icon(IconKind kind)
{
    const int size = 56;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QColor light, deep;
    switch (kind) {
    case IconKind::Information:
        light = QColor(0x4F, 0x8D, 0xD6);
        deep = QColor(0x1F, 0x4E, 0x8C);
        break;
    case IconKind::Question:
        light = QColor(0x3F, 0xA0, 0xB2);
        deep = QColor(0x17, 0x62, 0x73);
        break;
    case IconKind::Error:
        light = QColor(0xE2, 0x5B, 0x4F);
        deep = QColor(0xA3, 0x27, 0x1E);
        break;
    }
    const QPointF centre(28, 27);
    const double radius = 22;

    // A soft shadow under the disc.
    QRadialGradient shadow(QPointF(28, 30.5), radius + 3.5);
    shadow.setColorAt(0.78, QColor(20, 40, 70, 60));
    shadow.setColorAt(1, QColor(20, 40, 70, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(28, 30.5), radius + 3.5, radius + 3.5);

    QRadialGradient body(centre + QPointF(-7, -9), radius * 1.55);
    body.setColorAt(0, light);
    body.setColorAt(1, deep);
    p.setBrush(body);
    p.setPen(QPen(SkinPainting::mix(deep, Qt::black, 0.15), 1));
    p.drawEllipse(centre, radius, radius);

    // A faint gloss on the upper half.
    QLinearGradient gloss(0, centre.y() - radius, 0, centre.y());
    gloss.setColorAt(0, QColor(255, 255, 255, 70));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QPointF(centre.x(), centre.y() - radius * 0.42), radius * 0.78, radius * 0.55);

    p.setBrush(Qt::white);
    switch (kind) {
    case IconKind::Information:
        p.drawEllipse(QPointF(28, 16.5), 3.2, 3.2);
        p.drawRoundedRect(QRectF(25.2, 22.5, 5.6, 16.5), 1.5, 1.5);
        break;
    case IconKind::Question: {
        QPainterPath path;
        path.moveTo(21.5, 20.5);
        path.cubicTo(21.5, 13.5, 34.5, 13.0, 34.5, 20.5);
        path.cubicTo(34.5, 25.0, 28.0, 25.5, 28.0, 30.5);
        p.setPen(QPen(Qt::white, 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(28, 37.5), 3.1, 3.1);
        break;
    }
    case IconKind::Error:
        p.setPen(QPen(Qt::white, 5.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20.5, 19.5), QPointF(35.5, 34.5));
        p.drawLine(QPointF(35.5, 19.5), QPointF(20.5, 34.5));
        break;
    }
    p.end();
    return image;
}

} // namespace

std::vector<Picture> pictures()
{
    using S = Picture::Stretch;
    std::vector<Picture> out;
    const auto frame = [&out](const char* name, const QImage& image, S stretch) {
        Picture picture{QStringLiteral("message/%1.png").arg(QLatin1String(name)), image};
        picture.stretch = stretch;
        out.push_back(picture);
    };
    frame("top-left", topCorner(true), S::None);
    frame("top-middle",
          piece(15, BandHeight, [](int, int y) { return SkinPainting::bandRow(y, BandHeight); }),
          S::Horizontal);
    frame("top-right", topCorner(false), S::None);
    frame("middle-left", piece(FrameWidth, 12, [](int x, int) { return frameAt(x); }), S::Vertical);
    frame("middle-right",
          piece(FrameWidth, 12, [](int x, int) { return frameAt(FrameWidth - 1 - x); }),
          S::Vertical);
    frame("bottom-left", bottomCorner(true), S::None);
    frame("bottom-middle",
          piece(5, FrameWidth, [](int, int y) { return frameAt(FrameWidth - 1 - y); }),
          S::Horizontal);
    frame("bottom-right", bottomCorner(false), S::None);

    // Pictures with transparent surroundings.
    const auto png = [&out](const QString& name, const QImage& image) {
        out.push_back({QStringLiteral("message/%1.png").arg(name), image});
    };
    png(QStringLiteral("close-normal"), closeButton(ButtonState::Normal));
    png(QStringLiteral("close-hover"), closeButton(ButtonState::Hover));

    // The program makes the magenta key of these bitmaps transparent.
    const std::pair<const char*, ButtonState> states[] = {{"normal", ButtonState::Normal},
                                                          {"hover", ButtonState::Hover},
                                                          {"pressed", ButtonState::Pressed}};
    for (const auto& [glyphName, glyph] : {std::pair{"minimise", WindowGlyph::Minimise},
                                           std::pair{"maximise", WindowGlyph::Maximise}}) {
        for (const auto& [stateName, state] : states) {
            Picture picture{QStringLiteral("message/%1-%2.bmp")
                                .arg(QLatin1String(glyphName), QLatin1String(stateName)),
                            windowButton(glyph, state)};
            picture.bmpBits = 24;
            out.push_back(picture);
        }
    }

    png(QStringLiteral("confirm-normal"),
        messageButton(QStringLiteral("确 定"), ButtonState::Normal));
    png(QStringLiteral("confirm-hover"),
        messageButton(QStringLiteral("确 定"), ButtonState::Hover));
    png(QStringLiteral("cancel-normal"),
        messageButton(QStringLiteral("取 消"), ButtonState::Normal));
    png(QStringLiteral("cancel-hover"), messageButton(QStringLiteral("取 消"), ButtonState::Hover));

    png(QStringLiteral("icon-1"), icon(IconKind::Information));
    png(QStringLiteral("icon-2"), icon(IconKind::Question));
    png(QStringLiteral("icon-3"), icon(IconKind::Error));
    return out;
}

} // namespace MessageBoxArt
