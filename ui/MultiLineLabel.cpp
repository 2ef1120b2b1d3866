#include "MultiLineLabel.h"

#include <QPainter>
#include <QTextLayout>

MultiLineLabel::MultiLineLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
}

int MultiLineLabel::linePitch() const
{
    const int size = font().pixelSize();
    return size > 0 ? size + 1 : fontMetrics().height();
}

void MultiLineLabel::paintEvent(QPaintEvent*)
{
    QString text = this->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);

    QTextLayout layout(text, font());
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    const QRect area = contentsRect();
    const int pitch = linePitch();
    layout.beginLayout();
    for (int y = 0;; y += pitch) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        // Lines sit on a fixed pitch, each centred on its own height.
        line.setPosition(QPointF(0, y - (line.height() - pitch) / 2.0));
    }
    layout.endLayout();

    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, area.topLeft());
}
