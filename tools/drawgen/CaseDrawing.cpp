#include "CaseDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QColor kPaper(255, 255, 255);
const QColor kInk(0x1A, 0x1A, 0x1A);
const QColor kDimension(0x1F, 0x3F, 0x6E);
const QColor kBody(0xE9, 0xD8, 0x9C); // tantalum yellow moulding
const QColor kBodyDark(0xC9, 0xB0, 0x5A);
const QColor kMetal(0xC8, 0xCC, 0xD2); // terminations and leads
const QColor kMetalDark(0x8E, 0x95, 0x9E);
const QColor kPolarity(0x7A, 0x4E, 0x16);
const QColor kFrame(0x90, 0x9C, 0xAA);

// What each dimension item stands for, shown in the legend.
struct ItemMeaning
{
    const char16_t* name;
    const char16_t* meaning;
};
const ItemMeaning kMeanings[] = {
    {u"L", u"长度"},     {u"W1", u"壳体宽度"},       {u"W2", u"端电极宽度"},
    {u"H", u"高度"},     {u"P", u"端电极长度"},      {u"D", u"壳体直径"},
    {u"d", u"引线直径"}, {u"引线长度", u"引线长度"}, {u"重量(g)", u"最大重量（克）"},
};

QString meaningOf(const QString& name)
{
    for (const ItemMeaning& item : kMeanings) {
        if (QStringView(item.name) == name)
            return QString::fromUtf16(item.meaning);
    }
    return QString();
}

