#include "AssetWriter.h"

#include "Bmp4Writer.h"
#include "GifWriter.h"
#include "JpegWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

QByteArray formatName(Picture::Format format)
{
    switch (format) {
    case Picture::Format::Jpeg:
        return "jpeg";
    case Picture::Format::Gif:
        return "gif";
    case Picture::Format::Bmp4:
    case Picture::Format::Bmp24:
        return "bmp";
    }
    return {};
}

// The name a file of this format must end in, so the program's loaders pick it up right.
QString suffixOf(Picture::Format format)
{
    switch (format) {
    case Picture::Format::Jpeg:
        return QStringLiteral(".jpg");
    case Picture::Format::Gif:
        return QStringLiteral(".gif");
    case Picture::Format::Bmp4:
    case Picture::Format::Bmp24:
        return QStringLiteral(".bmp");
    }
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
    return quint8(header[28]) | (quint8(header[29]) << 8);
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
    m_readBack.clear();
    for (const Picture& picture : pictures) {
        QString failure;
        if (!writeOne(picture, &failure)) {
            print(QStringLiteral("FAILED %1: %2").arg(picture.path, failure));
            m_readBack.emplace_back();
            ok = false;
        }
    }
    return ok;
}

bool AssetWriter::writeOne(const Picture& picture, QString* failure)
{
    const QString path = m_outDir.filePath(picture.path);
    if (!picture.path.endsWith(suffixOf(picture.format))) {
        *failure = QStringLiteral("the name does not end in %1").arg(suffixOf(picture.format));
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
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *failure = QStringLiteral("cannot create the folder");
        return false;
    }
    QImage expected = picture.image.convertToFormat(QImage::Format_ARGB32);
    switch (picture.format) {
    case Picture::Format::Jpeg: {
        if (!JpegWriter(picture.jpegQuality).write(picture.image, path, failure))
            return false;
        break;
    }
    case Picture::Format::Gif: {
        GifWriter writer(picture.transparentKey ? std::optional<QRgb>(picture.transparentKey->rgb())
                                                : std::nullopt);
        if (!writer.write(picture.image, path, failure))
            return false;
        expected = writer.expectedDecode();
        break;
    }
    case Picture::Format::Bmp4:
        if (!Bmp4Writer::write(picture.image, path, failure))
            return false;
        break;
    case Picture::Format::Bmp24: {
        QImageWriter writer(path, "bmp");
        if (!writer.write(picture.image.convertToFormat(QImage::Format_RGB32))) {
            *failure = writer.errorString();
            return false;
        }
        break;
    }
    }
    return check(picture, expected, failure);
}

bool AssetWriter::check(const Picture& picture, const QImage& expected, QString* failure)
{
    const QString path = m_outDir.filePath(picture.path);
    QImageReader reader(path);
    if (reader.format() != formatName(picture.format)) {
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

    QString detail;
    if (picture.format == Picture::Format::Jpeg) {
        double total = 0;
        for (int y = 0; y < decoded.height(); ++y)
            for (int x = 0; x < decoded.width(); ++x)
                total += channelSpread(decoded.pixel(x, y), expected.pixel(x, y));
        const double meanError = total / (decoded.width() * decoded.height());
        if (meanError > 3.0) {
            *failure = QStringLiteral("JPEG differs by %1 on average").arg(meanError, 0, 'f', 2);
            return false;
        }
        detail = QStringLiteral("mean error %1").arg(meanError, 0, 'f', 2);
    } else {
        // Lossless formats must give back exactly what was meant.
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
        detail = QStringLiteral("pixels exact");
    }

    const qint64 bytes = QFileInfo(path).size();
    if (picture.format == Picture::Format::Bmp4) {
        if (bmpBitCount(path) != 4 ||
            bytes != Bmp4Writer::fileSize(picture.image.width(), picture.image.height())) {
            *failure = QStringLiteral("not a 4-bit BMP of the expected length");
            return false;
        }
        detail += QStringLiteral(", 4 bpp");
    }
    if (picture.format == Picture::Format::Bmp24) {
        if (bmpBitCount(path) != 24) {
            *failure = QStringLiteral("written with %1 bits per pixel").arg(bmpBitCount(path));
            return false;
        }
        detail += QStringLiteral(", 24 bpp");
    }
    if (picture.format == Picture::Format::Gif && decoded.hasAlphaChannel()) {
        bool anyTransparent = false;
        for (int y = 0; y < decoded.height() && !anyTransparent; ++y)
            for (int x = 0; x < decoded.width() && !anyTransparent; ++x)
                anyTransparent = qAlpha(decoded.pixel(x, y)) == 0;
        if (anyTransparent)
            detail += QStringLiteral(", transparent key");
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

    m_readBack.push_back(decoded);
    print(QStringLiteral("wrote %1  %2x%3  %4 bytes  (%5, %6)")
              .arg(picture.path.leftJustified(34))
              .arg(picture.image.width())
              .arg(picture.image.height())
              .arg(bytes, 6)
              .arg(QString::fromLatin1(formatName(picture.format)), detail));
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
