#pragma once

#include "Shell.h"
#include "db/CatalogueDb.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>

class CataloguePage;
class QMenu;
class QThread;
class SplashWindow;
namespace Ui {
class MainWindow;
}

// The program's only main window: a borderless, shaped 800x570 window whose
// pages sit in tab1 and whose status line is bq1.
class MainWindow : public QWidget, public Shell
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence; runs once, after the window has been shown.
    void Created();

    void ShowPage(int page) override;
    QLabel* statusLine() override;
    CatalogueDb& catalogue() override { return m_db; }

    CataloguePage* cataloguePage() const { return m_cataloguePage; }
    QMenu* resultMenu() const { return m_resultMenu; }
    bool initialFillRunning() const { return m_fillWorker != nullptr; }

signals:
    void initialFillFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildResultMenu();
    void startInitialFill();
    void InitialListFill();
    void finishInitialFill();
    void stopInitialFill();

    std::unique_ptr<Ui::MainWindow> ui;
    CatalogueDb m_db;
    QPixmap m_background;
    CataloguePage* m_cataloguePage = nullptr;
    QMenu* m_resultMenu = nullptr;
    QTimer timer1;
    QPointer<SplashWindow> m_splash;
    QThread* m_fillWorker = nullptr;
    std::atomic<bool> m_stopFill{false};
};