QFont drawingFont(int pixelSize, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

class Drafter
{
public:
    Drafter(QPainter& painter, const QStringList& items) : p(painter), m_items(items) {}

    bool has(const QString& name) const { return m_items.contains(name); }

    void arrowHead(QPointF tip, QPointF from)
    {
        const QPointF along = tip - from;
        const double length = std::hypot(along.x(), along.y());
        if (length == 0)
            return;
        const QPointF u = along / length;
        const QPointF n(-u.y(), u.x());
        const double size = 11;
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(kDimension);
        p.drawPolygon(
            QPolygonF({tip, tip - u * size + n * size * 0.32, tip - u * size - n * size * 0.32}));
        p.restore();
    }

    // A dimension between a and b, drawn `offset` pixels away along the
    // normal, with extension lines back to the part and the item name.
    void dimension(const QString& name, QPointF a, QPointF b, QPointF normal, double offset)
    {
        if (!has(name))
            return;
        const QPointF da = a + normal * offset;
        const QPointF db = b + normal * offset;
        p.save();
        p.setPen(QPen(kDimension, 1.0, Qt::SolidLine));
        const QPointF overshoot = normal * (offset > 0 ? 6 : -6);
        p.drawLine(a + normal * (offset > 0 ? 4 : -4), da + overshoot);
        p.drawLine(b + normal * (offset > 0 ? 4 : -4), db + overshoot);
        p.setPen(QPen(kDimension, 1.4));
        p.drawLine(da, db);
        arrowHead(da, db);
        arrowHead(db, da);
        label(name, (da + db) / 2 + normal * (offset > 0 ? 16 : -16));
        p.restore();
    }

    // A narrow dimension: arrows from outside pointing in, the name beside.
    void narrowDimension(const QString& name, QPointF a, QPointF b, QPointF labelAt)
    {
        if (!has(name))
            return;
        const QPointF along = b - a;
        const double length = std::hypot(along.x(), along.y());
        const QPointF u = along / length;
        p.save();
        p.setPen(QPen(kDimension, 1.4));
        p.drawLine(a - u * 34, a);
        p.drawLine(b, b + u * 34);
        arrowHead(a, a - u * 34);
        arrowHead(b, b + u * 34);
        p.setPen(QPen(kDimension, 1.0, Qt::DashLine));
        p.drawLine(b + u * 34, labelAt);
        p.restore();
        label(name,
              labelAt + QPointF(0, -2) + (labelAt.x() >= b.x() ? QPointF(18, 0) : QPointF(-18, 0)));
    }

    void label(const QString& name, QPointF centre)
    {
        p.save();
        p.setFont(drawingFont(name.size() > 2 ? 17 : 22, true));
        const QFontMetricsF metrics(p.font());
        const QRectF box(centre.x() - metrics.horizontalAdvance(name) / 2 - 4,
                         centre.y() - metrics.height() / 2, metrics.horizontalAdvance(name) + 8,
                         metrics.height());
        p.setPen(Qt::NoPen);
        p.setBrush(kPaper);
        p.drawRect(box);
        p.setPen(kDimension);
        p.drawText(box, Qt::AlignCenter, name);
        p.restore();
    }

    void caption(const QString& text, QPointF centre)
    {
        p.save();
        p.setFont(drawingFont(16));
        p.setPen(kInk);
        p.drawText(QRectF(centre.x() - 150, centre.y() - 12, 300, 24), Qt::AlignCenter, text);
        p.restore();
    }

    QPainter& p;

private:
    QStringList m_items;
};

// Both drawings are laid out on a 868x536 field; the painter scales it to the area.
constexpr double kFieldWidth = 868;
constexpr double kFieldHeight = 536;

void paintChip(Drafter& d)
{
    QPainter& p = d.p;
    // Top view: length L across, body width W1 down; terminations W2 wide and P long.
    const QRectF body(90, 170, 300, 170);
    const double termLength = 56;
    const double termWidth = 112;
    const QRectF anode(body.left(), body.center().y() - termWidth / 2, termLength, termWidth);
    const QRectF cathode(body.right() - termLength, anode.top(), termLength, termWidth);

    p.setPen(QPen(kInk, 2));
    p.setBrush(kBody);
    p.drawRect(body);
    // The anode end carries the polarity band.
    const QRectF band(anode.right() + 14, body.top(), 22, body.height());
    p.setPen(Qt::NoPen);
    p.setBrush(kPolarity);
    p.drawRect(band);
    p.setPen(QPen(kInk, 2));
    p.setBrush(kMetal);
    p.drawRect(anode);
    p.drawRect(cathode);
    p.setBrush(Qt::NoBrush);
    p.drawRect(body);
    p.setFont(drawingFont(26, true));
    p.setPen(kPolarity);
    p.drawText(QRectF(band.left() - 9, body.top() - 40, 40, 34), Qt::AlignCenter,
               QStringLiteral("+"));

    d.dimension(QStringLiteral("L"), body.bottomLeft(), body.bottomRight(), QPointF(0, 1), 70);
    d.dimension(QStringLiteral("W1"), body.topRight(), body.bottomRight(), QPointF(1, 0), 38);
    d.dimension(QStringLiteral("W2"), anode.topLeft(), anode.bottomLeft(), QPointF(-1, 0), 40);
    d.dimension(QStringLiteral("P"), QPointF(cathode.left(), body.top()), body.topRight(),
                QPointF(0, -1), 40);
    d.caption(QStringLiteral("俯视图"), QPointF(body.center().x(), 500));

    // Side view: the same length, height H, terminations folded under the body.
    const QRectF side(520, 200, 280, 110);
    const double sheet = 9;
    p.setPen(QPen(kInk, 2));
    p.setBrush(kBody);
    p.drawRect(side.adjusted(sheet, 0, -sheet, -sheet));
    p.setBrush(kMetal);
    QPainterPath leftTerm;
    leftTerm.moveTo(side.left(), side.top() + side.height() * 0.4);
    leftTerm.lineTo(side.left() + sheet, side.top() + side.height() * 0.4);
    leftTerm.lineTo(side.left() + sheet, side.bottom() - sheet);
    leftTerm.lineTo(side.left() + termLength, side.bottom() - sheet);
    leftTerm.lineTo(side.left() + termLength, side.bottom());
    leftTerm.lineTo(side.left(), side.bottom());
    leftTerm.closeSubpath();
    p.drawPath(leftTerm);
    QTransform mirror;
    mirror.translate(side.center().x() * 2, 0);
    mirror.scale(-1, 1);
    p.drawPath(mirror.map(leftTerm));

    d.dimension(QStringLiteral("H"), side.topRight(), side.bottomRight(), QPointF(1, 0), 38);
    d.caption(QStringLiteral("侧视图"), QPointF(side.center().x(), 500));
}

void paintLeaded(Drafter& d)
{
    QPainter& p = d.p;
    const double centreY = 250;
    // Side view: body L long and D across, leads d thick leaving both ends.
    const QRectF body(250, centreY - 65, 280, 130);
    const double leadThickness = 12;
    const double leadLength = 165;
    const QRectF leftLead(body.left() - leadLength, centreY - leadThickness / 2, leadLength,
                          leadThickness);
    const QRectF rightLead(body.right(), centreY - leadThickness / 2, leadLength, leadThickness);

    p.setPen(QPen(kInk, 1.6));
    p.setBrush(kMetal);
    p.drawRect(leftLead);
    p.drawRect(rightLead);

    QLinearGradient shade(0, body.top(), 0, body.bottom());
    shade.setColorAt(0, kBody.lighter(108));
    shade.setColorAt(0.45, kBody);
    shade.setColorAt(1, kBodyDark);
    p.setPen(QPen(kInk, 2));
    p.setBrush(shade);
    p.drawRoundedRect(body, 20, 20);
    // The positive end: a ring in the case and the plus sign.
    p.setPen(QPen(kPolarity, 5));
    p.drawLine(QPointF(body.left() + 40, body.top() + 2),
               QPointF(body.left() + 40, body.bottom() - 2));
    p.setFont(drawingFont(30, true));
    p.setPen(kPolarity);
    p.drawText(QRectF(body.left() - 60, body.top() - 56, 50, 46), Qt::AlignCenter,
               QStringLiteral("+"));

    d.dimension(QStringLiteral("L"), body.topLeft(), body.topRight(), QPointF(0, -1), 48);
    d.dimension(QStringLiteral("引线长度"), leftLead.bottomLeft(),
                QPointF(body.left(), leftLead.bottom()), QPointF(0, 1), 150);
    d.narrowDimension(QStringLiteral("d"), QPointF(rightLead.right() - 50, rightLead.top()),
                      QPointF(rightLead.right() - 50, rightLead.bottom()),
                      QPointF(rightLead.right() - 20, rightLead.bottom() + 90));
    d.caption(QStringLiteral("侧视图"), QPointF(body.center().x(), 500));

    // End view: the body's circle around the lead, with the diameter D.
    const QPointF end(790, centreY);
    p.setPen(QPen(kInk, 2));
    p.setBrush(shade);
    p.drawEllipse(end, 65, 65);
    p.setBrush(kMetal);
    p.drawEllipse(end, leadThickness / 2 + 1, leadThickness / 2 + 1);
    d.dimension(QStringLiteral("D"), end + QPointF(-65, 0), end + QPointF(65, 0), QPointF(0, 1),
                110);
    d.caption(QStringLiteral("端视图"), QPointF(end.x(), 500));
}

void paintTitleBlock(QPainter& p, const SeriesOutline& series, const QRectF& block)
{
    p.save();
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(kPaper);
    p.drawRect(block);
    const double split = block.top() + block.height() * 0.42;
    p.drawLine(QPointF(block.left(), split), QPointF(block.right(), split));
    p.setFont(drawingFont(30, true));
    p.drawText(QRectF(block.left(), block.top(), block.width(), split - block.top()),
               Qt::AlignCenter, series.model);
    p.setFont(drawingFont(15));
    const QString kind =
        series.chip ? QStringLiteral("片式钽电容器 外形图") : QStringLiteral("引线钽电容器 外形图");
    p.drawText(QRectF(block.left() + 10, split + 6, block.width() - 20, 22),
               Qt::AlignLeft | Qt::AlignVCenter, series.productClass + QStringLiteral("　") + kind);
    p.drawText(QRectF(block.left() + 10, split + 30, block.width() - 20, 22),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("单位：mm　不按比例"));
    p.restore();
}

void paintLegend(QPainter& p, const QStringList& items, const QRectF& box)
{
    p.save();
    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    p.setFont(drawingFont(15, true));
    p.setPen(kInk);
    p.drawText(QRectF(box.left() + 10, box.top() + 6, box.width() - 20, 22), Qt::AlignLeft,
               QStringLiteral("图例代码"));
    p.setFont(drawingFont(14));
    double y = box.top() + 32;
    for (const QString& name : items) {
        p.setPen(kDimension);
        p.drawText(QRectF(box.left() + 10, y, 80, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
        p.setPen(kInk);
        p.drawText(QRectF(box.left() + 92, y, box.width() - 100, 20),
                   Qt::AlignLeft | Qt::AlignVCenter, meaningOf(name));
        y += 21;
    }
    p.restore();
}

} // namespace

QImage paintCaseDrawing(const SeriesOutline& series, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF sheet = QRectF(image.rect()).adjusted(12, 12, -12, -12);
    p.setPen(QPen(kInk, 2));
    p.drawRect(sheet);

    const double titleHeight = 96;
    const double legendWidth = 250;
    const QRectF drawingArea(sheet.left() + 20, sheet.top() + 20, sheet.width() - legendWidth - 60,
                             sheet.height() - 40);
    const double scale =
        std::min(drawingArea.width() / kFieldWidth, drawingArea.height() / kFieldHeight);
    p.save();
    p.translate(drawingArea.topLeft());
    p.scale(scale, scale);
    Drafter drafter(p, series.itemNames);
    if (series.chip)
        paintChip(drafter);
    else
        paintLeaded(drafter);
    p.restore();

    const QRectF titleBlock(sheet.right() - legendWidth - 10, sheet.bottom() - titleHeight - 10,
                            legendWidth, titleHeight);
    const double legendHeight = 40 + 21 * series.itemNames.size();
    paintLegend(
        p, series.itemNames,
        QRectF(titleBlock.left(), titleBlock.top() - legendHeight - 14, legendWidth, legendHeight));
    paintTitleBlock(p, series, titleBlock);
    p.end();
    return image;
}
