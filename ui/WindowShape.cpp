#include "WindowShape.h"

#include "Pictures.h"

#include <QImage>
#include <QWidget>

#include <vector>

QRegion regionFromMask(const QImage& mask, QRgb keyColor)
{
    const QImage image = mask.convertToFormat(QImage::Format_RGB32);
    const QRgb key = keyColor | 0xFF000000;
    std::vector<QRect> runs;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && line[x] == key)
                ++x;
            const int start = x;
            while (x < image.width() && line[x] != key)
                ++x;
            if (x > start)
                runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    region.setRects(runs.data(), int(runs.size()));
    return region;
}

bool ApplyWindowShape(QWidget* window, const QByteArray& maskPicture, QRgb keyColor)
{
    const QImage mask = decodePicture(maskPicture);
    if (mask.isNull())
        return false;
    window->setMask(regionFromMask(mask, keyColor));
    return true;
}
