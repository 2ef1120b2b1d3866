#include "GifWriter.h"

#include "FileBytes.h"

#include <QFile>

#include <unordered_map>

namespace {

constexpr int MaxCodeBits = 12;
constexpr int MaxCodes = 1 << MaxCodeBits;

// Packs variable-width codes least significant bit first, as GIF wants.
class BitPacker
{
public:
    void put(int code, int width)
    {
        m_buffer |= quint32(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_bytes.append(char(m_buffer & 0xff));
            m_buffer >>= 8;
            m_bits -= 8;
        }
    }
    QByteArray finish()
    {
        if (m_bits > 0)
            m_bytes.append(char(m_buffer & 0xff));
        m_buffer = 0;
        m_bits = 0;
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_buffer = 0;
    int m_bits = 0;
};

void putWord(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

} // namespace

GifWriter::GifWriter(std::optional<QRgb> transparentKey) : m_key(transparentKey) {}

QByteArray GifWriter::compress(const std::vector<quint8>& indices, int minCodeSize)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    int codeSize = minCodeSize + 1;
    int nextCode = endCode + 1;
    // Key: (prefix code << 8) | next index.
    std::unordered_map<quint32, int> dictionary;
    BitPacker out;

    out.put(clearCode, codeSize);
    if (!indices.empty()) {
        int prefix = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            const quint32 key = (quint32(prefix) << 8) | indices[i];
            if (auto it = dictionary.find(key); it != dictionary.end()) {
                prefix = it->second;
                continue;
            }
            out.put(prefix, codeSize);
            dictionary.emplace(key, nextCode++);
            // The decoder adds its entry one code later, so the width grows once the
            // entry just made no longer fits.
            if (nextCode > (1 << codeSize) && codeSize < MaxCodeBits)
                ++codeSize;
            if (nextCode == MaxCodes) {
                out.put(clearCode, codeSize);
                dictionary.clear();
                codeSize = minCodeSize + 1;
                nextCode = endCode + 1;
            }
            prefix = indices[i];
        }
        out.put(prefix, codeSize);
        // The decoder still adds an entry for that last code before it reads the end code.
        if (nextCode + 1 > (1 << codeSize) && codeSize < MaxCodeBits)
            ++codeSize;
    }
    out.put(endCode, codeSize);
    return out.finish();
}

QByteArray GifWriter::encode(const QImage& image)
{
    const IndexedPicture picture = ColourQuantiser::quantise(image, 256, m_key);

    int tableBits = 1; // the colour table holds 2^tableBits entries
    while ((1 << tableBits) < picture.palette.size())
        ++tableBits;
    const int minCodeSize = std::max(2, tableBits);

    QByteArray out("GIF89a");
    putWord(out, picture.width);
    putWord(out, picture.height);
    out.append(char(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));
    out.append(char(0)); // background colour index
    out.append(char(0)); // square pixels
    for (int i = 0; i < (1 << tableBits); ++i) {
        const QRgb rgb = i < picture.palette.size() ? picture.palette[i] : qRgb(0, 0, 0);
        out.append(char(qRed(rgb)));
        out.append(char(qGreen(rgb)));
        out.append(char(qBlue(rgb)));
    }
    if (picture.keyIndex) {
        out.append("\x21\xf9\x04", 3);
        out.append(char(0x01)); // no disposal, no user input, transparent colour given
        putWord(out, 0);        // no delay
        out.append(char(*picture.keyIndex));
        out.append(char(0));
    }
    out.append(char(0x2c));
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, picture.width);
    putWord(out, picture.height);
    out.append(char(0)); // no local table, not interlaced

    out.append(char(minCodeSize));
    const QByteArray codes = compress(picture.indices, minCodeSize);
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const qsizetype length = std::min<qsizetype>(255, codes.size() - at);
        out.append(char(length));
        out.append(codes.constData() + at, length);
    }
    out.append(char(0));
    out.append(char(0x3b));

    m_expected = QImage(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_expected.scanLine(y));
        for (int x = 0; x < picture.width; ++x) {
            const int index = picture.indices[size_t(y) * picture.width + x];
            line[x] = picture.keyIndex && index == *picture.keyIndex ? 0u : picture.palette[index];
        }
    }
    return out;
}

bool GifWriter::write(const QImage& image, const QString& path, QString* error)
{
    const QByteArray bytes = encode(image);
    return writeFileBytes(path, bytes, error);
}
