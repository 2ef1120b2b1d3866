#pragma once

#include "Shell.h"
#include "db/CatalogueDb.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>

class AboutPage;
class CataloguePage;
class DeratingPage;
class HistoryPage;
class OrderPage;
class PictureBox;
class PictureButton;
class PowerPage;
class QMenu;
class SelectionGuidePage;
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

    // What a navigation entry does: the page's own work around ShowPage.
    void navigate(int page);

    CataloguePage* cataloguePage() const { return m_cataloguePage; }
    QMenu* resultMenu() const { return m_resultMenu; }
    QMenu* historyMenu() const { return m_historyMenu; }
    bool initialFillRunning() const { return m_fillWorker != nullptr; }

signals:
    void initialFillFinished();
    // Around ShowPage when a navigation entry is chosen: the order page resets
    // its form before it shows, the history page loads its list after.
    void pageOpening(int page);
    void pageOpened(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPages();
    void buildNavigation();
    void buildCommandButtons();
    void buildMenus();
    void startInitialFill();
    void InitialListFill();
    void finishInitialFill();
    void stopInitialFill();
    void joinInitialFill();

    std::unique_ptr<Ui::MainWindow> ui;
    CatalogueDb m_db;
    QPixmap m_background;
    CataloguePage* m_cataloguePage = nullptr;
    DeratingPage* m_deratingPage = nullptr;
    PowerPage* m_powerPage = nullptr;
    SelectionGuidePage* m_guidePage = nullptr;
    HistoryPage* m_historyPage = nullptr;
    OrderPage* m_orderPage = nullptr;
    AboutPage* m_aboutPage = nullptr;
    PictureButton* m_navButtons[7] = {}; // by page: d1, d2, d3, d4, d5, d6, d7
    QMenu* m_resultMenu = nullptr;
    QMenu* m_historyMenu = nullptr;
    QTimer timer1;
    QPointer<SplashWindow> m_splash;
    QThread* m_fillWorker = nullptr;
    std::atomic<bool> m_stopFill{false};
};
