#include "MainWindowArt.h"

#include "CommandButtonArt.h"
#include "NavigationArt.h"
#include "SkinPainting.h"
#include "SkinPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

using SkinPainting::ButtonState;

namespace MainWindowArt {
namespace {

// Where the window's own widgets sit on the background.
constexpr int BandHeight = 107; // rows 0..106, the last one a separator
const QRect TitleButtons(697, 1, 96, 18);
constexpr QRect CommandArea(614, 45, 172, 49);
const QRect NavCaption(0, 107, 235, 30);
constexpr QRect NavColumn(0, 136, 235, 375);
const QRect Content(240, 107, 560, 438);
const QRect StatusStrip(0, 544, 800, 26);

// The entries are cut from the column's inside (plus the window edge at x = 0), one under
// the other with no gap, so together they cover it exactly.
constexpr bool navEntriesFillTheColumn()
{
    int top = NavColumn.top() + 1;
    for (const NavEntry& e : NavEntries) {
        if (e.place.left() != 0 || e.place.right() != NavColumn.right() - 1 || e.place.top() != top)
            return false;
        top = e.place.bottom() + 1;
    }
    return top == NavColumn.bottom();
}
static_assert(navEntriesFillTheColumn(), "navigation entries must tile the column's inside");

// The command buttons are cut from the band, which is kept plain only inside CommandArea.
constexpr bool commandButtonsOnCalmBand()
{
    int previousRight = CommandArea.left() - 1;
    for (const CommandButton& b : CommandButtons) {
        if (b.place.left() <= previousRight || b.place.right() > CommandArea.right() ||
            b.place.top() < CommandArea.top() || b.place.bottom() > CommandArea.bottom())
            return false;
        previousRight = b.place.right();
    }
    return true;
}
static_assert(commandButtonsOnCalmBand(), "command buttons must lie on the plain band, apart");

const QString ProductName = QStringLiteral("Corvatin");
const QString Subtitle = QStringLiteral("钽电容选型与订购助手");

// Qt writes an indexed picture of at most sixteen colours with 4 bits per pixel. Only the
// key colour matters to the program; the palette is padded to the sixteen entries a 4-bit
// bitmap carries in full.
QImage shapeMask()
{
    QImage mask(Width, Height, QImage::Format_Indexed8);
    QList<QRgb> palette(16, qRgb(0, 0, 0));
    palette[0] = qRgb(255, 255, 255);
    palette[1] = SkinPalette::Key.rgb();
    mask.setColorTable(palette);
    mask.fill(0);
    // The three outermost pixels of each corner are cut away to round the window.
    for (int cx : {0, Width - 1}) {
        for (int cy : {0, Height - 1}) {
            const int dx = cx == 0 ? 1 : -1;
            const int dy = cy == 0 ? 1 : -1;
            mask.setPixel(cx, cy, 1);
            mask.setPixel(cx + dx, cy, 1);
            mask.setPixel(cx, cy + dy, 1);
        }
    }
    return mask;
}

QString checkMask(const QImage&, const QImage& decoded)
{
    const QList<QPoint> cut = {{0, 0},   {1, 0},   {0, 1},   {799, 0},   {798, 0},   {799, 1},
                               {0, 569}, {1, 569}, {0, 568}, {799, 569}, {798, 569}, {799, 568}};
    for (int y = 0; y < decoded.height(); ++y) {
        for (int x = 0; x < decoded.width(); ++x) {
            const QRgb want = cut.contains(QPoint(x, y)) ? qRgb(255, 0, 255) : qRgb(255, 255, 255);
            if ((decoded.pixel(x, y) | 0xff000000u) != want)
                return QStringLiteral("mask pixel (%1,%2) has the wrong colour").arg(x).arg(y);
        }
    }
    return {};
}

// The title and command buttons are drawn over the band, so it must stay plain behind them.
QString checkCalmAreas(const QImage& drawn, const QImage&)
{
    for (const QRect& area : {TitleButtons, CommandArea}) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (drawn.pixel(x, y) != drawn.pixel(area.left(), y))
                    return QStringLiteral("the band is not plain at (%1,%2)").arg(x).arg(y);
            }
        }
    }
    return {};
}

