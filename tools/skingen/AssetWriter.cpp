#include "AssetWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

// The format Qt's reader reports for a file of this name, or nothing for a name
// the program's pictures do not use.
QByteArray formatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg"))
        return "jpeg";
    if (suffix == QLatin1String("png"))
        return "png";
    if (suffix == QLatin1String("bmp"))
        return "bmp";
    return {};
}

int bmpBitCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = file.read(30);
    if (header.size() < 30 || !header.startsWith("BM"))
        return -1;
    return static_cast<quint8>(header[28]) | (static_cast<quint8>(header[29]) << 8);
}

void print(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
}

} // namespace

AssetWriter::AssetWriter(const QDir& outDir) : m_outDir(outDir) {}

bool AssetWriter::writeAll(const std::vector<Picture>& pictures)
{
    bool ok = true;
    for (const Picture& picture : pictures) {
        QString failure;
        if (!writeOne(picture, &failure)) {
            print(QStringLiteral("FAILED %1: %2").arg(picture.path, failure));
            ok = false;
        }
    }
    return ok;
}

bool AssetWriter::writeOne(const Picture& picture, QString* failure)
{
    const QString path = m_outDir.filePath(picture.path);
    const QByteArray format = formatOf(path);
    if (format.isEmpty()) {
        *failure = QStringLiteral("the name ends in none of .jpg, .png and .bmp");
        return false;
    }
    if (picture.requiredSize && picture.image.size() != *picture.requiredSize) {
        *failure = QStringLiteral("drawn %1x%2, but laid out at %3x%4")
                       .arg(picture.image.width())
                       .arg(picture.image.height())
                       .arg(picture.requiredSize->width())
                       .arg(picture.requiredSize->height());
        return false;
    }
    // Only PNG keeps transparency; elsewhere it would turn into some colour of the writer's.
    if (format != "png" && picture.image.hasAlphaChannel()) {
        *failure = QStringLiteral("has transparency, which only a .png keeps");
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *failure = QStringLiteral("cannot create the folder");
        return false;
    }

    QImageWriter writer(path, format);
    if (format == "jpeg") {
        writer.setQuality(picture.jpegQuality);
        writer.setOptimizedWrite(true);
    }
    // Indexed pictures go out as they are, so a small palette gives a 4-bit bitmap.
    const QImage image =
        picture.image.format() == QImage::Format_Indexed8
            ? picture.image
            : picture.image.convertToFormat(picture.image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                            : QImage::Format_RGB32);
    if (!writer.write(image)) {
        *failure = writer.errorString();
        return false;
    }
    return check(picture, format, failure);
}

bool AssetWriter::check(const Picture& picture, const QByteArray& format, QString* failure)
{
    const QString path = m_outDir.filePath(picture.path);
    QImageReader reader(path);
    if (reader.format() != format) {
        *failure = QStringLiteral("read back as \"%1\"").arg(QString::fromLatin1(reader.format()));
        return false;
    }
    const QImage decoded = reader.read().convertToFormat(QImage::Format_ARGB32);
    if (decoded.isNull()) {
        *failure = reader.errorString();
        return false;
    }
    if (decoded.size() != picture.image.size()) {
        *failure = QStringLiteral("read back as %1x%2").arg(decoded.width()).arg(decoded.height());
        return false;
    }

    const QImage expected = picture.image.convertToFormat(QImage::Format_ARGB32);
    QString detail;
    if (format == "jpeg") {
        double total = 0;
        int worst = 0;
        for (int y = 0; y < decoded.height(); ++y) {
            for (int x = 0; x < decoded.width(); ++x) {
                const int spread = channelSpread(decoded.pixel(x, y), expected.pixel(x, y));
                total += spread;
                worst = std::max(worst, spread);
            }
        }
        const double meanError = total / (decoded.width() * decoded.height());
        if (meanError > 3.0) {
            *failure = QStringLiteral("JPEG differs by %1 on average").arg(meanError, 0, 'f', 2);
            return false;
        }
        detail = QStringLiteral("mean error %1, worst %2").arg(meanError, 0, 'f', 2).arg(worst);
    } else {
        // Lossless formats must give back exactly what was drawn.
        for (int y = 0; y < decoded.height(); ++y) {
            for (int x = 0; x < decoded.width(); ++x) {
                const QRgb got = decoded.pixel(x, y);
                const QRgb want = expected.pixel(x, y);
                const bool same = qAlpha(want) == 0 ? qAlpha(got) == 0 : got == want;
                if (!same) {
                    *failure = QStringLiteral("pixel (%1,%2) is #%3, expected #%4")
                                   .arg(x)
                                   .arg(y)
                                   .arg(got, 8, 16, QLatin1Char('0'))
                                   .arg(want, 8, 16, QLatin1Char('0'));
                    return false;
                }
            }
        }
        detail = picture.image.hasAlphaChannel() ? QStringLiteral("pixels exact, with alpha")
                                                 : QStringLiteral("pixels exact");
    }

    const qint64 bytes = QFileInfo(path).size();
    if (picture.bmpBits) {
        const int bits = bmpBitCount(path);
        if (bits != *picture.bmpBits) {
            *failure = QStringLiteral("written with %1 bits per pixel, not %2")
                           .arg(bits)
                           .arg(*picture.bmpBits);
            return false;
        }
        detail += QStringLiteral(", %1 bpp").arg(bits);
    }
    if (picture.fileBytes && bytes != *picture.fileBytes) {
        *failure = QStringLiteral("%1 bytes long, not %2").arg(bytes).arg(*picture.fileBytes);
        return false;
    }

    if (picture.stretch != Picture::Stretch::None) {
        const bool alongX = picture.stretch == Picture::Stretch::Horizontal;
        int worst = 0;
        for (int y = 0; y < decoded.height(); ++y)
            for (int x = 0; x < decoded.width(); ++x)
                worst = std::max(worst,
                                 channelSpread(decoded.pixel(x, y),
                                               alongX ? decoded.pixel(0, y) : decoded.pixel(x, 0)));
        if (worst > 1) {
            *failure = QStringLiteral("varies by %1 along its stretch direction").arg(worst);
            return false;
        }
        detail += alongX ? QStringLiteral(", rows uniform") : QStringLiteral(", columns uniform");
    }

    if (picture.extraCheck) {
        const QString problem = picture.extraCheck(picture.image, decoded);
        if (!problem.isEmpty()) {
            *failure = problem;
            return false;
        }
    }

    print(QStringLiteral("wrote %1  %2x%3  %4 bytes  (%5, %6)")
              .arg(picture.path.leftJustified(34))
              .arg(picture.image.width())
              .arg(picture.image.height())
              .arg(bytes, 6)
              .arg(QString::fromLatin1(format), detail));
    return true;
}

bool AssetWriter::writeResourceFile(const std::vector<Picture>& pictures)
{
    QSaveFile file(m_outDir.filePath(QStringLiteral("assets.qrc")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const Picture& picture : pictures)
        out << "    <file>" << picture.path << "</file>\n";
    out << "</qresource>\n</RCC>\n";
    out.flush();
    if (!file.commit())
        return false;
    print(QStringLiteral("wrote assets.qrc (%1 files)").arg(pictures.size()));
    return true;
}
