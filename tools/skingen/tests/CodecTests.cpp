// Round trips through the GIF, JPEG and 4-bit BMP encoders: Qt's decoders and a strict LZW
// reader here must both get back exactly what was written.

#include "Bmp4Writer.h"
#include "ColourQuantiser.h"
#include "GifWriter.h"
#include "JpegWriter.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTest>

enum class Pattern
{
    Solid,
    Random,
    Stripes,
    Ramp,
    Smooth,
    Noise
};
Q_DECLARE_METATYPE(Pattern)

namespace {

QVector<QRgb> distinctColours(int count)
{
    QVector<QRgb> colours;
    for (int i = 0; i < count; ++i)
        colours.append(qRgb((i * 37) % 256, (i * 101 + 13) % 256, i % 256));
    return colours;
}

QImage makeImage(int w, int h, int colours, Pattern pattern, quint32 seed)
{
    const QVector<QRgb> palette = distinctColours(colours);
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int index = 0;
            switch (pattern) {
            case Pattern::Solid:
                index = 0;
                break;
            case Pattern::Random:
                index = int(random.bounded(colours));
                break;
            case Pattern::Stripes:
                index = (x / 3 + y) % colours;
                break;
            case Pattern::Ramp:
                index = (x + y * w) % colours;
                break;
            case Pattern::Smooth:
                image.setPixel(
                    x, y, qRgb(40 + x * 150 / w, 200 - y * 120 / h, 120 + (x + y) * 60 / (w + h)));
                continue;
            case Pattern::Noise:
                image.setPixel(x, y, random.generate() | 0xff000000u);
                continue;
            }
            image.setPixel(x, y, palette[index]);
        }
    }
    return image;
}

QImage decode(const QByteArray& bytes, const char* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

quint16 word(const QByteArray& bytes, int at)
{
    return quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8);
}

// A strict LZW reader: every code must be valid, the stream must end with the end code
// read at the right width, and nothing but padding may follow it.
QString strictLzwDecode(const QByteArray& data, int minCodeSize, std::vector<quint8>* out)
{
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::vector<std::vector<quint8>> table;
    const auto reset = [&] {
        table.assign(clear + 2, {});
        for (int i = 0; i < clear; ++i)
            table[i] = {quint8(i)};
    };
    reset();
    int width = minCodeSize + 1;
    qint64 bit = 0;
    const qint64 totalBits = qint64(data.size()) * 8;
    int previous = -1;
    while (true) {
        if (bit + width > totalBits)
            return QStringLiteral("ran out of data before the end code");
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code |= ((quint8(data[int(bit / 8)]) >> (bit % 8)) & 1) << i;
        if (code == clear) {
            reset();
            width = minCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        std::vector<quint8> entry;
        if (code < int(table.size()) && !(code >= clear && code <= end)) {
            entry = table[code];
        } else if (code == int(table.size()) && previous >= 0) {
            entry = table[previous];
            entry.push_back(table[previous][0]);
        } else {
            return QStringLiteral("invalid code %1 at bit %2").arg(code).arg(bit - width);
        }
        out->insert(out->end(), entry.begin(), entry.end());
        if (previous >= 0 && table.size() < 4096) {
            auto added = table[previous];
            added.push_back(entry[0]);
            table.push_back(added);
            if (int(table.size()) == (1 << width) && width < 12)
                ++width;
        }
        previous = code;
    }
    if ((totalBits - bit) >= 8)
        return QStringLiteral("%1 bits follow the end code").arg(totalBits - bit);
    return {};
}

// Pulls the LZW data out of a single-frame GIF written by GifWriter.
QByteArray lzwData(const QByteArray& gif, int* minCodeSize)
{
    int at = 13;
    const quint8 packed = quint8(gif[10]);
    if (packed & 0x80)
        at += 3 * (1 << ((packed & 7) + 1));
    while (quint8(gif[at]) == 0x21) { // extensions
        at += 2;
        while (quint8(gif[at]) != 0)
            at += quint8(gif[at]) + 1;
        ++at;
    }
    if (quint8(gif[at]) != 0x2c)
        return {};
    at += 10;
    *minCodeSize = quint8(gif[at++]);
    QByteArray data;
    while (quint8(gif[at]) != 0) {
        data.append(gif.mid(at + 1, quint8(gif[at])));
        at += quint8(gif[at]) + 1;
    }
    return data;
}

} // namespace

