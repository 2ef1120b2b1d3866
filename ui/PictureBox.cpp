#include "PictureBox.h"

#include "Pictures.h"

#include <QPainter>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::setPicture(const QPixmap& picture)
{
    m_picture = PendingPicture(picture);
    update();
}

void PictureBox::setPictureFile(const QString& path)
{
    m_picture = PendingPicture(path);
    update();
}

void PictureBox::setStretched(bool stretched)
{
    m_stretched = stretched;
    update();
}

void PictureBox::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_background.isValid())
        painter.fillRect(rect(), m_background);
    const QPixmap& picture = m_picture.get();
    if (picture.isNull())
        return;
    if (m_stretched) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), picture);
    } else {
        painter.drawPixmap(0, 0, picture);
    }
}
