#include "PictureButton.h"

#include "Pictures.h"

#include <QBitmap>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setPictures(const QPixmap& normal, const QPixmap& pointedAt,
                                const QPixmap& pressed)
{
    setSources(PendingPicture(normal), PendingPicture(pointedAt), PendingPicture(pressed));
}

void PictureButton::setPictureFiles(const QString& normal, const QString& pointedAt,
                                    const QString& pressed)
{
    setSources(PendingPicture(normal), PendingPicture(pointedAt), PendingPicture(pressed));
}

void PictureButton::setSources(PendingPicture normal, PendingPicture pointedAt,
                               PendingPicture pressed)
{
    m_sources[Normal] = std::move(normal);
    m_sources[PointedAt] = std::move(pointedAt);
    m_sources[Pressed] = std::move(pressed);
    std::fill(std::begin(m_keyApplied), std::end(m_keyApplied), false);
    update();
}

void PictureButton::setKeyColor(const QColor& key)
{
    m_key = key;
    std::fill(std::begin(m_keyApplied), std::end(m_keyApplied), false);
    update();
}

const QPixmap& PictureButton::picture(State state) const
{
    if (!m_keyApplied[state]) {
        const QPixmap& source = m_sources[state].get();
        m_keyed[state] = source;
        if (!source.isNull() && m_key.isValid())
            m_keyed[state].setMask(source.createMaskFromColor(m_key, Qt::MaskInColor));
        m_keyApplied[state] = true;
    }
    return m_keyed[state];
}

QSize PictureButton::sizeHint() const
{
    const QPixmap& normal = picture(Normal);
    return normal.isNull() ? QSize(16, 16) : normal.deviceIndependentSize().toSize();
}

void PictureButton::paintEvent(QPaintEvent*)
{
    const QPixmap* shown = &picture(Normal);
    if (isDown() && !picture(Pressed).isNull())
        shown = &picture(Pressed);
    else if (m_hovered && !picture(PointedAt).isNull())
        shown = &picture(PointedAt);
    if (shown->isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, *shown);
    // Only buttons a window lets take the focus ever have it.
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void PictureButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