class CodecTests : public QObject
{
    Q_OBJECT

private slots:
    void gifRoundTrip_data();
    void gifRoundTrip();
    void gifEveryStreamLengthEndsCleanly();
    void gifTransparentKey();
    void gifManyColoursAreQuantised();
    void jpegRoundTrip_data();
    void jpegRoundTrip();
    void jpegKeepsFlatRowsFlat();
    void jpegKeepsThinColouredLines();
    void bmp4RoundTrip_data();
    void bmp4RoundTrip();
    void bmp4RejectsSeventeenColours();
    void bmp4WindowMaskSize();
};

void CodecTests::gifRoundTrip_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colours");
    QTest::addColumn<Pattern>("pattern");

    QTest::newRow("single pixel") << 1 << 1 << 1 << Pattern::Solid;
    QTest::newRow("flat area, long runs") << 120 << 90 << 1 << Pattern::Solid;
    QTest::newRow("two colours, noise") << 64 << 64 << 2 << Pattern::Random;
    QTest::newRow("three colours, 2-entry table would be too small")
        << 31 << 17 << 3 << Pattern::Random;
    QTest::newRow("16 colours, odd width") << 97 << 13 << 16 << Pattern::Random;
    QTest::newRow("17 colours, table rounds up to 32") << 45 << 45 << 17 << Pattern::Stripes;
    QTest::newRow("129 colours, table rounds up to 256") << 257 << 3 << 129 << Pattern::Ramp;
    QTest::newRow("256 colours, dictionary fills and clears")
        << 300 << 200 << 256 << Pattern::Random;
    QTest::newRow("4 colours, dictionary fills on repeats") << 640 << 480 << 4 << Pattern::Random;
}

void CodecTests::gifRoundTrip()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colours);
    QFETCH(Pattern, pattern);

    const QImage source = makeImage(width, height, colours, pattern, 7);
    GifWriter writer;
    const QByteArray gif = writer.encode(source);
    QVERIFY(gif.startsWith("GIF89a"));
    QCOMPARE(word(gif, 6), width);
    QCOMPARE(word(gif, 8), height);

    const QImage decoded = decode(gif, "gif");
    QCOMPARE(decoded.size(), source.size());
    // Up to 256 colours the palette is exact.
    QCOMPARE(decoded, source.convertToFormat(QImage::Format_ARGB32));

    int minCodeSize = 0;
    const QByteArray data = lzwData(gif, &minCodeSize);
    std::vector<quint8> indices;
    const QString problem = strictLzwDecode(data, minCodeSize, &indices);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(qsizetype(indices.size()), qsizetype(width) * height);
}

void CodecTests::gifEveryStreamLengthEndsCleanly()
{
    // The end code's width depends on exactly where the dictionary stands when the
    // pixels run out; try every length across the first few width changes.
    QRandomGenerator random(11);
    std::vector<quint8> pixels;
    for (int length = 1; length <= 2500; ++length) {
        pixels.push_back(quint8(random.bounded(4)));
        const QByteArray data = GifWriter::compress(pixels, 2);
        std::vector<quint8> decoded;
        const QString problem = strictLzwDecode(data, 2, &decoded);
        QVERIFY2(problem.isEmpty(),
                 qPrintable(QStringLiteral("length %1: %2").arg(length).arg(problem)));
        QVERIFY2(decoded == pixels, qPrintable(QStringLiteral("length %1 differs").arg(length)));
    }
}

void CodecTests::gifTransparentKey()
{
    const QRgb key = qRgb(255, 0, 255);
    QImage source = makeImage(40, 30, 5, Pattern::Stripes, 3);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x - 20) * (x - 20) + (y - 15) * (y - 15) > 120)
                source.setPixel(x, y, key);

    GifWriter writer(key);
    const QImage decoded = decode(writer.encode(source), "gif");
    QVERIFY(decoded.hasAlphaChannel());
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const QRgb want = source.pixel(x, y);
            const QRgb got = decoded.pixel(x, y);
            if (want == key)
                QCOMPARE(qAlpha(got), 0);
            else
                QCOMPARE(got, want);
        }
    }
}

