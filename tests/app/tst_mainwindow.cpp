#include "CatalogueFixture.h"
#include "CataloguePage.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "PictureButton.h"
#include "ReportListView.h"
#include "base/RunDirectory.h"
#include "base/Settings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The navigation buttons by page.
const char* const kButtons[] = {"d1", "d2", "d3", "d4", "d5", "d6", "d7"};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showPage_data();
    void showPage();
    void showingTheCurrentPageAgainChangesNothing();
    void otherPagesLeaveTheResultListAlone();
    void navigationSurroundsShowPage();
    void navigationColumnOrder();
    void menus();
    void settingsFile_data();
    void settingsFile();
    void helpOpensTheGuide();

private:
    QTemporaryDir m_runDir;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(QDir(m_runDir.path()).mkpath("db"));
    QVERIFY(createCatalogue(m_runDir.filePath("db/vornix.dat"), sampleProducts()));
    setRunDirectory(m_runDir.path());
}

void TestMainWindow::showPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("focus"); // empty: no rule for the page
    QTest::addRow("catalogue") << 0 << QStringLiteral(" 电容速查") << "combox3";
    QTest::addRow("derating") << 1 << QStringLiteral(" 降额设计") << "ComboBox2";
    QTest::addRow("power") << 2 << QStringLiteral(" 功耗设计") << "";
    QTest::addRow("selection guide") << 3 << QStringLiteral(" 选型指南") << "";
    QTest::addRow("order history") << 4 << QStringLiteral("历史订单管理。") << "";
    QTest::addRow("ordering") << 5 << QStringLiteral(" 在线订购") << "";
    QTest::addRow("about") << 6 << QStringLiteral(" 关于我们") << "";
}

void TestMainWindow::showPage()
{
    QFETCH(int, page);
    QFETCH(QString, caption);
    QFETCH(QString, focus);
    MainWindow window;
    window.show();
    window.ShowPage(page == 3 ? 2 : 3); // start elsewhere
    window.ShowPage(page);

    for (int other = 0; other < 7; ++other) {
        auto* button = window.findChild<PictureButton*>(kButtons[other]);
        QCOMPARE(button->isHidden(), other == page);
    }
    QCOMPARE(window.findChild<QTabWidget*>("tab1")->currentIndex(), page);
    QCOMPARE(window.statusLine()->text(), caption);
    if (!focus.isEmpty())
        QCOMPARE(window.focusWidget()->objectName(), focus);
}

void TestMainWindow::showingTheCurrentPageAgainChangesNothing()
{
    MainWindow window;
    window.navigate(6);
    window.statusLine()->setText(QStringLiteral("written by the page"));
    window.resultMenu()->actions().last()->trigger(); // "关    于" while page 6 is current
    QCOMPARE(window.findChild<QTabWidget*>("tab1")->currentIndex(), 6);
    QVERIFY(window.findChild<PictureButton*>("d7")->isHidden());
    QCOMPARE(window.findChild<PictureButton*>("d1")->isHidden(), false);
}

void TestMainWindow::otherPagesLeaveTheResultListAlone()
{
    MainWindow window;
    QVERIFY(window.catalogue().OpenCatalogue(runPath("\\db\\vornix.dat"), QString()));
    window.catalogue().BindRecordset();
    window.cataloguePage()->FillFilterLists();
    window.findChild<QComboBox*>("combox3")->setEditText("4.7");
    window.cataloguePage()->SearchCatalogue();
    const int rows = window.cataloguePage()->resultList()->rowCount();
    QVERIFY(rows > 0);
    window.navigate(4);
    window.navigate(0);
    QCOMPARE(window.cataloguePage()->resultList()->rowCount(), rows);
    QCOMPARE(window.findChild<QComboBox*>("combox3")->currentText(), QStringLiteral("4.7"));
}

