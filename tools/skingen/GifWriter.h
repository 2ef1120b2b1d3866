#pragma once

#include "ColourQuantiser.h"

#include <QByteArray>
#include <QImage>

#include <optional>

// Writes single-frame GIF89a files: one global palette, LZW image data and, when a
// transparent key colour is given, a Graphic Control Extension naming its index.
// Qt reads GIF but cannot write it.
class GifWriter
{
public:
    explicit GifWriter(std::optional<QRgb> transparentKey = std::nullopt);

    QByteArray encode(const QImage& image);
    bool write(const QImage& image, const QString& path, QString* error = nullptr);

    // The picture as a decoder should return it after the last encode():
    // quantised colours, and alpha 0 where the key was.
    const QImage& expectedDecode() const { return m_expected; }

    // Exposed for tests: the LZW code stream for `indices` with the given minimum code size.
    static QByteArray compress(const std::vector<quint8>& indices, int minCodeSize);

private:
    std::optional<QRgb> m_key;
    QImage m_expected;
};
