#include "PictureButton.h"

#include "Pictures.h"

#include <QBitmap>
#include <QPainter>

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setPictures(const QPixmap& normal, const QPixmap& pointedAt,
                                const QPixmap& pressed)
{
    m_normal = applyKey(normal);
    m_pointedAt = applyKey(pointedAt);
    m_pressed = applyKey(pressed);
    update();
}

void PictureButton::setPictureFiles(const QString& normal, const QString& pointedAt,
                                    const QString& pressed)
{
    setPictures(loadPicture(normal), loadPicture(pointedAt), loadPicture(pressed));
}

void PictureButton::setKeyColor(const QColor& key)
{
    m_key = key;
    m_normal = applyKey(m_normal);
    m_pointedAt = applyKey(m_pointedAt);
    m_pressed = applyKey(m_pressed);
    update();
}

QPixmap PictureButton::applyKey(const QPixmap& picture) const
{
    if (picture.isNull() || !m_key.isValid())
        return picture;
    QPixmap keyed = picture;
    keyed.setMask(picture.createMaskFromColor(m_key, Qt::MaskInColor));
    return keyed;
}

QSize PictureButton::sizeHint() const
{
    return m_normal.isNull() ? QSize(16, 16) : m_normal.deviceIndependentSize().toSize();
}

void PictureButton::paintEvent(QPaintEvent*)
{
    const QPixmap* picture = &m_normal;
    if (isDown() && !m_pressed.isNull())
        picture = &m_pressed;
    else if (m_hovered && !m_pointedAt.isNull())
        picture = &m_pointedAt;
    if (picture->isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, *picture);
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