void TestMainWindow::navigationSurroundsShowPage()
{
    MainWindow window;
    auto* tab = window.findChild<QTabWidget*>("tab1");
    QList<int> pagesSeen;
    connect(&window, &MainWindow::pageOpening, this,
            [&](int page) { pagesSeen << page << tab->currentIndex(); });
    connect(&window, &MainWindow::pageOpened, this,
            [&](int page) { pagesSeen << page << tab->currentIndex(); });
    window.findChild<PictureButton*>("d6")->click();
    // Before: still the old page; after: the order page is current.
    QCOMPARE(pagesSeen, QList<int>({5, 0, 5, 5}));
}

void TestMainWindow::navigationColumnOrder()
{
    MainWindow window;
    QStringList fromTop;
    QList<PictureButton*> buttons;
    for (const char* name : kButtons)
        buttons << window.findChild<PictureButton*>(name);
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    for (auto* button : buttons)
        fromTop << button->objectName();
    QCOMPARE(fromTop, QStringList({"d1", "d2", "d3", "d4", "d6", "d5", "d7"}));
    // The picture box of each entry lies exactly under its button.
    for (const char* name : kButtons) {
        const QString box = QStringLiteral("%1_%2").arg(name).arg(name[1]);
        QCOMPARE(window.findChild<QWidget*>(box)->geometry(),
                 window.findChild<QWidget*>(name)->geometry());
    }
}

void TestMainWindow::menus()
{
    MainWindow window;
    QCOMPARE(menuTexts(window.resultMenu()),
             QStringList({QStringLiteral("税前价格"), QStringLiteral("最高限价"),
                          QStringLiteral("复制价格"), QStringLiteral("复制型号"),
                          QStringLiteral("格式复制"), "-", QStringLiteral("在线订购"), "-",
                          QStringLiteral("修改数据"), QStringLiteral("添加数据"), "-",
                          QStringLiteral("删除数据"), "-", QStringLiteral("关    于")}));
    QCOMPARE(
        menuTexts(window.historyMenu()),
        QStringList({QStringLiteral("删除"), QStringLiteral("导出"), "-", QStringLiteral("关于")}));
    window.historyMenu()->actions().last()->trigger();
    QCOMPARE(window.findChild<QTabWidget*>("tab1")->currentIndex(), 6);
    QCOMPARE(window.statusLine()->text(), QStringLiteral(" 关于我们"));
}

void TestMainWindow::settingsFile_data()
{
    QTest::addColumn<QByteArray>("contents"); // null: no file
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("mail");
    const Settings defaults;
    QTest::addRow("no file") << QByteArray() << defaults.OrderServerBase << defaults.makerMail;
    QTest::addRow("server overridden")
        << QByteArray("[server]\nOrderServerBase=http://orders.example:8080\n")
        << "http://orders.example:8080" << defaults.makerMail;
    QTest::addRow("mail overridden, unknown keys ignored")
        << QByteArray("[maker]\nmail=sales@example.cn\nfavourite=blue\n")
        << defaults.OrderServerBase << "sales@example.cn";
}

void TestMainWindow::settingsFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, server);
    QFETCH(QString, mail);
    QTemporaryDir dir;
    const QString path = dir.filePath("corvatin.ini");
    if (!contents.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    const Settings loaded = Settings::load(path);
    QCOMPARE(loaded.OrderServerBase, server);
    QCOMPARE(loaded.makerMail, mail);
    QCOMPARE(QFile::exists(path), !contents.isNull()); // reading never creates the file
    QVERIFY(server.startsWith("http://"));
}

void TestMainWindow::helpOpensTheGuide()
{
    QVERIFY(QDir(m_runDir.path()).mkpath("help"));
    QFile index(m_runDir.filePath("help/index.html"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("<html><body><h1>Corvatin</h1><p>guide</p></body></html>");
    index.close();

    MainWindow window;
    window.findChild<PictureButton*>("picbtn7")->click();
    auto* help = window.findChild<HelpWindow*>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY(help->browser()->toPlainText().contains("guide"));
    window.findChild<PictureButton*>("picbtn7")->click(); // one help window at a time
    QCOMPARE(window.findChildren<HelpWindow*>().size(), 1);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
