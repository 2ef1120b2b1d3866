#include "LinkLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setStyleSheet(QStringLiteral("color: #1f4e96;"));
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::setTarget(const QUrl& target)
{
    m_target = target;
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        if (m_target.isValid())
            QDesktopServices::openUrl(m_target);
    }
    QLabel::mouseReleaseEvent(event);
}

QUrl mailUrl(const QString& address, const QString& subject)
{
    QUrl url(QStringLiteral("mailto:") + address);
    url.setQuery(QStringLiteral("subject=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    return url;
}
