#include "IconArt.h"

#include "SkinPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace IconArt {
namespace {

// Drawn on a 256-unit square and scaled, so every size shows the same thing:
// a moulded tantalum chip with its polarity band and two end terminations on
// the program's blue title band colour.
QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 256.0, size / 256.0);

    QLinearGradient band(0, 0, 0, 256);
    band.setColorAt(0, SkinPalette::BandSheen);
    band.setColorAt(1, SkinPalette::BandBottom);
    painter.setPen(QPen(SkinPalette::BandEdge, 6));
    painter.setBrush(band);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    // Terminations: bright metal caps at both ends of the body.
    QLinearGradient metal(0, 86, 0, 170);
    metal.setColorAt(0, QColor(0xF2, 0xF4, 0xF7));
    metal.setColorAt(1, QColor(0x9A, 0xA4, 0xB0));
    painter.setPen(QPen(QColor(0x55, 0x5F, 0x6B), 4));
    painter.setBrush(metal);
    painter.drawRoundedRect(QRectF(34, 88, 44, 80), 8, 8);
    painter.drawRoundedRect(QRectF(178, 88, 44, 80), 8, 8);

    // The moulded body in tantalum amber, with the anode band at its left.
    QLinearGradient body(0, 70, 0, 186);
    body.setColorAt(0, QColor(0xFF, 0xC8, 0x4A));
    body.setColorAt(1, QColor(0xD8, 0x8A, 0x10));
    painter.setPen(QPen(QColor(0x7A, 0x4A, 0x05), 5));
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(62, 70, 132, 116), 10, 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x6B, 0x3A, 0x00));
    painter.drawRect(QRectF(76, 73, 22, 110));

    // A plus sign over the band, readable from 32 pixels up.
    if (size >= 32) {
        painter.setBrush(QColor(0xFF, 0xF4, 0xD6));
        painter.drawRect(QRectF(81, 123, 12, 4));
        painter.drawRect(QRectF(85, 119, 4, 12));
    }
    return image;
}

} // namespace

std::vector<Picture> pictures()
{
    std::vector<Picture> result;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        Picture picture(QStringLiteral("icon/corvatin-%1.png").arg(size), icon(size));
        picture.requiredSize = QSize(size, size);
        result.push_back(std::move(picture));
    }
    return result;
}

} // namespace IconArt