void fillRows(QPainter& p, const QRect& rect, const QColor& top, const QColor& bottom)
{
    for (int row = 0; row < rect.height(); ++row) {
        const double t = rect.height() > 1 ? double(row) / (rect.height() - 1) : 0.0;
        p.fillRect(rect.left(), rect.top() + row, rect.width(), 1,
                   SkinPainting::mix(top, bottom, t));
    }
}

void drawBorder(QPainter& p, const QRect& rect, const QColor& colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(colour);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect.adjusted(0, 0, -1, -1));
    p.restore();
}

// A soft light behind the name, kept well clear of the buttons at the right.
void paintBandGlow(QPainter& p, const QRect& band, const QPointF& centre, double radius)
{
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, QColor(120, 170, 230, 46));
    glow.setColorAt(0.6, QColor(120, 170, 230, 14));
    glow.setColorAt(1, QColor(120, 170, 230, 0));
    p.save();
    p.setClipRect(band.adjusted(0, 2, 0, -1));
    p.fillRect(band, glow);
    p.restore();
}

QImage background()
{
    QImage image(Width, Height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    fillRows(p, QRect(0, BandHeight, Width, Height - BandHeight), SkinPalette::FrameLight,
             SkinPainting::mix(SkinPalette::FrameLight, SkinPalette::FrameMid, 0.35));

    const QRect band(0, 0, Width, BandHeight);
    for (int row = 0; row < BandHeight; ++row)
        p.fillRect(0, row, Width, 1, SkinPainting::bandRow(row, BandHeight));
    paintBandGlow(p, band, QPointF(110, 30), 330);

    SkinPainting::paintMark(p, QRectF(24, 29, 48, 48));
    p.setPen(SkinPalette::CaptionText);
    p.setFont(SkinPainting::font(30, true));
    p.drawText(QPointF(88, 55), ProductName);
    p.setPen(SkinPalette::SubtitleText);
    p.setFont(SkinPainting::font(14));
    p.drawText(QPointF(89, 78), Subtitle);

    // Navigation caption and column.
    fillRows(p, NavCaption.adjusted(1, 1, -1, -1), SkinPalette::FrameHighlight,
             SkinPainting::mix(SkinPalette::FrameLight, SkinPalette::FrameMid, 0.55));
    drawBorder(p, NavCaption, SkinPalette::PanelBorder);
    p.fillRect(QRect(12, 117, 3, 11), SkinPalette::Focus);
    p.setPen(SkinPalette::HeadingText);
    p.setFont(SkinPainting::font(13, true));
    p.drawText(QRect(22, 108, 200, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("功能导航"));

    fillRows(p, NavColumn.adjusted(1, 1, -1, -1),
             SkinPainting::mix(SkinPalette::FrameLight, SkinPalette::Panel, 0.45),
             SkinPalette::FrameLight);
    drawBorder(p, NavColumn, SkinPalette::PanelBorder);

    p.fillRect(Content, SkinPalette::Panel);
    drawBorder(p, Content, SkinPalette::PanelBorder);

    fillRows(p, StatusStrip.adjusted(0, 1, 0, 0),
             SkinPainting::mix(SkinPalette::FrameLight, SkinPalette::Panel, 0.3),
             SkinPainting::mix(SkinPalette::FrameLight, SkinPalette::FrameMid, 0.5));
    p.fillRect(QRect(0, StatusStrip.top(), Width, 1), SkinPalette::PanelBorder);

    // The outer edge, drawn last so every panel meets it.
    drawBorder(p, image.rect(), SkinPalette::BandEdge);
    p.end();
    // The mask cuts three pixels per corner; the pixel inside them carries the edge on.
    for (const QPoint& inner :
         {QPoint(1, 1), QPoint(Width - 2, 1), QPoint(1, Height - 2), QPoint(Width - 2, Height - 2)})
        image.setPixelColor(inner, SkinPalette::BandEdge);
    return image;
}

QImage splash()
{
    const int w = 488;
    const int h = 246;
    const int stripTop = 206;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRect band(0, 0, w, stripTop);
    for (int row = 0; row < stripTop; ++row)
        p.fillRect(0, row, w, 1, SkinPainting::bandRow(row, stripTop + 1));
    paintBandGlow(p, band, QPointF(120, 70), 300);

    // Faint rings off to the right, where the splash has room for them.
    p.save();
    p.setClipRect(band.adjusted(1, 2, -1, 0));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 5; ++i) {
        p.setPen(QPen(QColor(255, 255, 255, 16 - 2 * i), 1.0));
        p.drawEllipse(QPointF(w + 30, stripTop + 30), 110.0 + 42 * i, 110.0 + 42 * i);
    }
    p.restore();

    SkinPainting::paintMark(p, QRectF(40, 66, 56, 56));
    p.setPen(SkinPalette::CaptionText);
    p.setFont(SkinPainting::font(38, true));
    p.drawText(QPointF(114, 100), ProductName);
    p.setPen(SkinPalette::SubtitleText);
    p.setFont(SkinPainting::font(16));
    p.drawText(QPointF(116, 128), Subtitle);

    const QRect strip(0, stripTop, w, h - stripTop);
    fillRows(p, strip, SkinPalette::FrameHighlight,
             SkinPainting::mix(SkinPalette::FrameLight, SkinPalette::FrameMid, 0.3));
    p.fillRect(QRect(0, stripTop, w, 1), SkinPalette::BandEdge);
    p.setFont(SkinPainting::font(12));
    p.setPen(SkinPalette::Text);
    p.drawText(strip.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("正在载入元件目录…"));
    p.setPen(QColor(0x5A, 0x6F, 0x88));
    p.drawText(strip.adjusted(0, 0, -16, 0), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Version 1.6"));

    drawBorder(p, image.rect(), SkinPalette::BandEdge);
    return image;
}

QImage searchButton(ButtonState state)
{
    const QImage face = SkinPainting::pushButton(QSize(67, 27), QStringLiteral("搜 索"), state, 13);
    return SkinPainting::flattenOnto(face, SkinPalette::Panel);
}

enum class TitleGlyph
{
    Minimise,
    Restore,
    Close
};

QImage titleButton(const QImage& backdrop, const QRect& place, TitleGlyph glyph, ButtonState state)
{
    QImage image = backdrop.copy(place);
    QPainter p(&image);
    const QRect all = image.rect();
    if (glyph == TitleGlyph::Close && state != ButtonState::Normal) {
        const QColor red =
            state == ButtonState::Hover ? SkinPalette::Alert : SkinPalette::AlertPressed;
        QLinearGradient fill(0, 0, 0, all.height());
        fill.setColorAt(0, SkinPainting::mix(red, Qt::white, 0.12));
        fill.setColorAt(1, red);
        p.fillRect(all, fill);
    } else if (state == ButtonState::Hover) {
        p.fillRect(all, QColor(255, 255, 255, 38));
    } else if (state == ButtonState::Pressed) {
        p.fillRect(all, QColor(0, 10, 30, 60));
    }

    const QColor ink(255, 255, 255, state == ButtonState::Normal ? 225 : 255);
    const int cx = all.width() / 2;
    const int cy = all.height() / 2;
    switch (glyph) {
    case TitleGlyph::Minimise:
        p.fillRect(QRect(cx - 5, cy + 3, 10, 2), ink);
        break;
    case TitleGlyph::Restore:
        // Two overlapping windows: the rear one only shows its top and right edges.
        p.setPen(ink);
        p.drawLine(cx - 2, cy - 5, cx + 5, cy - 5);
        p.drawLine(cx + 5, cy - 5, cx + 5, cy + 1);
        p.drawLine(cx - 2, cy - 5, cx - 2, cy - 3);
        p.drawLine(cx + 3, cy + 1, cx + 5, cy + 1);
        p.drawRect(QRect(cx - 5, cy - 2, 7, 6));
        p.drawLine(cx - 5, cy - 1, cx + 2, cy - 1);
        break;
    case TitleGlyph::Close:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx - 4, cy - 4), QPointF(cx + 4, cy + 4));
        p.drawLine(QPointF(cx + 4, cy - 4), QPointF(cx - 4, cy + 4));
        break;
    }
    return image;
}

