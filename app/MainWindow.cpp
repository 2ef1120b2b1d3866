#include "MainWindow.h"

#include "AboutPage.h"
#include "CatalogueDb.h"
#include "CataloguePage.h"
#include "CatalogueQueries.h"
#include "CatalogueWatcher.h"
#include "DbFailure.h"
#include "DeratingPage.h"
#include "HelpWindow.h"
#include "HistoryPage.h"
#include "LogCategories.h"
#include "OrderPage.h"
#include "OutboxCourier.h"
#include "Pictures.h"
#include "PowerPage.h"
#include "ReportListView.h"
#include "RunDirectory.h"
#include "SelectionGuidePage.h"
#include "Settings.h"
#include "ShowMessage.h"
#include "SplashWindow.h"
#include "VersionCheck.h"
#include "WindowDragger.h"
#include "WindowShape.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTabBar>
#include <QThread>

namespace {

constexpr QRgb kShapeKeyColor = 0xFF00FF;

// The navigation entries by page: button, the picture box under it, and the
// name of their pictures.
struct NavigationEntry
{
    const char* button;
    const char* box;
    const char* picture;
};
const NavigationEntry kNavigation[] = {
    {"d1", "d1_1", "catalogue"}, {"d2", "d2_2", "derating"}, {"d3", "d3_3", "power"},
    {"d4", "d4_4", "guide"},     {"d5", "d5_5", "history"},  {"d6", "d6_6", "order"},
    {"d7", "d7_7", "about"},
};

// The command buttons and the names of their pictures.
struct CommandButton
{
    const char* button;
    const char* picture;
};
const CommandButton kCommands[] = {
    {"picbtn4", "version"},
    {"picbtn5", "add"},
    {"picbtn6", "modify"},
    {"picbtn7", "help"},
};

MainWindow::FillHook& initialFillHook()
{
    static MainWindow::FillHook hook;
    return hook;
}

// Why a catalogue file would not open, as far as the file itself tells.
QString catalogueTrouble(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("the file is missing");
    if (!file.isFile())
        return QStringLiteral("it is not a file");
    if (!file.isReadable())
        return QStringLiteral("the file cannot be read");
    return QStringLiteral("the file is not a whole catalogue, or another program holds it");
}

void setButtonPictures(PictureButton* button, const QString& name)
{
    button->setPictureFiles(QStringLiteral(":/main/%1-normal.png").arg(name),
                            QStringLiteral(":/main/%1-hover.png").arg(name),
                            QStringLiteral(":/main/%1-pressed.png").arg(name));
}

// Makes the page unless it exists; true when it was made now.
template <typename PageKind, typename... Arguments>
bool buildOnce(PageKind*& page, Arguments&&... arguments)
{
    if (page)
        return false;
    page = new PageKind(std::forward<Arguments>(arguments)...);
    page->show(); // a child made after its window was shown stays hidden otherwise
    return true;
}

} // namespace

