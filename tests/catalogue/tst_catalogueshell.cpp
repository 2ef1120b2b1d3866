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

#include <QAbstractItemView>
#include <QApplication>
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
    void pickingAFilterSearches_data();
    void pickingAFilterSearches();
    void searchButton_data();
    void searchButton();
    void typingIsNoPick_data();
    void typingIsNoPick();

private:
    void searchChipsOf(const QString& capacity);
    QComboBox* filter(const char* name) const { return m_window->findChild<QComboBox*>(name); }
    QStringList listedIds() const;
    // Types a filter's text over what it held, as the user edits it.
    static void type(QComboBox* box, const QString& text);
    // Opens the filter's list and picks the item, with the mouse or with the keys.
    static void pick(QComboBox* box, const QString& item, bool withMouse);
    void showWindow();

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
    // The marks are rows of the result list's model; no other list's rows get a background.
    auto markedRows = [](const ReportListView* list) {
        int marked = 0;
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(); ++row)
            marked += model->data(model->index(row, 0), Qt::BackgroundRole).isValid();
        return marked;
    };
    QVERIFY(markedRows(results) > 0);
    for (const auto& [list, delegate] : others)
        QCOMPARE(markedRows(list), 0);
}

QStringList TestCatalogueShell::listedIds() const
{
    QStringList ids;
    const ReportListView* list = m_window->cataloguePage()->resultList();
    for (int row = 0; row < list->rowCount(); ++row)
        ids << list->cellText(row, 8);
    return ids;
}