void CodecTests::gifManyColoursAreQuantised()
{
    // A white field under a strip of smooth two-way shading: 8,000 colours.
    QImage source(200, 100, QImage::Format_RGB32);
    source.fill(Qt::white);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            source.setPixel(x, y, qRgb(30 + x, 250 - y * 4, 90 + (x + 2 * y) / 3));

    const IndexedPicture picture = ColourQuantiser::quantise(source, 256);
    QVERIFY(picture.palette.size() <= 256);
    QVERIFY(picture.palette.size() > 200); // the slots are used, not left empty

    GifWriter writer;
    const QImage decoded = decode(writer.encode(source), "gif");
    QCOMPARE(decoded, writer.expectedDecode());
    double error = 0;
    int worst = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            const QRgb a = decoded.pixel(x, y), b = source.pixel(x, y);
            const int r = std::abs(qRed(a) - qRed(b)), g = std::abs(qGreen(a) - qGreen(b)),
                      bl = std::abs(qBlue(a) - qBlue(b));
            error += r + g + bl;
            worst = std::max({worst, r, g, bl});
        }
    }
    const double mean = error / (200 * 40 * 3);
    QVERIFY2(mean < 2.5, qPrintable(QStringLiteral("mean error %1").arg(mean)));
    QVERIFY2(worst < 20, qPrintable(QStringLiteral("worst error %1").arg(worst)));
    // The flat area keeps its exact colour.
    QCOMPARE(decoded.pixel(100, 80), qRgb(255, 255, 255));
}

struct JpegError
{
    double mean = 0;
    int worst = 0;
};

JpegError compare(const QImage& a, const QImage& b)
{
    JpegError e;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            e.mean += d;
            e.worst = std::max(e.worst, d);
        }
    }
    e.mean /= a.width() * a.height();
    return e;
}

void CodecTests::jpegRoundTrip_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<Pattern>("pattern");
    QTest::addColumn<int>("quality");
    QTest::addColumn<double>("meanLimit");
    QTest::addColumn<int>("worstLimit");

    // Sizes below, at and past the 8x8 block, with edges that need padding.
    QTest::newRow("single pixel") << 1 << 1 << Pattern::Solid << 92 << 1.0 << 1;
    QTest::newRow("flat, odd size") << 13 << 7 << Pattern::Solid << 92 << 1.0 << 1;
    QTest::newRow("steep shading, one block") << 8 << 8 << Pattern::Smooth << 92 << 2.0 << 4;
    QTest::newRow("smooth, partial blocks") << 45 << 19 << Pattern::Smooth << 92 << 1.5 << 8;
    QTest::newRow("smooth, large") << 400 << 300 << Pattern::Smooth << 92 << 1.5 << 8;
    QTest::newRow("hard stripes") << 61 << 33 << Pattern::Stripes << 95 << 6.0 << 60;
    // Noise at full quality gives long codes and many 0xFF bytes to stuff.
    QTest::newRow("noise, quality 100") << 40 << 24 << Pattern::Noise << 100 << 1.5 << 6;
    QTest::newRow("noise, quality 50") << 40 << 24 << Pattern::Noise << 50 << 60.0 << 255;
}

void CodecTests::jpegRoundTrip()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(Pattern, pattern);
    QFETCH(int, quality);
    QFETCH(double, meanLimit);
    QFETCH(int, worstLimit);

    const QImage source = makeImage(width, height, 6, pattern, 5);
    const QByteArray jpeg = JpegWriter(quality).encode(source);
    QVERIFY(jpeg.startsWith("\xff\xd8"));
    QVERIFY(jpeg.endsWith("\xff\xd9"));
    const QImage decoded = decode(jpeg, "jpeg");
    QCOMPARE(decoded.size(), source.size());
    const JpegError e = compare(decoded, source);
    QVERIFY2(e.mean <= meanLimit && e.worst <= worstLimit,
             qPrintable(QStringLiteral("mean %1, worst %2").arg(e.mean).arg(e.worst)));
}