MainWindow::MainWindow(CatalogueDb& db, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui(std::make_unique<Ui::MainWindow>()),
      m_db(db), m_background(loadPicture(QStringLiteral(":/main/background.jpg")))
{
    ui->setupUi(this);
    setFixedSize(800, 570);
    ui->tab1->tabBar()->hide(); // pages are chosen only by the program

    buildPages();
    buildNavigation();
    buildCommandButtons();

    new WindowDragger(this, this);

    // timer1 runs from the window's creation and only ever closes the splash.
    timer1.setObjectName(QStringLiteral("timer1"));
    timer1.setInterval(2000);
    connect(&timer1, &QTimer::timeout, this, [this] {
        if (m_splash)
            m_splash->close();
    });
    timer1.start();
}

MainWindow::~MainWindow()
{
    stopInitialFill();
}

void MainWindow::buildPages()
{
    m_cataloguePage = new CataloguePage(*this, ui->tabPage0);
    // "在线订购" of the result list: the row's description, then the page as d6 opens it.
    connect(m_cataloguePage, &CataloguePage::orderRequested, this,
            [this](const QString& productModel) {
                buildPage(Page::Order);
                m_orderPage->setProductModel(productModel);
                navigate(Page::Order);
            });
}

// The catalogue page is built with the window; every other page when it is first shown. Most
// runs open few of them, and building them all took half of the window's construction.
void MainWindow::buildPage(Page page)
{
    switch (page) {
    case Page::Catalogue:
        break;
    case Page::Derating:
        buildOnce(m_deratingPage, *this, ui->tabPage1);
        break;
    case Page::Power:
        buildOnce(m_powerPage, *this, ui->tabPage2);
        break;
    case Page::Guide:
        buildOnce(m_guidePage, *this, ui->tabPage3);
        break;
    case Page::History:
        if (buildOnce(m_historyPage, *this, ui->tabPage4)) {
            connect(this, &MainWindow::pageOpened, m_historyPage, [this](Page opened) {
                if (opened == Page::History)
                    m_historyPage->ShowOrderHistory();
            });
            if (m_teamWatcher)
                m_historyPage->followTeamChanges(m_teamWatcher);
        }
        break;
    case Page::Order:
        if (buildOnce(m_orderPage, *this, ui->tabPage5)) {
            connect(this, &MainWindow::pageOpening, m_orderPage, [this](Page opening) {
                if (opening == Page::Order)
                    m_orderPage->resetOrderType();
            });
            connect(this, &MainWindow::pageOpened, m_orderPage, [this](Page opened) {
                if (opened == Page::Order)
                    m_orderPage->OpenOrderPage();
            });
            connect(m_orderPage, &OrderPage::postFinished, this, [this] {
                if (m_closeWaits)
                    close();
            });
        }
        break;
    case Page::About:
        buildOnce(m_aboutPage, ui->tabPage6);
        if (m_db.isServer())
            m_aboutPage->showServerCatalogue(m_db.serverName(), m_db.serverReachable());
        else
            m_aboutPage->showFileCatalogue();
        break;
    }
}

void MainWindow::buildNavigation()
{
    for (int index = 0; index < kPageCount; ++index) {
        const NavigationEntry& entry = kNavigation[index];
        const auto page = static_cast<Page>(index);
        auto* button = findChild<PictureButton*>(QLatin1String(entry.button));
        auto* box = findChild<PictureBox*>(QLatin1String(entry.box));
        button->setPictureFiles(
            QStringLiteral(":/nav/%1.png").arg(QLatin1String(entry.picture)),
            QStringLiteral(":/nav/%1-hover.png").arg(QLatin1String(entry.picture)));
        box->setPictureFile(
            QStringLiteral(":/nav/%1-current.png").arg(QLatin1String(entry.picture)));
        connect(button, &QAbstractButton::clicked, this, [this, page] { navigate(page); });
        m_navButtons[index] = button;
    }
}

void MainWindow::buildCommandButtons()
{
    setButtonPictures(ui->picbtn1, QStringLiteral("minimise"));
    setButtonPictures(ui->picbtn2, QStringLiteral("restore"));
    setButtonPictures(ui->picbtn3, QStringLiteral("close"));
    connect(ui->picbtn1, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(ui->picbtn3, &QAbstractButton::clicked, this, &QWidget::close);
    for (const CommandButton& command : kCommands)
        setButtonPictures(findChild<PictureButton*>(QLatin1String(command.button)),
                          QStringLiteral("command-%1").arg(QLatin1String(command.picture)));
    connect(ui->picbtn4, &QAbstractButton::clicked, this, [this] { CheckForUpdate(ui->bq1); });
    connect(ui->picbtn7, &QAbstractButton::clicked, this, [this] { OpenHelp(this); });
    connect(ui->picbtn5, &QAbstractButton::clicked, m_cataloguePage, &CataloguePage::OpenAddRecord);
    connect(ui->picbtn6, &QAbstractButton::clicked, m_cataloguePage,
            &CataloguePage::OpenEditRecord);
}

QLabel* MainWindow::statusLine()
{
    return ui->bq1;
}

void MainWindow::ShowPage(Page page)
{
    const int index = static_cast<int>(page);
    if (index < 0 || index >= kPageCount)
        return;
    buildPage(page);
    for (int other = 0; other < kPageCount; ++other)
        m_navButtons[other]->setVisible(other != index);
    ui->tab1->setCurrentIndex(index);
    ui->bq1->setText(pageCaption(page));
    if (page == Page::Catalogue) {
        m_cataloguePage->showHeldNotice();
        m_cataloguePage->focusCapacityFilter();
    } else if (page == Page::Derating)
        m_deratingPage->focusRangeChooser();
}

Page MainWindow::currentPage() const
{
    return static_cast<Page>(ui->tab1->currentIndex());
}

void MainWindow::navigate(Page page)
{
    buildPage(page);
    emit pageOpening(page);
    ShowPage(page);
    emit pageOpened(page);
}

void MainWindow::Created()
{
    QFile mask(QStringLiteral(":/main/shape-mask.bmp"));
    if (mask.open(QIODevice::ReadOnly))
        ApplyWindowShape(this, mask.readAll(), kShapeKeyColor);

    ShowPage(Page::Catalogue);

    const bool server = !settings().catalogueServer.isEmpty();
    const bool opened = server ? openServerCatalogue() : openCatalogueFile();
    // A server not reached now is listened to once it is.
    // The history page, built later as a rule, follows it from then on.
    m_teamWatcher = m_cataloguePage->watchTeamChanges();
    if (m_teamWatcher && m_historyPage)
        m_historyPage->followTeamChanges(m_teamWatcher);
    if (!opened)
        return;
    m_db.BindRecordset();
    m_cataloguePage->focusCapacityFilter();
    m_cataloguePage->FillFilterLists();
    // The fill then lists nothing; the user can still search.
    if (!m_db.OpenQuery(CatalogueQueries::kFirstList, {DbParam::text(QStringLiteral("片式"))}))
        qCWarning(lcStartup) << "the first list cannot be read from the catalogue";
    if (server)
        connect(
            this, &MainWindow::initialFillFinished, this,
            [this] {
                ui->bq1->setText(QStringLiteral(" 当前使用团队服务器上的产品目录：") +
                                 m_db.serverName());
            },
            Qt::SingleShotConnection);
    startInitialFill();

    auto* splash = new SplashWindow(this);
    m_splash = splash;
    splash->exec();
}

bool MainWindow::openCatalogueFile()
{
    // An installed program keeps the user's catalogue in the user's data folder.
    const QString catalogue = dataPath(QStringLiteral("\\db\\vornix.dat"));
    const bool prepared = prepareDataDirectory(); // logs why not
    const bool opened = prepared && m_db.OpenCatalogue(catalogue, QString());
    if (prepared && !opened)
        qCWarning(lcStartup).nospace() << "cannot open the catalogue " << catalogue << ": "
                                       << qUtf8Printable(catalogueTrouble(catalogue));
    if (!opened)
        ShowMessage(QStringLiteral("数据库连接错误"),
                    QStringLiteral("数据库损坏或丢失，请重新下载或安装该软件！"), ErrorIcon,
                    ConfirmOnly, 375);
    else
        OutboxCourier::deliverInBackground(m_db, this); // orders a crash left in the outbox
    return opened;
}

bool MainWindow::openServerCatalogue()
{
    if (m_db.OpenServer(settings().catalogueServer)) {
        OutboxCourier::deliverInBackground(m_db, this); // orders kept while it was away
        return true;
    }
    // The reference pages work without it, and each action on the catalogue tries again. The
    // message is the same whatever went wrong; the status line adds what did, where the
    // network is not the whole of it.
    m_db.BindRecordset();
    const DbFailure failure = m_db.lastFailure();
    ui->bq1->setText(QStringLiteral(" 无法连接团队服务器，产品目录暂不可用。") +
                     (failure == DbFailure::None || failure == DbFailure::Unreachable
                          ? QString()
                          : QStringLiteral("原因：%1。").arg(failureReason(failure))));
    ShowMessage(QStringLiteral("数据库连接错误"),
                QStringLiteral("无法连接团队的产品目录服务器，请检查网络或联系管理员！"), ErrorIcon,
                ConfirmOnly, 375);
    return false;
}

void MainWindow::startInitialFill()
{
    // Held for the worker until its rows are in the list; see finishInitialFill.
    m_db.lock();
    m_stopFill = false;
    m_fillWorker = QThread::create([this] { InitialListFill(); });
    if (!m_fillWorker) {
        qCWarning(lcStartup) << "no thread for the first fill: the list stays empty";
        m_db.unlock(); // the list stays empty until the user searches
        return;
    }
    m_fillWorker->start();
}

void MainWindow::setInitialFillHook(FillHook hook)
{
    initialFillHook() = std::move(hook);
}

void MainWindow::InitialListFill()
{
    if (initialFillHook())
        initialFillHook()(m_stopFill);
    auto rows = CataloguePage::readResultRows(m_db, &m_stopFill);
    // Only the GUI thread touches the list: hand the rows over.
    QMetaObject::invokeMethod(
        this,
        [this, rows = std::move(rows)]() mutable {
            m_cataloguePage->showResultRows(std::move(rows));
            finishInitialFill();
        },
        Qt::QueuedConnection);
}

void MainWindow::finishInitialFill()
{
    if (!m_fillWorker)
        return; // stopped already
    joinInitialFill();
    emit initialFillFinished();
}

void MainWindow::stopInitialFill()
{
    if (!m_fillWorker)
        return;
    m_stopFill = true;
    joinInitialFill();
}

// The worker has handed over its rows or been told to stop: it ends at once,
// and the catalogue is free again.
void MainWindow::joinInitialFill()
{
    m_fillWorker->wait();
    delete m_fillWorker;
    m_fillWorker = nullptr;
    m_db.unlock();
}

void MainWindow::waitForCatalogue()
{
    if (!m_fillWorker)
        return;
    QEventLoop loop;
    connect(this, &MainWindow::initialFillFinished, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // An order on its way may be accepted: the program waits for the answer (no longer than the
    // request's own time-out), so that its history row is not lost. A second close does not wait.
    if (m_orderPage && m_orderPage->isPosting() && !m_closeWaits) {
        m_closeWaits = true;
        ui->bq1->setText(
            QStringLiteral(" 正在等待服务器对定单的答复，收到后程序即退出；再次关闭可立即退出。"));
        event->ignore();
        return;
    }
    // Closing the main window ends the program, whatever else is open.
    stopInitialFill();
    event->accept();
    QCoreApplication::exit(0);
}
