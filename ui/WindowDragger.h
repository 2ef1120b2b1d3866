#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Moves a top-level window while the left button drags on a handle widget,
// as dragging a title bar does. The handle may be the window itself, in which
// case only presses on the window's own background count.
class WindowDragger : public QObject
{
    Q_OBJECT

public:
    WindowDragger(QWidget* handle, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QPoint m_offset;
    bool m_dragging = false;
};
