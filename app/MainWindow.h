#pragma once

#include "Shell.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class AboutPage;
class CatalogueDb;
class CatalogueWatcher;
class CataloguePage;
class DeratingPage;
class HistoryPage;
class OrderPage;
class PictureBox;
class PictureButton;
class PowerPage;
class SelectionGuidePage;
class QThread;
class SplashWindow;
namespace Ui {
class MainWindow;
}

// The program's only main window: a borderless, shaped 800x570 window whose
// pages sit in tab1 and whose status line is bq1. The catalogue belongs to
// whoever creates the window and outlives it, pages included.
class MainWindow : public QWidget, public Shell
{
    Q_OBJECT

public:
    explicit MainWindow(CatalogueDb& db, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence; runs once, after the window has been shown.
    void Created();

    void ShowPage(Page page) override;
    void navigate(Page page) override;
    Page currentPage() const override;
    QLabel* statusLine() override;
    CatalogueDb& catalogue() override { return m_db; }
    void waitForCatalogue() override;

    // For tests: runs on the start-up worker before it reads its rows.
    using FillHook = std::function<void(const std::atomic<bool>& stopRequested)>;
    static void setInitialFillHook(FillHook hook);

    CataloguePage* cataloguePage() const { return m_cataloguePage; }
    bool initialFillRunning() const { return m_fillWorker != nullptr; }

signals:
    void initialFillFinished();
    // Around ShowPage when a navigation entry is chosen: the order page resets
    // its form before it shows, the history page loads its list after.
    void pageOpening(Page page);
    void pageOpened(Page page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPages();
    void buildPage(Page page);
    void buildNavigation();
    void buildCommandButtons();
    bool openCatalogueFile();
    bool openServerCatalogue();
    void startInitialFill();
    void InitialListFill();
    void finishInitialFill();
    void stopInitialFill();
    void joinInitialFill();

    std::unique_ptr<Ui::MainWindow> ui;
    CatalogueDb& m_db;
    QPixmap m_background;
    CataloguePage* m_cataloguePage = nullptr;
    DeratingPage* m_deratingPage = nullptr;
    PowerPage* m_powerPage = nullptr;
    SelectionGuidePage* m_guidePage = nullptr;
    HistoryPage* m_historyPage = nullptr;
    CatalogueWatcher* m_teamWatcher = nullptr; // the catalogue page's; none for the file
    OrderPage* m_orderPage = nullptr;
    AboutPage* m_aboutPage = nullptr;
    PictureButton* m_navButtons[kPageCount] = {}; // by page: d1 to d7
    QTimer timer1{this}; // a child by its name, so that a test can move its clock
    QPointer<SplashWindow> m_splash;
    QThread* m_fillWorker = nullptr;
    std::atomic<bool> m_stopFill{false};
    // A close waits for the answer to an order post.
    bool m_closeWaits = false;
};
