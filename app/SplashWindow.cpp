#include "SplashWindow.h"

#include "Pictures.h"

#include <QKeyEvent>
#include <QPainter>

SplashWindow::SplashWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_picture(loadPicture(QStringLiteral(":/main/splash.jpg")))
{
    setObjectName(QStringLiteral("SplashWindow"));
    setFixedSize(488, 246);
    setAttribute(Qt::WA_DeleteOnClose);
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void SplashWindow::keyPressEvent(QKeyEvent* event)
{
    // Only the main window's timer closes the splash; Esc would end it early.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
