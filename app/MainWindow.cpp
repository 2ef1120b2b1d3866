#include "MainWindow.h"

#include "CataloguePage.h"
#include "Pictures.h"
#include "ReportListView.h"
#include "ShowMessage.h"
#include "SplashWindow.h"
#include "WindowDragger.h"
#include "WindowShape.h"
#include "base/RunDirectory.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTabBar>
#include <QThread>

namespace {

// The status caption each page writes into bq1 when it is shown.
const QString kPageCaptions[] = {
    QStringLiteral(" 电容速查"), QStringLiteral(" 降额设计"),      QStringLiteral(" 功耗设计"),
    QStringLiteral(" 选型指南"), QStringLiteral("历史订单管理。"), QStringLiteral(" 在线订购"),
    QStringLiteral(" 关于我们"),
};

constexpr QRgb kShapeKeyColor = 0xFF00FF;

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui(std::make_unique<Ui::MainWindow>()),
      m_background(loadPicture(QStringLiteral(":/main/background.jpg")))
{
    ui->setupUi(this);
    setFixedSize(800, 570);
    ui->tab1->tabBar()->hide(); // pages are chosen only by the program
    ui->bq1->setObjectName(QStringLiteral("bq1"));

    ui->picbtn1->setPictureFiles(QStringLiteral(":/main/minimise-normal.jpg"),
                                 QStringLiteral(":/main/minimise-hover.jpg"),
                                 QStringLiteral(":/main/minimise-pressed.jpg"));
    ui->picbtn2->setPictureFiles(QStringLiteral(":/main/restore-normal.jpg"),
                                 QStringLiteral(":/main/restore-hover.jpg"),
                                 QStringLiteral(":/main/restore-pressed.jpg"));
    ui->picbtn3->setPictureFiles(QStringLiteral(":/main/close-normal.jpg"),
                                 QStringLiteral(":/main/close-hover.jpg"),
                                 QStringLiteral(":/main/close-pressed.jpg"));
    connect(ui->picbtn1, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(ui->picbtn3, &QAbstractButton::clicked, this, &QWidget::close);

    m_cataloguePage = new CataloguePage(m_db, ui->bq1, ui->tabPage0);
    buildResultMenu();
    connect(m_cataloguePage, &CataloguePage::resultMenuRequested, this,
            [this](const QPoint& position) { m_resultMenu->popup(position); });

    new WindowDragger(this, this);

    // timer1 runs from the window's creation and only ever closes the splash.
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

void MainWindow::buildResultMenu()
{
    m_resultMenu = new QMenu(QStringLiteral("del"), this);
    m_resultMenu->setObjectName(QStringLiteral("del"));
    for (const char* item : {"税前价格", "最高限价", "复制价格", "复制型号", "格式复制"})
        m_resultMenu->addAction(QString::fromUtf8(item));
    m_resultMenu->addSeparator();
    m_resultMenu->addAction(QStringLiteral("在线订购"));
    m_resultMenu->addSeparator();
    m_resultMenu->addAction(QStringLiteral("修改数据"));
    m_resultMenu->addAction(QStringLiteral("添加数据"));
    m_resultMenu->addSeparator();
    m_resultMenu->addAction(QStringLiteral("删除数据"));
    m_resultMenu->addSeparator();
    m_resultMenu->addAction(QStringLiteral("关    于"), this, [this] { ShowPage(6); });
}

QLabel* MainWindow::statusLine()
{
    return ui->bq1;
}

void MainWindow::ShowPage(int page)
{
    if (page < 0 || page > 6)
        return;
    ui->tab1->setCurrentIndex(page);
    ui->bq1->setText(kPageCaptions[page]);
    if (page == 0)
        m_cataloguePage->focusCapacityFilter();
}

void MainWindow::Created()
{
    QFile mask(QStringLiteral(":/main/shape-mask.bmp"));
    if (mask.open(QIODevice::ReadOnly))
        ApplyWindowShape(this, mask.readAll(), kShapeKeyColor);

    ShowPage(0);

    if (!m_db.OpenCatalogue(runPath(QStringLiteral("\\db\\vornix.dat")), QString())) {
        ShowMessage(QStringLiteral("数据库连接错误"),
                    QStringLiteral("数据库损坏或丢失，请重新下载或安装该软件！"), ErrorIcon,
                    ConfirmOnly, 375);
        return;
    }
    m_db.BindRecordset();
    m_cataloguePage->focusCapacityFilter();
    m_cataloguePage->FillFilterLists();
    m_db.OpenQuery(QStringLiteral("select * from products where class = ? order by model, "
                                  "capacity, voltage, price"),
                   {DbParam::text(QStringLiteral("片式"))});
    startInitialFill();

    auto* splash = new SplashWindow(this);
    m_splash = splash;
    splash->exec();
}

void MainWindow::startInitialFill()
{
    // Held for the worker until its rows are in the list; see finishInitialFill.
    m_db.lock();
    m_stopFill = false;
    m_fillWorker = QThread::create([this] { InitialListFill(); });
    if (!m_fillWorker) {
        m_db.unlock(); // the list stays empty until the user searches
        return;
    }
    m_fillWorker->start();
}

void MainWindow::InitialListFill()
{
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
        return;
    m_fillWorker->wait();
    delete m_fillWorker;
    m_fillWorker = nullptr;
    m_db.unlock();
    emit initialFillFinished();
}

void MainWindow::stopInitialFill()
{
    if (!m_fillWorker)
        return;
    m_stopFill = true;
    m_fillWorker->wait();
    delete m_fillWorker;
    m_fillWorker = nullptr;
    m_db.unlock();
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program, whatever else is open.
    stopInitialFill();
    event->accept();
    QCoreApplication::exit(0);
}
