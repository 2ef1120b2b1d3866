#pragma once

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

// One skin file: where it goes and what the read-back check expects. The file name's suffix
// picks the format: .jpg, .png (kept exact, with transparency where the image has alpha) or
// .bmp (24 bits, or 4 bits for an indexed image of at most 16 colours).
struct Picture
{
    // The message frame pieces are stretched by the program, so they must not vary along
    // the direction they are stretched in.
    enum class Stretch
    {
        None,
        Horizontal,
        Vertical
    };

    Picture(QString relativePath, QImage drawn)
        : path(std::move(relativePath)), image(std::move(drawn))
    {
    }

    QString path; // relative to the assets directory
    QImage image;
    std::optional<QSize> requiredSize; // the size the program lays the picture out at
    std::optional<int> bmpBits;        // .bmp only: the bits per pixel the file must have
    std::optional<qint64> fileBytes;   // the length the file must have
    Stretch stretch = Stretch::None;
    int jpegQuality = 95;
    // A further check, given the picture as drawn and as read back from the file;
    // returns what is wrong, or nothing.
    std::function<QString(const QImage& drawn, const QImage& stored)> extraCheck;
};
