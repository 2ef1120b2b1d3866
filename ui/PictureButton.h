#pragma once

#include "Pictures.h"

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
    // The three pictures from files or resources, each read when first drawn; empty paths
    // are skipped.
    void setPictureFiles(const QString& normal, const QString& pointedAt = {},
                         const QString& pressed = {});
    void setKeyColor(const QColor& key);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum State
    {
        Normal,
        PointedAt,
        Pressed,
        StateCount
    };

    void setSources(PendingPicture normal, PendingPicture pointedAt, PendingPicture pressed);
    const QPixmap& picture(State state) const;

    PendingPicture m_sources[StateCount];
    // The sources with the key colour applied, made when first drawn.
    mutable QPixmap m_keyed[StateCount];
    mutable bool m_keyApplied[StateCount] = {};
    QColor m_key;
    bool m_hovered = false;
};
