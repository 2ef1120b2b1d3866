#include "WindowDragger.h"

#include <QMouseEvent>
#include <QWidget>

WindowDragger::WindowDragger(QWidget* handle, QWidget* window) : QObject(handle), m_window(window)
{
    handle->installEventFilter(this);
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press that a control ignored reaches the window too: only the
        // window's own background starts a drag.
        auto* handle = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && !handle->childAt(mouse->position().toPoint())) {
            m_dragging = true;
            m_offset = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            m_window->move(mouse->globalPosition().toPoint() - m_offset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
