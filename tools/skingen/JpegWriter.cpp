#include "JpegWriter.h"

#include "FileBytes.h"

#include <QFile>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using Block = std::array<int, 64>; // quantised coefficients in zigzag order

// The example tables of the JPEG standard, scaled the way libjpeg scales them so
// "quality" means what it means elsewhere.
constexpr std::array<int, 64> LumaBase = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> ChromaBase = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// zigzag[i] is the row-major position of the i-th coefficient in zigzag order.
std::array<int, 64> makeZigzag()
{
    std::array<int, 64> order{};
    int i = 0;
    for (int sum = 0; sum < 15; ++sum) {
        for (int k = 0; k <= sum; ++k) {
            const int row = sum % 2 == 0 ? sum - k : k;
            const int col = sum - row;
            if (row < 8 && col < 8)
                order[i++] = row * 8 + col;
        }
    }
    return order;
}
const std::array<int, 64> Zigzag = makeZigzag();

std::array<int, 64> scaledTable(const std::array<int, 64>& base, int quality)
{
    quality = std::clamp(quality, 1, 100);
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::array<int, 64> table{};
    for (int i = 0; i < 64; ++i)
        table[i] = std::clamp((base[i] * scale + 50) / 100, 1, 255);
    return table;
}

struct CosineTable
{
    double c[8][8]; // c[u][x] = C(u)/2 * cos((2x+1)uπ/16)
    CosineTable()
    {
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x)
                c[u][x] = (u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 *
                          std::cos((2 * x + 1) * u * std::numbers::pi / 16.0);
    }
};
const CosineTable Cosine;

Block transform(const double samples[64], const std::array<int, 64>& quant)
{
    double rows[64];
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            double s = 0;
            for (int x = 0; x < 8; ++x)
                s += Cosine.c[u][x] * samples[y * 8 + x];
            rows[y * 8 + u] = s;
        }
    Block block{};
    for (int i = 0; i < 64; ++i) {
        const int v = Zigzag[i] / 8;
        const int u = Zigzag[i] % 8;
        double s = 0;
        for (int y = 0; y < 8; ++y)
            s += Cosine.c[v][y] * rows[y * 8 + u];
        // quant[] is kept in row-major order.
        block[i] = int(std::lround(s / quant[Zigzag[i]]));
    }
    return block;
}

int magnitudeBits(int value)
{
    int bits = 0;
    for (int a = std::abs(value); a > 0; a >>= 1)
        ++bits;
    return bits;
}

// Calls emit(symbol, extraBits, extraLength) for each Huffman symbol of a block.
template <typename EmitDc, typename EmitAc>
void forEachSymbol(const Block& block, int previousDc, EmitDc&& emitDc, EmitAc&& emitAc)
{
    const int diff = block[0] - previousDc;
    const int dcBits = magnitudeBits(diff);
    emitDc(dcBits, diff < 0 ? diff - 1 : diff, dcBits);
    int run = 0;
    for (int i = 1; i < 64; ++i) {
        const int v = block[i];
        if (v == 0) {
            ++run;
            continue;
        }
        while (run > 15) {
            emitAc(0xf0, 0, 0); // sixteen zeros
            run -= 16;
        }
        const int bits = magnitudeBits(v);
        emitAc((run << 4) | bits, v < 0 ? v - 1 : v, bits);
        run = 0;
    }
    if (run > 0)
        emitAc(0x00, 0, 0); // end of block
}

struct HuffmanTable
{
    std::array<int, 17> counts{}; // counts[n]: codes of n bits
    std::vector<int> symbols;     // by code length, then symbol
    std::array<quint16, 256> code{};
    std::array<int, 256> length{};
};

