#include "ColourQuantiser.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

namespace {

struct Entry
{
    QRgb rgb;
    quint32 count;
};

int channel(QRgb rgb, int c)
{
    return c == 0 ? qRed(rgb) : c == 1 ? qGreen(rgb) : qBlue(rgb);
}

int distance2(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    // Green weighs most, blue least, roughly as the eye does.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

struct Box
{
    int begin;
    int end;
    double error = 0; // count-weighted spread; the worst box is split next
    int axis = 0;
};

void measure(Box& box, const std::vector<Entry>& entries)
{
    std::array<double, 3> sum{}, sum2{};
    double n = 0;
    for (int i = box.begin; i < box.end; ++i) {
        const auto& e = entries[i];
        for (int c = 0; c < 3; ++c) {
            const double v = channel(e.rgb, c);
            sum[c] += v * e.count;
            sum2[c] += v * v * e.count;
        }
        n += e.count;
    }
    box.error = 0;
    double worst = -1;
    for (int c = 0; c < 3; ++c) {
        const double variance = sum2[c] - sum[c] * sum[c] / n;
        box.error += variance;
        if (variance > worst) {
            worst = variance;
            box.axis = c;
        }
    }
    if (box.end - box.begin < 2)
        box.error = 0;
}

QRgb meanColour(const std::vector<Entry>& entries, int begin, int end)
{
    double r = 0, g = 0, b = 0, n = 0;
    for (int i = begin; i < end; ++i) {
        r += qRed(entries[i].rgb) * double(entries[i].count);
        g += qGreen(entries[i].rgb) * double(entries[i].count);
        b += qBlue(entries[i].rgb) * double(entries[i].count);
        n += entries[i].count;
    }
    return qRgb(int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5));
}

int nearest(const QVector<QRgb>& palette, int count, QRgb rgb)
{
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < count; ++i) {
        const int d = distance2(palette[i], rgb);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Median cut, then a few rounds of k-means so large flat areas land on their exact colour.
QVector<QRgb> buildPalette(std::vector<Entry> entries, int maxColours)
{
    QVector<QRgb> palette;
    if (int(entries.size()) <= maxColours) {
        for (const auto& e : entries)
            palette.append(e.rgb);
        return palette;
    }
    std::vector<Box> boxes{{0, int(entries.size())}};
    measure(boxes.front(), entries);
    while (int(boxes.size()) < maxColours) {
        auto worst = std::max_element(boxes.begin(), boxes.end(),
                                      [](const Box& a, const Box& b) { return a.error < b.error; });
        if (worst->error <= 0)
            break;
        Box box = *worst;
        const int axis = box.axis;
        std::sort(entries.begin() + box.begin, entries.begin() + box.end,
                  [axis](const Entry& a, const Entry& b) {
                      return channel(a.rgb, axis) < channel(b.rgb, axis);
                  });
        quint64 total = 0;
        for (int i = box.begin; i < box.end; ++i)
            total += entries[i].count;
        quint64 running = 0;
        int split = box.begin + 1;
        for (int i = box.begin; i < box.end - 1; ++i) {
            running += entries[i].count;
            split = i + 1;
            if (running * 2 >= total)
                break;
        }
        Box low{box.begin, split};
        Box high{split, box.end};
        measure(low, entries);
        measure(high, entries);
        *worst = low;
        boxes.push_back(high);
    }
    for (const auto& box : boxes)
        palette.append(meanColour(entries, box.begin, box.end));

    for (int round = 0; round < 6; ++round) {
        std::vector<std::array<double, 4>> sums(palette.size(), {0, 0, 0, 0});
        for (const auto& e : entries) {
            auto& s = sums[nearest(palette, palette.size(), e.rgb)];
            s[0] += qRed(e.rgb) * double(e.count);
            s[1] += qGreen(e.rgb) * double(e.count);
            s[2] += qBlue(e.rgb) * double(e.count);
            s[3] += e.count;
        }
        for (int i = 0; i < palette.size(); ++i) {
            if (sums[i][3] > 0)
                palette[i] =
                    qRgb(int(sums[i][0] / sums[i][3] + 0.5), int(sums[i][1] / sums[i][3] + 0.5),
                         int(sums[i][2] / sums[i][3] + 0.5));
        }
    }
    // The most common colours are the flat areas of the picture; keep them exact.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.count > b.count; });
    std::vector<bool> pinned(palette.size(), false);
    for (const auto& e : entries) {
        const int i = nearest(palette, palette.size(), e.rgb);
        if (pinned[i])
            continue;
        pinned[i] = true;
        palette[i] = e.rgb;
        if (std::all_of(pinned.begin(), pinned.end(), [](bool p) { return p; }))
            break;
    }
    return palette;
}

} // namespace

IndexedPicture ColourQuantiser::quantise(const QImage& source, int maxColours,
                                         std::optional<QRgb> key)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    IndexedPicture picture;
    picture.width = image.width();
    picture.height = image.height();

    std::unordered_map<QRgb, quint32> histogram;
    bool keyUsed = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = line[x] | 0xff000000u;
            if (key && rgb == (*key | 0xff000000u))
                keyUsed = true;
            else
                ++histogram[rgb];
        }
    }
    std::vector<Entry> entries;
    entries.reserve(histogram.size());
    for (const auto& [rgb, count] : histogram)
        entries.push_back({rgb, count});
    // A fixed order keeps the output the same from run to run.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.rgb < b.rgb; });

    const int opaqueSlots = std::max(1, maxColours - (keyUsed ? 1 : 0));
    picture.palette = entries.empty() ? QVector<QRgb>{} : buildPalette(entries, opaqueSlots);
    const int opaqueCount = picture.palette.size();
    if (keyUsed) {
        picture.keyIndex = opaqueCount;
        picture.palette.append(*key | 0xff000000u);
    }

    std::unordered_map<QRgb, quint8> lookup;
    picture.indices.resize(size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = line[x] | 0xff000000u;
            quint8 index;
            if (keyUsed && rgb == (*key | 0xff000000u)) {
                index = quint8(*picture.keyIndex);
            } else if (auto it = lookup.find(rgb); it != lookup.end()) {
                index = it->second;
            } else {
                index = quint8(nearest(picture.palette, opaqueCount, rgb));
                lookup.emplace(rgb, index);
            }
            picture.indices[size_t(y) * image.width() + x] = index;
        }
    }
    return picture;
}