void TestCatalogueShell::showWindow()
{
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestCatalogueShell::type(QComboBox* box, const QString& text)
{
    box->setFocus();
    QLineEdit* edit = box->lineEdit();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Characters without a key of their own (Chinese) arrive as key events carrying them.
    for (QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(edit, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QCOMPARE(box->currentText(), text);
}

void TestCatalogueShell::pick(QComboBox* box, const QString& itemText, bool withMouse)
{
    const int row = box->findText(itemText);
    QVERIFY2(row >= 0, qPrintable(itemText));
    QAbstractItemView* list = box->view();
    if (withMouse) {
        // The arrow at the box's right end opens the list.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        QTRY_VERIFY(list->isVisible());
        // Down to the item, then a click on it.
        const QPoint item = list->visualRect(box->model()->index(row, 0)).center();
        QTest::mouseMove(list->viewport(), item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    } else {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(list->isVisible());
        for (int steps = 0; list->currentIndex().row() != row && steps <= box->count(); ++steps)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    }
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(box->currentText(), itemText);
}

void TestCatalogueShell::pickingAFilterSearches_data()
{
    QTest::addColumn<QString>("klass");    // typed before the pick
    QTest::addColumn<QString>("capacity"); // typed before the pick
    QTest::addColumn<QString>("filter");   // picked from
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("withMouse");
    QTest::addColumn<QStringList>("ids"); // in list order

    const QString chip = QStringLiteral("片式");
    const QString leaded = QStringLiteral("固体引线");
    QTest::addRow("capacity with the mouse: chips by model, then price")
        << chip << ""
        << "combox3"
        << "4.7" << true << QStringList{"5", "4", "3", "1"};
    QTest::addRow("capacity with the keys") << leaded << ""
                                            << "combox3"
                                            << "47" << false << QStringList{"7"};
    QTest::addRow("voltage with the mouse") << chip << ""
                                            << "combox2"
                                            << "10" << true << QStringList{"4"};
    QTest::addRow("voltage with the keys, capacity typed")
        << chip << "4.7"
        << "combox2"
        << "16" << false << QStringList{"5", "3", "1"};
    QTest::addRow("voltage with the class cleared: every class")
        << ""
        << "4.7"
        << "combox2"
        << "16" << true << QStringList{"5", "3", "6", "1"};
    QTest::addRow("class with an apostrophe, with the mouse")
        << ""
        << "1"
        << "combox1"
        << "O'Brien" << true << QStringList{"8"};
    QTest::addRow("class with the keys") << ""
                                         << "4.7"
                                         << "combox1" << leaded << false << QStringList{"6"};
}

// A pick from a filter's list searches at once, with the other filters as they read.
void TestCatalogueShell::pickingAFilterSearches()
{
    QFETCH(QString, klass);
    QFETCH(QString, capacity);
    QFETCH(QString, filter);
    QFETCH(QString, item);
    QFETCH(bool, withMouse);
    QFETCH(QStringList, ids);
    showWindow();
    type(this->filter("combox1"), klass);
    type(this->filter("combox3"), capacity);
    QCOMPARE(m_window->cataloguePage()->resultList()->rowCount(), 0); // typing searches nothing

    pick(m_window->findChild<QComboBox*>(filter), item, withMouse);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(listedIds(), ids);
    QCOMPARE(m_window->statusLine()->text(),
             QStringLiteral(" 当前共搜索到 %1 个型号。").arg(ids.size()));
    QCOMPARE(processState().LastSearchCount, ids.size());
}

void TestCatalogueShell::searchButton_data()
{
    QTest::addColumn<QString>("klass");
    QTest::addColumn<QString>("capacity");
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<QStringList>("ids"); // empty: nothing searched

    const QString chip = QStringLiteral("片式");
    QTest::addRow("class and capacity") << chip << "4.7"
                                        << "" << QStringList{"5", "4", "3", "1"};
    QTest::addRow("all three") << chip << "4.7"
                               << "10" << QStringList{"4"};
    QTest::addRow("voltage and capacity") << ""
                                          << "4.7"
                                          << "16" << QStringList{"5", "3", "6", "1"};
    QTest::addRow("the class alone searches nothing") << chip << ""
                                                      << "" << QStringList{};
}

// 搜索 searches with the filters as typed.
void TestCatalogueShell::searchButton()
{
    QFETCH(QString, klass);
    QFETCH(QString, capacity);
    QFETCH(QString, voltage);
    QFETCH(QStringList, ids);
    showWindow();
    type(filter("combox1"), klass);
    type(filter("combox3"), capacity);
    type(filter("combox2"), voltage);
    m_window->statusLine()->setText(QStringLiteral("before"));
    QCOMPARE(m_window->cataloguePage()->resultList()->rowCount(), 0);

    QTest::mouseClick(m_window->findChild<PictureButton*>("picbtn"), Qt::LeftButton);
    QCOMPARE(listedIds(), ids);
    QCOMPARE(m_window->statusLine()->text(),
             ids.isEmpty() ? QStringLiteral("before")
                           : QStringLiteral(" 当前共搜索到 %1 个型号。").arg(ids.size()));
}

void TestCatalogueShell::typingIsNoPick_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("text"); // a value of the box's list
    QTest::addColumn<int>("key");      // what ends the typing
    QTest::addRow("capacity, then Tab") << "combox3"
                                        << "4.7" << int(Qt::Key_Tab);
    QTest::addRow("capacity, then Enter") << "combox3"
                                          << "10" << int(Qt::Key_Return);
    QTest::addRow("voltage, then Enter") << "combox2"
                                         << "16" << int(Qt::Key_Enter);
    QTest::addRow("voltage, then Tab") << "combox2"
                                       << "10" << int(Qt::Key_Tab);
}

// A typed value waits for 搜索, even when it equals an item of the list.
void TestCatalogueShell::typingIsNoPick()
{
    QFETCH(QString, filter);
    QFETCH(QString, text);
    QFETCH(int, key);
    showWindow();
    auto* box = m_window->findChild<QComboBox*>(filter);
    m_window->statusLine()->setText(QStringLiteral("before"));
    type(box, text);
    QTest::keyClick(box->lineEdit(), Qt::Key(key));
    box->clearFocus();

    QCOMPARE(m_window->cataloguePage()->resultList()->rowCount(), 0);
    QCOMPARE(m_window->statusLine()->text(), QStringLiteral("before"));
    QCOMPARE(box->currentText(), text);
}

QTEST_MAIN(TestCatalogueShell)
#include "tst_catalogueshell.moc"
