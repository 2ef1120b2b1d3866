#pragma once

#include <QLabel>

// A label that lets its parent's picture show through and reports presses,
// so that a title text can serve as the handle to drag its window.
class TransparentLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TransparentLabel(QWidget* parent = nullptr);

signals:
    void pressed(const QPoint& globalPosition);
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
