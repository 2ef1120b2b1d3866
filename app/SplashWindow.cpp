#include "SplashWindow.h"

#include "Pictures.h"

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
