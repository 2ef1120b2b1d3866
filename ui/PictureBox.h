#pragma once

#include "Pictures.h"

#include <QPixmap>
#include <QWidget>

// A box that shows one picture, as is at its top-left corner or stretched to
// fill it, over an optional background colour.
class PictureBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool stretched READ isStretched WRITE setStretched)

public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    // Read when first drawn or asked for.
    void setPictureFile(const QString& path);
    QPixmap picture() const { return m_picture.get(); }
    void setStretched(bool stretched);
    bool isStretched() const { return m_stretched; }
    void setBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PendingPicture m_picture;
    QColor m_background;
    bool m_stretched = false;
};
