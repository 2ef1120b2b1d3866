#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Baseline JPEG with full-resolution colour (4:4:4). Qt's writer always halves the colour
// resolution, which turns the thin blue borders of small skin pieces grey and smeared.
// Huffman tables are built for each picture from its own symbol counts.
class JpegWriter
{
public:
    explicit JpegWriter(int quality = 92);

    QByteArray encode(const QImage& image) const;
    bool write(const QImage& image, const QString& path, QString* error = nullptr) const;

private:
    int m_quality;
};