// Code lengths from symbol counts, limited to 16 bits, with the all-ones code kept out
// of use — the construction the JPEG standard describes in its annex K.2.
HuffmanTable buildTable(const std::array<long, 256>& counts)
{
    std::array<long, 257> freq{};
    std::copy(counts.begin(), counts.end(), freq.begin());
    freq[256] = 1; // reserves the all-ones code
    std::array<int, 257> codeSize{};
    std::array<int, 257> others;
    others.fill(-1);
    while (true) {
        int c1 = -1, c2 = -1;
        for (int i = 0; i <= 256; ++i)
            if (freq[i] > 0 && (c1 < 0 || freq[i] <= freq[c1]))
                c1 = i;
        for (int i = 0; i <= 256; ++i)
            if (freq[i] > 0 && i != c1 && (c2 < 0 || freq[i] <= freq[c2]))
                c2 = i;
        if (c2 < 0)
            break;
        freq[c1] += freq[c2];
        freq[c2] = 0;
        for (++codeSize[c1]; others[c1] >= 0;)
            ++codeSize[c1 = others[c1]];
        others[c1] = c2;
        for (++codeSize[c2]; others[c2] >= 0;)
            ++codeSize[c2 = others[c2]];
    }
    std::array<int, 258> bits{};
    for (int i = 0; i <= 256; ++i)
        if (codeSize[i] > 0)
            ++bits[codeSize[i]];
    for (int i = 257; i > 16; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0)
                --j;
            bits[i] -= 2;
            ++bits[i - 1];
            bits[j + 1] += 2;
            --bits[j];
        }
    }
    int longest = 16;
    while (bits[longest] == 0)
        --longest;
    --bits[longest]; // drop the reserved code

    HuffmanTable table;
    for (int n = 1; n <= 16; ++n)
        table.counts[n] = bits[n];
    // Ordered by the lengths before limiting; the canonical codes then follow the counts.
    for (int n = 1; n <= 257; ++n)
        for (int s = 0; s < 256; ++s)
            if (codeSize[s] == n)
                table.symbols.push_back(s);
    // Canonical codes, shortest first.
    quint16 code = 0;
    size_t k = 0;
    for (int n = 1; n <= 16; ++n) {
        for (int i = 0; i < table.counts[n]; ++i, ++k) {
            table.code[table.symbols[k]] = code++;
            table.length[table.symbols[k]] = n;
        }
        code <<= 1;
    }
    return table;
}

class BitWriter
{
public:
    explicit BitWriter(QByteArray& out) : m_out(out) {}
    void put(quint32 value, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            m_byte = quint8((m_byte << 1) | ((value >> i) & 1));
            if (++m_bits == 8)
                flushByte();
        }
    }
    void finish()
    {
        while (m_bits != 0)
            put(1, 1); // pad with one bits
    }

private:
    void flushByte()
    {
        m_out.append(char(m_byte));
        if (m_byte == 0xff)
            m_out.append(char(0)); // a data 0xFF must not look like a marker
        m_byte = 0;
        m_bits = 0;
    }
    QByteArray& m_out;
    quint8 m_byte = 0;
    int m_bits = 0;
};

void putWord(QByteArray& out, int value)
{
    out.append(char((value >> 8) & 0xff));
    out.append(char(value & 0xff));
}

void putMarker(QByteArray& out, quint8 marker, int payloadLength)
{
    out.append(char(0xff));
    out.append(char(marker));
    putWord(out, payloadLength + 2);
}

} // namespace

JpegWriter::JpegWriter(int quality) : m_quality(quality) {}

