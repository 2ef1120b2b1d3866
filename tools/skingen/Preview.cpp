#include "Preview.h"

#include "MainWindowArt.h"
#include "SkinPainting.h"
#include "SkinPalette.h"

#include <QDir>
#include <QHash>
#include <QPainter>

namespace Preview {
namespace {

using Lookup = QHash<QString, QImage>;

QImage messageBox(const Lookup& pic, const QString& iconName, const QString& confirm,
                  const QString& closeName)
{
    const int w = 368;
    const int h = 295;
    QImage box(w, h, QImage::Format_ARGB32);
    box.fill(SkinPalette::MessageBackground);
    QPainter p(&box);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QImage tl = pic["message/top-left.jpg"], tr = pic["message/top-right.jpg"];
    const QImage bl = pic["message/bottom-left.jpg"], br = pic["message/bottom-right.jpg"];
    p.drawImage(QPoint(0, 0), tl);
    p.drawImage(QRect(tl.width(), 0, w - tl.width() - tr.width(), tl.height()),
                pic["message/top-middle.jpg"]);
    p.drawImage(QPoint(w - tr.width(), 0), tr);
    p.drawImage(QRect(0, tl.height(), 6, h - tl.height() - bl.height()),
                pic["message/middle-left.jpg"]);
    p.drawImage(QRect(w - 6, tl.height(), 6, h - tl.height() - br.height()),
                pic["message/middle-right.jpg"]);
    p.drawImage(QPoint(0, h - bl.height()), bl);
    p.drawImage(QRect(bl.width(), h - 6, w - bl.width() - br.width(), 6),
                pic["message/bottom-middle.jpg"]);
    p.drawImage(QPoint(w - br.width(), h - br.height()), br);

    p.setPen(Qt::white);
    p.setFont(SkinPainting::font(13, true));
    p.drawText(QRect(14, 1, 200, 39), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("提示"));
    const auto keyed = [](QImage image) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xffffff) == 0xff00ff)
                    image.setPixel(x, y, 0);
        return image;
    };
    p.drawImage(QPoint(w - 62, 11), keyed(pic["message/minimise-normal.bmp"]));
    p.drawImage(QPoint(w - 42, 11), keyed(pic["message/maximise-hover.bmp"]));
    p.drawImage(QPoint(w - 22, 10), pic[closeName]);

    p.drawImage(QPoint(24, 70), pic[iconName]);
    p.setPen(SkinPalette::Text);
    p.setFont(SkinPainting::font(13));
    p.drawText(QRect(96, 70, 250, 120), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("订单已保存。是否现在把询价单发送给供应商？\n\n钽电容 10µF / 16V，B "
                              "型外壳，共 2000 只。"));
    p.drawImage(QPoint(w / 2 - 85, h - 50), pic[confirm]);
    p.drawImage(QPoint(w / 2 + 10, h - 50), pic["message/cancel-normal.gif"]);
    return box;
}

} // namespace

