#include "Bmp4Writer.h"

#include "FileBytes.h"

#include <QFile>
#include <QVector>

#include <algorithm>

namespace {

void putLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

QByteArray Bmp4Writer::encode(const QImage& source, QString* error)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    QVector<QRgb> palette;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = line[x] | 0xff000000u;
            if (palette.contains(rgb))
                continue;
            if (palette.size() == 16) {
                if (error)
                    *error = QStringLiteral("more than 16 colours");
                return {};
            }
            palette.append(rgb);
        }
    }
    // Sorted so the same picture always gives the same bytes.
    std::sort(palette.begin(), palette.end());

    const int stride = rowBytes(image.width());
    const quint32 pixelBytes = quint32(stride) * image.height();
    const quint32 dataOffset = HeaderBytes + PaletteBytes;

    QByteArray out;
    out.reserve(int(dataOffset + pixelBytes));
    out.append("BM", 2);
    putLe(out, dataOffset + pixelBytes, 4);
    putLe(out, 0, 4); // reserved
    putLe(out, dataOffset, 4);

    putLe(out, 40, 4);
    putLe(out, quint32(image.width()), 4);
    putLe(out, quint32(image.height()), 4); // positive: rows run bottom-up
    putLe(out, 1, 2);                       // planes
    putLe(out, 4, 2);                       // bits per pixel
    putLe(out, 0, 4);                       // BI_RGB, uncompressed
    putLe(out, pixelBytes, 4);
    putLe(out, 2835, 4); // 72 dpi
    putLe(out, 2835, 4);
    putLe(out, 16, 4); // colours used
    putLe(out, 0, 4);  // all colours important

    for (int i = 0; i < 16; ++i) {
        const QRgb rgb = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        out.append(char(qBlue(rgb)));
        out.append(char(qGreen(rgb)));
        out.append(char(qRed(rgb)));
        out.append(char(0));
    }

    QByteArray row(stride, '\0');
    for (int y = image.height() - 1; y >= 0; --y) {
        row.fill('\0');
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int index = int(palette.indexOf(line[x] | 0xff000000u));
            // The left pixel of each pair sits in the high nibble.
            row[x / 2] = char(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
        out.append(row);
    }
    return out;
}

bool Bmp4Writer::write(const QImage& image, const QString& path, QString* error)
{
    const QByteArray bytes = encode(image, error);
    if (bytes.isEmpty())
        return false;
    return writeFileBytes(path, bytes, error);
}