QByteArray JpegWriter::encode(const QImage& source) const
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    const std::array<int, 64> quant[2] = {scaledTable(LumaBase, m_quality),
                                          scaledTable(ChromaBase, m_quality)};

    // Transform every block first; the Huffman tables need all the symbols.
    const int blocksX = (w + 7) / 8;
    const int blocksY = (h + 7) / 8;
    std::vector<Block> blocks; // Y, Cb, Cr for each block position in turn
    blocks.reserve(size_t(blocksX) * blocksY * 3);
    double planes[3][64];
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            for (int y = 0; y < 8; ++y) {
                // Past the right and bottom edges the last pixel is repeated.
                const auto* line =
                    reinterpret_cast<const QRgb*>(image.constScanLine(std::min(by * 8 + y, h - 1)));
                for (int x = 0; x < 8; ++x) {
                    const QRgb rgb = line[std::min(bx * 8 + x, w - 1)];
                    const double r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
                    planes[0][y * 8 + x] = 0.299 * r + 0.587 * g + 0.114 * b - 128.0;
                    planes[1][y * 8 + x] = -0.168736 * r - 0.331264 * g + 0.5 * b;
                    planes[2][y * 8 + x] = 0.5 * r - 0.418688 * g - 0.081312 * b;
                }
            }
            for (int c = 0; c < 3; ++c)
                blocks.push_back(transform(planes[c], quant[c == 0 ? 0 : 1]));
        }
    }

    // Table 0 serves luma, table 1 both chroma components.
    std::array<long, 256> dcCounts[2] = {}, acCounts[2] = {};
    {
        int previous[3] = {0, 0, 0};
        for (size_t i = 0; i < blocks.size(); ++i) {
            const int c = int(i % 3);
            const int t = c == 0 ? 0 : 1;
            auto dc = [&](int symbol, int, int) { ++dcCounts[t][symbol]; };
            auto ac = [&](int symbol, int, int) { ++acCounts[t][symbol]; };
            forEachSymbol(blocks[i], previous[c], dc, ac);
            previous[c] = blocks[i][0];
        }
    }
    const HuffmanTable dcTables[2] = {buildTable(dcCounts[0]), buildTable(dcCounts[1])};
    const HuffmanTable acTables[2] = {buildTable(acCounts[0]), buildTable(acCounts[1])};

    QByteArray out;
    out.append("\xff\xd8", 2);
    putMarker(out, 0xe0, 14);
    out.append("JFIF\0", 5);
    out.append("\x01\x01\x00\x00\x01\x00\x01\x00\x00", 9); // 1.01, no units, 1:1, no thumbnail

    putMarker(out, 0xdb, 2 * 65);
    for (int t = 0; t < 2; ++t) {
        out.append(char(t)); // 8-bit entries, table t
        for (int i = 0; i < 64; ++i)
            out.append(char(quant[t][Zigzag[i]]));
    }

    putMarker(out, 0xc0, 15);
    out.append(char(8));
    putWord(out, h);
    putWord(out, w);
    out.append(char(3));
    out.append("\x01\x11\x00\x02\x11\x01\x03\x11\x01", 9); // id, 1x1 sampling, quant table

    const auto putTable = [&out](int classAndId, const HuffmanTable& table) {
        putMarker(out, 0xc4, 1 + 16 + int(table.symbols.size()));
        out.append(char(classAndId));
        for (int n = 1; n <= 16; ++n)
            out.append(char(table.counts[n]));
        for (int s : table.symbols)
            out.append(char(s));
    };
    putTable(0x00, dcTables[0]);
    putTable(0x10, acTables[0]);
    putTable(0x01, dcTables[1]);
    putTable(0x11, acTables[1]);

    putMarker(out, 0xda, 10);
    out.append(char(3));
    out.append("\x01\x00\x02\x11\x03\x11", 6);
    out.append("\x00\x3f\x00", 3); // coefficients 0 to 63, no successive approximation

    BitWriter bits(out);
    int previous[3] = {0, 0, 0};
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int c = int(i % 3);
        const HuffmanTable& dcTable = dcTables[c == 0 ? 0 : 1];
        const HuffmanTable& acTable = acTables[c == 0 ? 0 : 1];
        auto dc = [&](int symbol, int extra, int length) {
            bits.put(dcTable.code[symbol], dcTable.length[symbol]);
            bits.put(quint32(extra) & ((1u << length) - 1), length);
        };
        auto ac = [&](int symbol, int extra, int length) {
            bits.put(acTable.code[symbol], acTable.length[symbol]);
            bits.put(quint32(extra) & ((1u << length) - 1), length);
        };
        forEachSymbol(blocks[i], previous[c], dc, ac);
        previous[c] = blocks[i][0];
    }
    bits.finish();
    out.append("\xff\xd9", 2);
    return out;
}

bool JpegWriter::write(const QImage& image, const QString& path, QString* error) const
{
    const QByteArray bytes = encode(image);
    return writeFileBytes(path, bytes, error);
}
