#pragma once

#include <QDialog>
#include <QPixmap>

// The start-up picture, shown modally while the first fill runs; closed by
// the main window's timer.
class SplashWindow : public QDialog
{
    Q_OBJECT

public:
    explicit SplashWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap m_picture;
};