void CodecTests::jpegKeepsFlatRowsFlat()
{
    // A band stretched sideways by the program: every row one colour, and so it must stay.
    QImage source(15, 41, QImage::Format_RGB32);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 15; ++x)
            source.setPixel(
                x, y, y == 0 || y == 40 ? qRgb(21, 46, 82) : qRgb(42 - y / 3, 87 - y / 2, 143 - y));
    const QImage decoded = decode(JpegWriter(92).encode(source), "jpeg");
    for (int y = 0; y < 41; ++y)
        for (int x = 1; x < 15; ++x)
            QCOMPARE(decoded.pixel(x, y), decoded.pixel(0, y));
}

void CodecTests::jpegKeepsThinColouredLines()
{
    // A one-pixel blue border on white: with halved colour resolution it turns grey.
    QImage source(24, 16, QImage::Format_RGB32);
    source.fill(Qt::white);
    for (int x = 0; x < 24; ++x)
        source.setPixel(x, 5, qRgb(0x2c, 0x5a, 0x94));
    const QImage decoded = decode(JpegWriter(92).encode(source), "jpeg");
    for (int x = 0; x < 24; ++x) {
        const QRgb line = decoded.pixel(x, 5);
        QVERIFY2(qBlue(line) - qRed(line) > 90, qPrintable(QString::number(line, 16)));
    }
}

void CodecTests::bmp4RoundTrip_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colours");

    // Widths around the 4-byte row padding and the odd trailing nibble.
    QTest::newRow("1 pixel") << 1 << 1 << 1;
    QTest::newRow("2 wide") << 2 << 3 << 2;
    QTest::newRow("3 wide, odd nibble") << 3 << 2 << 3;
    QTest::newRow("7 wide") << 7 << 5 << 16;
    QTest::newRow("8 wide, no padding") << 8 << 4 << 16;
    QTest::newRow("9 wide, padded to 8 bytes") << 9 << 6 << 9;
    QTest::newRow("33 wide, tall") << 33 << 40 << 16;
}

void CodecTests::bmp4RoundTrip()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colours);

    const QImage source =
        makeImage(width, height, colours, Pattern::Random, quint32(width * 31 + height));
    QString error;
    const QByteArray bmp = Bmp4Writer::encode(source, &error);
    QVERIFY2(!bmp.isEmpty(), qPrintable(error));
    QCOMPARE(qint64(bmp.size()), Bmp4Writer::fileSize(width, height));
    QCOMPARE(qint64(bmp.size()), 54 + 64 + qint64((width * 4 + 31) / 32 * 4) * height);
    QCOMPARE(word(bmp, 28), 4);   // bits per pixel
    QCOMPARE(word(bmp, 10), 118); // pixel data offset
    QCOMPARE(word(bmp, 14), 40);  // BITMAPINFOHEADER

    const QImage decoded = decode(bmp, "bmp");
    QCOMPARE(decoded, source.convertToFormat(QImage::Format_ARGB32));
}

void CodecTests::bmp4RejectsSeventeenColours()
{
    QString error;
    QVERIFY(Bmp4Writer::encode(makeImage(17, 1, 17, Pattern::Ramp, 1), &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void CodecTests::bmp4WindowMaskSize()
{
    QImage mask(800, 570, QImage::Format_RGB32);
    mask.fill(Qt::white);
    mask.setPixel(0, 0, qRgb(255, 0, 255));
    mask.setPixel(799, 569, qRgb(255, 0, 255));
    const QByteArray bmp = Bmp4Writer::encode(mask);
    QCOMPARE(bmp.size(), 228118);
    const QImage decoded = decode(bmp, "bmp");
    QCOMPARE(decoded.pixel(0, 0), qRgb(255, 0, 255));
    QCOMPARE(decoded.pixel(799, 569), qRgb(255, 0, 255));
    QCOMPARE(decoded.pixel(1, 0), qRgb(255, 255, 255));
    QCOMPARE(decoded.pixel(799, 0), qRgb(255, 255, 255));
}

QTEST_GUILESS_MAIN(CodecTests)
#include "CodecTests.moc"
