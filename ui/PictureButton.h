#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

// A button drawn only from pictures: normal, pointed-at and pressed. A missing
// pointed-at or pressed picture falls back to the normal one. Pixels of the
// optional key colour are transparent.
class PictureButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PictureButton(QWidget* parent = nullptr);

    void setPictures(const QPixmap& normal, const QPixmap& pointedAt = {},
                     const QPixmap& pressed = {});
    // Loads the three pictures from files or resources; empty paths are skipped.
    void setPictureFiles(const QString& normal, const QString& pointedAt = {},
                         const QString& pressed = {});
    void setKeyColor(const QColor& key);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap applyKey(const QPixmap& picture) const;

    QPixmap m_normal, m_pointedAt, m_pressed;
    QColor m_key;
    bool m_hovered = false;
};
