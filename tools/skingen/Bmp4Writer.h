#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Writes Windows BMP files with 4 bits per pixel and a 16-entry palette: the form the
// window-shape mask is kept in. Qt reads such files but only writes 1, 8, 24 and 32 bits.
class Bmp4Writer
{
public:
    static constexpr int HeaderBytes = 14 + 40;
    static constexpr int PaletteBytes = 16 * 4;

    static qint64 fileSize(int width, int height)
    {
        return HeaderBytes + PaletteBytes + qint64(rowBytes(width)) * height;
    }
    static int rowBytes(int width) { return ((width * 4 + 31) / 32) * 4; }

    // Fails (empty result, `error` set) when the picture holds more than 16 colours.
    static QByteArray encode(const QImage& image, QString* error = nullptr);
    static bool write(const QImage& image, const QString& path, QString* error = nullptr);
};