bool write(const std::vector<Picture>& pictures, const std::vector<QImage>& readBack,
           const QString& dir)
{
    QDir().mkpath(dir);
    Lookup pic;
    for (size_t i = 0; i < pictures.size() && i < readBack.size(); ++i)
        pic.insert(pictures[i].path, readBack[i]);

    // The main window as it will look with its buttons and navigation in place; the second
    // one with the first page current, one entry pointed at and two commands in use.
    const auto window = [&pic](const QString& currentNav, const QString& hoverNav,
                               const QHash<QString, QString>& commandLooks) {
        QImage image = pic["main/background.jpg"].convertToFormat(QImage::Format_ARGB32);
        QPainter p(&image);
        p.drawImage(QPoint(697, 1), pic["main/minimise-normal.jpg"]);
        p.drawImage(QPoint(723, 1), pic["main/restore-hover.jpg"]);
        p.drawImage(QPoint(749, 1), pic["main/close-normal.jpg"]);
        p.drawImage(QPoint(600, 560 - 40), pic["main/search-normal.jpg"]);
        for (const MainWindowArt::NavEntry& e : MainWindowArt::NavEntries) {
            const QString name = QLatin1String(e.name);
            const QString suffix = name == currentNav ? QStringLiteral("-current")
                                   : name == hoverNav ? QStringLiteral("-hover")
                                                      : QString();
            p.drawImage(e.place.topLeft(), pic[QStringLiteral("nav/%1%2.jpg").arg(name, suffix)]);
        }
        for (const MainWindowArt::CommandButton& b : MainWindowArt::CommandButtons) {
            const QString name = QLatin1String(b.name);
            p.drawImage(b.place.topLeft(),
                        pic[QStringLiteral("main/command-%1-%2.jpg")
                                .arg(name, commandLooks.value(name, QStringLiteral("normal")))]);
        }
        p.end();
        const QImage mask = pic["main/shape-mask.bmp"];
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                if ((mask.pixel(x, y) & 0xffffff) == 0xff00ff)
                    image.setPixel(x, y, 0);
        return image;
    };
    bool ok = window({}, {}, {}).save(dir + QStringLiteral("/main-window.png"));
    ok = window(QStringLiteral("catalogue"), QStringLiteral("power"),
                {{QStringLiteral("add"), QStringLiteral("hover")},
                 {QStringLiteral("help"), QStringLiteral("pressed")}})
             .save(dir + QStringLiteral("/main-window-current.png")) &&
         ok;

    // Every navigation entry in its three looks, side by side, at 1x and 2x.
    for (const int zoom : {1, 2}) {
        const int gap = 10;
        const int cell = (234 + gap) * zoom;
        QImage sheet(gap + 3 * cell, gap + 7 * (54 * zoom + gap), QImage::Format_ARGB32);
        sheet.fill(QColor(0x8A, 0x8F, 0x96));
        QPainter p(&sheet);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        int y = gap;
        for (const MainWindowArt::NavEntry& e : MainWindowArt::NavEntries) {
            int x = gap;
            for (const char* suffix : {"", "-hover", "-current"}) {
                const QImage image = pic[QStringLiteral("nav/%1%2.jpg")
                                             .arg(QLatin1String(e.name), QLatin1String(suffix))];
                p.drawImage(QRect(QPoint(x, y), image.size() * zoom), image);
                x += cell;
            }
            y += e.place.height() * zoom + gap;
        }
        p.end();
        ok = sheet.save(dir + QStringLiteral("/nav-states-%1x.png").arg(zoom)) && ok;
    }

    QImage message(368 * 2 + 30, 295, QImage::Format_ARGB32);
    message.fill(QColor(0x8A, 0x8F, 0x96));
    {
        QPainter p(&message);
        p.drawImage(QPoint(0, 0),
                    messageBox(pic, "message/icon-1.gif", "message/confirm-normal.gif",
                               "message/close-normal.gif"));
        p.drawImage(QPoint(368 + 30, 0),
                    messageBox(pic, "message/icon-3.gif", "message/confirm-hover.gif",
                               "message/close-hover.gif"));
    }
    ok = message.save(dir + QStringLiteral("/message-box.png")) && ok;

    // The about emblem on the white page, as shown and enlarged.
    {
        const QImage about = pic["main/about.gif"];
        QImage page(16 * 3 + about.width() * 4, 32 + about.height() * 3, QImage::Format_ARGB32);
        page.fill(SkinPalette::Panel);
        QPainter p(&page);
        p.drawImage(QPoint(16, 16), about);
        p.drawImage(QRect(QPoint(32 + about.width(), 16), about.size() * 3), about);
        p.end();
        ok = page.save(dir + QStringLiteral("/about.png")) && ok;
    }

    // Every small piece, enlarged, on a light and a dark ground.
    const int zoom = 4;
    const int columnWidth = 240;
    QImage sheet(columnWidth * 4, 2000, QImage::Format_ARGB32);
    sheet.fill(QColor(0xF4, 0xF4, 0xF4));
    int used = sheet.height();
    {
        QPainter p(&sheet);
        p.setFont(SkinPainting::font(11));
        int x = 8, y = 8, rowHeight = 0;
        for (size_t i = 0; i < pictures.size() && i < readBack.size(); ++i) {
            const QImage& image = readBack[i];
            if (image.width() > 100)
                continue;
            const QSize big = image.size() * zoom;
            if (x + big.width() + 8 > sheet.width()) {
                x = 8;
                y += rowHeight + 24;
                rowHeight = 0;
            }
            p.fillRect(QRect(QPoint(x, y + 16), big), QColor(0x40, 0x40, 0x40));
            p.drawImage(QRect(QPoint(x, y + 16), big), image);
            p.setPen(Qt::black);
            p.drawText(QPoint(x, y + 11), pictures[i].path.section('/', 1));
            x += std::max(big.width(), 150) + 12;
            rowHeight = std::max(rowHeight, big.height() + 16);
        }
        used = y + rowHeight + 8;
    }
    ok = sheet.copy(0, 0, sheet.width(), used).save(dir + QStringLiteral("/pieces.png")) && ok;

    // Each picture as drawn and as stored, to judge what the file format costs.
    for (size_t i = 0; i < pictures.size() && i < readBack.size(); ++i) {
        const QString stem = dir + QLatin1Char('/') + QString(pictures[i].path).replace('/', '-');
        ok = pictures[i].image.save(stem + QStringLiteral(".drawn.png")) && ok;
        ok = readBack[i].save(stem + QStringLiteral(".stored.png")) && ok;
    }
    return ok;
}

} // namespace Preview
