#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

// Largest difference of any channel between two colours.
inline int channelSpread(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// How far a stored JPEG may stray from the drawn pixels where it has to meet the background;
// at quality 100 the pieces stay within 3 levels.
constexpr int SeamTolerance = 4;

// One skin file: where it goes, how it is stored, and what the read-back check expects.
struct Picture
{
    enum class Format
    {
        Jpeg,
        Gif,
        Bmp4,
        Bmp24
    };
    // The message frame pieces are stretched by the program, so they must not vary along
    // the direction they are stretched in.
    enum class Stretch
    {
        None,
        Horizontal,
        Vertical
    };

    Picture(QString path, Format format, QImage image)
        : path(std::move(path)), format(format), image(std::move(image))
    {
    }

    QString path; // relative to the assets directory
    Format format = Format::Jpeg;
    QImage image;
    std::optional<QSize> requiredSize;    // the size the program lays the picture out at
    std::optional<QColor> transparentKey; // GIF only: this colour becomes transparent
    Stretch stretch = Stretch::None;
    int jpegQuality = 92; // small pieces use more: their thin lines show every artefact
    // A further check, given the picture as drawn and as read back from the file;
    // returns what is wrong, or nothing.
    std::function<QString(const QImage& drawn, const QImage& stored)> extraCheck;
};
