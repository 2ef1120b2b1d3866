#include "AddRecordWindow.h"
#include "CatalogueDb.h"
#include "CatalogueFixture.h"
#include "CataloguePage.h"
#include "EditRecordWindow.h"
#include "MainWindow.h"
#include "PictureButton.h"
#include "ProcessState.h"
#include "RecordWindow.h"
#include "ReportListView.h"
#include "RunDirectory.h"
#include "Settings.h"
#include "ShowMessage.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The catalogue tools as the main window offers them: its command buttons,
// the hand-over to the order page, and the other lists of the window.
class TestCatalogueShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandButtons_data();
    void commandButtons();
    void orderFromRowOpensTheOrderPage();
    void onlyTheResultListIsColoured();

private:
    void searchChipsOf(const QString& capacity);

    QTemporaryDir m_runDir;
    std::unique_ptr<CatalogueDb> m_db;
    std::unique_ptr<MainWindow> m_window;
    std::vector<MessageRequest> m_messages;
    QStringList m_windowsOpened;
};

void TestCatalogueShell::initTestCase()
{
    QVERIFY(QDir(m_runDir.path()).mkpath("db"));
    QVERIFY(createCatalogue(m_runDir.filePath("db/vornix.dat"), sampleProducts()));
    setRunDirectory(m_runDir.path());
    // No order server: the captcha fails at once and says so.
    Settings offline;
    offline.OrderServerBase = QStringLiteral("http://127.0.0.1:9");
    useSettings(offline);
    setMessageWindowRunner([this] {
        m_messages.push_back(processState().messageRequest);
        processState().messageRequest.result = 1;
    });
    setRecordWindowRunner([this](QDialog& window) { m_windowsOpened << window.objectName(); });
}

void TestCatalogueShell::init()
{
    m_messages.clear();
    m_windowsOpened.clear();
    processState().rowColorRegistry = RowColorRegistry(); // as at start
    m_db = std::make_unique<CatalogueDb>();
    m_window = std::make_unique<MainWindow>(*m_db);
    QVERIFY(m_db->OpenCatalogue(runPath("\\db\\vornix.dat"), QString()));
    m_db->BindRecordset();
    m_window->ShowPage(Page::Catalogue);
    m_window->cataloguePage()->FillFilterLists();
}

void TestCatalogueShell::cleanup()
{
    m_window.reset();
    m_db.reset();
}

void TestCatalogueShell::searchChipsOf(const QString& capacity)
{
    m_window->findChild<QComboBox*>("combox3")->setEditText(capacity);
    m_window->cataloguePage()->SearchCatalogue();
}

void TestCatalogueShell::commandButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("rowSelected");
    QTest::addColumn<QString>("message"); // empty: the window opens
    QTest::addColumn<QString>("window");

    QTest::addRow("modify on the catalogue page") << "picbtn6" << 0 << true << ""
                                                  << "EditRecordWindow";
    QTest::addRow("modify without a row")
        << "picbtn6" << 0 << false << QStringLiteral("修改数据前，请先从列表中选中要修改的条目。")
        << "";
    QTest::addRow("modify on the order history page")
        << "picbtn6" << 4 << true << QStringLiteral("修改电容器请切换至“电容速查”栏！") << "";
    QTest::addRow("add on the catalogue page") << "picbtn5" << 0 << false << ""
                                               << "AddRecordWindow";
    QTest::addRow("add on the about page")
        << "picbtn5" << 6 << true << QStringLiteral("添加电容器请切换至“电容速查”栏！") << "";
}

void TestCatalogueShell::commandButtons()
{
    QFETCH(QString, button);
    QFETCH(int, page);
    QFETCH(bool, rowSelected);
    QFETCH(QString, message);
    QFETCH(QString, window);

    searchChipsOf("4.7");
    if (rowSelected)
        m_window->cataloguePage()->resultList()->setCurrentRow(1);
    m_window->ShowPage(static_cast<Page>(page));
    m_window->findChild<PictureButton*>(button)->click();

    if (message.isEmpty()) {
        QVERIFY(m_messages.empty());
        QCOMPARE(m_windowsOpened, QStringList({window}));
    } else {
        QVERIFY(m_windowsOpened.isEmpty());
        QCOMPARE(m_messages.size(), size_t(1));
        QCOMPARE(m_messages[0].text, message);
    }
}

void TestCatalogueShell::orderFromRowOpensTheOrderPage()
{
    searchChipsOf("4.7");
    ReportListView* list = m_window->cataloguePage()->resultList();
    list->setCurrentRow(3); // CAK45 16 V B 军品级
    QAction* order = nullptr;
    for (QAction* action : m_window->findChild<QMenu*>("del")->actions())
        if (action->text() == QStringLiteral("在线订购"))
            order = action;
    QVERIFY(order);
    order->trigger();

    QCOMPARE(m_window->findChild<QTabWidget*>("tab1")->currentIndex(), 5);
    QCOMPARE(m_window->currentPage(), Page::Order);
    QCOMPARE(m_window->statusLine()->text(), QStringLiteral(" 在线订购"));
    QCOMPARE(m_window->findChild<QLineEdit*>("EditBox12")->text(),
             QStringLiteral("CAK45 16V/4.7μF B号壳 军品级"));
    // The page opened as its navigation entry opens it: the captcha was asked for.
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, QStringLiteral("Error"));
}

void TestCatalogueShell::onlyTheResultListIsColoured()
{
    ReportListView* results = m_window->cataloguePage()->resultList();
    m_window->ShowPage(Page::History); // the history page is built when first shown
    m_window->ShowPage(Page::Catalogue);
    std::vector<std::pair<ReportListView*, QAbstractItemDelegate*>> others;
    for (ReportListView* list : m_window->findChildren<ReportListView*>()) {
        if (list != results)
            others.emplace_back(list, list->itemDelegate());
    }
    QVERIFY(!others.empty()); // the order history list
    QAbstractItemDelegate* before = results->itemDelegate();

    searchChipsOf("4.7");
    QVERIFY(results->itemDelegate() != before);
    for (const auto& [list, delegate] : others)
        QCOMPARE(list->itemDelegate(), delegate);
    const RowColorRegistry& registry = processState().rowColorRegistry;
    QCOMPARE(registry.hosts.size(), size_t(1));
    QCOMPARE(registry.hosts[0].data(), static_cast<QWidget*>(m_window.get()));
}

QTEST_MAIN(TestCatalogueShell)
#include "tst_catalogueshell.moc"
