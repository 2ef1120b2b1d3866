#pragma once

#include <QImage>
#include <QVector>

#include <optional>

// A picture reduced to palette indices, as a GIF holds it.
struct IndexedPicture
{
    int width = 0;
    int height = 0;
    QVector<QRgb> palette;       // opaque colours; the key, if any, is the last entry
    std::optional<int> keyIndex; // palette entry that stands for "transparent"
    std::vector<quint8> indices; // row-major, width * height
};

class ColourQuantiser
{
public:
    // Reduces `image` to at most `maxColours` entries (transparent key included).
    // Pixels equal to `key` keep an index of their own so they can be made transparent.
    static IndexedPicture quantise(const QImage& image, int maxColours,
                                   std::optional<QRgb> key = std::nullopt);
};