// The mark from the title band, large, on its own band-coloured tile, for the white about page.
QImage aboutEmblem()
{
    QImage image(AboutEmblemSize, QImage::Format_RGB32);
    image.fill(SkinPalette::Panel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF tile(12, 9, 104, 104);
    const double radius = 104 * 7.0 / 48.0; // the band mark's rounding, scaled
    // A soft shadow, built up from widening faint outlines.
    p.setBrush(Qt::NoBrush);
    for (int i = 6; i >= 1; --i) {
        p.setPen(QPen(QColor(20, 40, 70, 9), 2.0 * i));
        p.drawRoundedRect(tile.translated(0, 3), radius, radius);
    }

    QLinearGradient fill(0, tile.top(), 0, tile.bottom());
    fill.setColorAt(0, SkinPalette::BandSheen);
    fill.setColorAt(0.25, SkinPalette::BandTop);
    fill.setColorAt(1, SkinPalette::BandBottom);
    p.setPen(QPen(SkinPalette::BandEdge, 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(tile.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    SkinPainting::paintMark(p, tile.adjusted(4, 4, -4, -4));
    return image;
}

} // namespace

std::vector<Picture> pictures()
{
    std::vector<Picture> out;
    Picture mask{QStringLiteral("main/shape-mask.bmp"), shapeMask()};
    mask.bmpBits = 4;
    mask.fileBytes = 14 + 40 + 16 * 4 + qint64((Width * 4 + 31) / 32 * 4) * Height;
    mask.extraCheck = checkMask;
    out.push_back(mask);

    const QImage back = background();
    Picture backPicture{QStringLiteral("main/background.jpg"), back};
    backPicture.extraCheck = checkCalmAreas;
    out.push_back(backPicture);
    out.push_back({QStringLiteral("main/splash.jpg"), splash()});
    for (const auto& [name, state] :
         {std::pair{"normal", ButtonState::Normal}, std::pair{"hover", ButtonState::Hover}}) {
        out.push_back(
            {QStringLiteral("main/search-%1.png").arg(QLatin1String(name)), searchButton(state)});
    }

    struct TitleButton
    {
        const char* name;
        TitleGlyph glyph;
        QRect place;
    };
    const TitleButton buttons[] = {
        {"minimise", TitleGlyph::Minimise, QRect(TitleButtons.left(), TitleButtons.top(), 26, 18)},
        {"restore", TitleGlyph::Restore,
         QRect(TitleButtons.left() + 26, TitleButtons.top(), 26, 18)},
        {"close", TitleGlyph::Close, QRect(TitleButtons.left() + 52, TitleButtons.top(), 44, 18)},
    };
    const std::pair<const char*, ButtonState> states[] = {{"normal", ButtonState::Normal},
                                                          {"hover", ButtonState::Hover},
                                                          {"pressed", ButtonState::Pressed}};
    for (const auto& button : buttons) {
        for (const auto& [stateName, state] : states) {
            out.push_back({QStringLiteral("main/%1-%2.png")
                               .arg(QLatin1String(button.name), QLatin1String(stateName)),
                           titleButton(back, button.place, button.glyph, state)});
        }
    }

    for (Picture& picture : NavigationArt::pictures(back))
        out.push_back(std::move(picture));
    for (Picture& picture : CommandButtonArt::pictures(back))
        out.push_back(std::move(picture));
    Picture about{QStringLiteral("main/about.png"), aboutEmblem()};
    about.requiredSize = AboutEmblemSize;
    out.push_back(about);
    return out;
}

} // namespace MainWindowArt
