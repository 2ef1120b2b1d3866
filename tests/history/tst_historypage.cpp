#include "CatalogueDb.h"
#include "CatalogueFixture.h"
#include "HistoryPage.h"
#include "LogCapture.h"
#include "OrderRecords.h"
#include "ProcessState.h"
#include "ReportListView.h"
#include "RunDirectory.h"
#include "SaveDialog.h"
#include "SheetFiles.h"
#include "ShowMessage.h"
#include "TestShell.h"
#include "XlsWriter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <mutex>

using Table = std::vector<QStringList>;

namespace {

// Five orders; the fourth has no contact name, no remarks and no company.
const char* const kOrders = R"sql(
delete from manage;
insert into manage (ID, Ddate, name, Model, Remarks, unit) values
 (1, '2024年3月5日', '张三', 'CAK45 10uF 16V', '数量：100 误差：±10%', '宁夏星日电子有限公司'),
 (2, '2024年3月6日', '李四', 'CA42 1uF 35V', '数量：5', '株洲宏达电子'),
 (3, '2024年4月1日', 'O''Neil', 'CAK45-T 22uF', '', 'O''Neil & 星日'),
 (4, '2024年4月2日', '', 'CT4 100uF', NULL, NULL),
 (5, '2024年5月9日', '王五', '100% tested', '数量：1', '国营七一八厂');
)sql";

const QStringList kTitles = {"编号", "下单日期", "订单提交者", "下单型号", "单位"};

// Does what the main window does for the history entry: shows the page, then loads it.
class HistoryShell : public TestShell
{
public:
    using TestShell::TestShell;
    void navigate(Page page) override
    {
        TestShell::navigate(page);
        if (page == Page::History && historyPage) {
            statusLine()->setText(QStringLiteral("历史订单管理。"));
            historyPage->ShowOrderHistory();
        }
    }
    HistoryPage* historyPage = nullptr;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestHistoryPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openingListsEveryOrder();
    void unreadableTableKeepsTheList();
    void openingWritesWhatTheOutboxHolds();
    void search_data();
    void search();
    void searchWithoutAModeDoesNothing();
    void busyCatalogueKeepsTheListAndSaysWhy();
    void remarksOfTheClickedRow_data();
    void remarksOfTheClickedRow();
    void deletingTheOnlyRow();
    void declinedDeletionChangesNothing();
    void refusedDeletionKeepsTheList();
    void deletingAnOrderAlreadyGone();
    void deletionBindsTheIdAsANumber();
    void rightClickAndDeleteNeedACurrentRow();
    void othersChangesDuringTheMenu_data();
    void othersChangesDuringTheMenu();
    void exportWritesTheList_data();
    void exportWritesTheList();
    void exportKeepsTheRowsItBeganWith_data();
    void exportKeepsTheRowsItBeganWith();
    void cancelledExportWritesNothing();
    void oneExportAtATime();
    void failedExportKeepsThePreviousFile_data();
    void failedExportKeepsThePreviousFile();
    void quittingDuringAnExportFinishesTheFile();
    void exportToAFolderThatIsMissing();
    void exportTooLongForXls();
    void successAfterAFailureShowsTheCaption();
    void charactersGbkLacks_data();
    void charactersGbkLacks();

private:
    template <typename T> T* control(const char* name) { return m_page->findChild<T*>(name); }
    ReportListView* list() { return control<ReportListView>("ListView2"); }
    QStringList listedIds();
    Table listedRows();
    void search(int mode, const QString& text);
    // Answers the next save dialog with this name and filter; false answers cancel.
    void answerSaveDialog(const QString& fileName, const QString& filter, bool chosen = true);

    QTemporaryDir m_dir;
    QString m_catalogue;
    CatalogueDb m_db;
    HistoryShell m_shell{m_db};
    QLabel& m_status = *m_shell.statusLine();
    std::unique_ptr<HistoryPage> m_page;
    std::vector<MessageRequest> m_messages;
    int m_answer = 1;
    std::vector<SaveDialogRequest> m_dialogs;
};

void TestHistoryPage::initTestCase()
{
    m_catalogue = m_dir.filePath("vornix.dat");
    QVERIFY(createCatalogue(m_catalogue));
    QVERIFY(m_db.OpenCatalogue(m_catalogue, QString()));
    m_db.BindRecordset();
    processState().xlsWriter = XlsWriter::Create();
    setMessageWindowRunner([this] {
        m_messages.push_back(processState().messageRequest);
        processState().messageRequest.result = m_answer;
    });
    std::signal(SIGXFSZ, SIG_IGN);
}

void TestHistoryPage::init()
{
    QVERIFY(runSql(m_catalogue, kOrders));
    m_page = std::make_unique<HistoryPage>(m_shell);
    m_shell.historyPage = m_page.get();
    m_shell.navigatedPages.clear();
    m_messages.clear();
    m_dialogs.clear();
    m_answer = 1;
    m_page->ShowOrderHistory();
    m_shell.current = Page::History; // its menu is used while the page shows
    m_status.setText("before");
}

void TestHistoryPage::cleanup()
{
    m_shell.historyPage = nullptr;
    m_page.reset();
    setSaveDialogRunner({});
}

QStringList TestHistoryPage::listedIds()
{
    QStringList ids;
    for (int row = 0; row < list()->rowCount(); ++row)
        ids << list()->cellText(row, 0);
    return ids;
}

Table TestHistoryPage::listedRows()
{
    Table rows;
    for (int row = 0; row < list()->rowCount(); ++row) {
        rows.emplace_back();
        for (int column = 0; column < list()->columnCount(); ++column)
            rows.back() << list()->cellText(row, column);
    }
    return rows;
}

void TestHistoryPage::search(int mode, const QString& text)
{
    control<QComboBox>("combox5")->setCurrentIndex(mode);
    control<QLineEdit>("EditBox18")->setText(text);
    QTest::mouseClick(control<QAbstractButton>("picbtn8"), Qt::LeftButton);
}

void TestHistoryPage::answerSaveDialog(const QString& fileName, const QString& filter, bool chosen)
{
    setSaveDialogRunner([=, this](SaveDialogRequest& request) {
        m_dialogs.push_back(request);
        request.fileName = fileName;
        request.selectedFilter = filter;
        return chosen;
    });
}

void TestHistoryPage::openingListsEveryOrder()
{
    QCOMPARE(listedRows(),
             Table({{"1", "2024年3月5日", "张三", "CAK45 10uF 16V", "宁夏星日电子有限公司"},
                    {"2", "2024年3月6日", "李四", "CA42 1uF 35V", "株洲宏达电子"},
                    {"3", "2024年4月1日", "O'Neil", "CAK45-T 22uF", "O'Neil & 星日"},
                    {"4", "2024年4月2日", "", "CT4 100uF", ""},
                    {"5", "2024年5月9日", "王五", "100% tested", "国营七一八厂"}}));

    // Reopening shows an order added since.
    QVERIFY(runSql(m_catalogue, "insert into manage (Ddate, name, Model, Remarks, unit) values "
                                "('2024年6月1日', '赵六', 'CA45', '', '株洲')"));
    m_page->ShowOrderHistory();
    QCOMPARE(listedIds(), QStringList({"1", "2", "3", "4", "5", "6"}));
}

// An order a crash left in the outbox reaches the list when the page opens: its row is written
// on a thread of its own, and the list read again once it is in.
void TestHistoryPage::openingWritesWhatTheOutboxHolds()
{
    const QString outboxPath = dataPath("order-outbox.json");
    auto removeOutbox = qScopeGuard([&] { QFile::remove(outboxPath); });
    const OrderRecord order =
        OrderRecord::accepted("2024年7月1日", "孙七", "CA45 4.7uF", "急", "某研究所");
    QVERIFY(OrderOutbox(outboxPath).keep(order, false));
    m_page->show();
    m_page->ShowOrderHistory();
    QTRY_COMPARE(listedIds().size(), 6);
    QCOMPARE(listedRows().back().mid(1),
             QStringList({"2024年7月1日", "孙七", "CA45 4.7uF", "某研究所"}));
    QVERIFY(OrderOutbox(outboxPath).pending().isEmpty());
}

void TestHistoryPage::unreadableTableKeepsTheList()
{
    QVERIFY(runSql(m_catalogue, "alter table manage rename to manage_away"));
    m_page->ShowOrderHistory();
    QCOMPARE(listedIds(), QStringList({"1", "2", "3", "4", "5"}));
    // A search whose query fails empties the list.
    search(0, "CA");
    QCOMPARE(list()->rowCount(), 0);
    QVERIFY(runSql(m_catalogue, "alter table manage_away rename to manage"));
}

void TestHistoryPage::search_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");

    QTest::addRow("company, part of a name") << 1 << "星日" << QStringList{"1", "3"};
    QTest::addRow("company, empty text: rows with a company")
        << 1 << "" << QStringList{"1", "2", "3", "5"};
    QTest::addRow("company with an apostrophe") << 1 << "O'Neil" << QStringList{"3"};
    QTest::addRow("a lone apostrophe") << 1 << "'" << QStringList{"3"};
    QTest::addRow("company nobody has") << 1 << "七二八" << QStringList{};
    QTest::addRow("model, part of it") << 0 << "CAK45" << QStringList{"1", "3"};
    QTest::addRow("model, empty text: every row")
        << 0 << "" << QStringList{"1", "2", "3", "4", "5"};
    QTest::addRow("%% is a wildcard") << 0 << "CA%V" << QStringList{"1", "2"};
    QTest::addRow("%% also after a number") << 0 << "100%" << QStringList{"4", "5"};
    QTest::addRow("_ is one character") << 0 << "K_5" << QStringList{"1", "3"};
    QTest::addRow("SQL in the text is text") << 0 << "' or '1'='1" << QStringList{};
}

void TestHistoryPage::search()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QStringList, ids);

    search(mode, text);
    QCOMPARE(listedIds(), ids);
    QCOMPARE(m_status.text(), "before");
}

void TestHistoryPage::searchWithoutAModeDoesNothing()
{
    search(0, "CA42");
    QCOMPARE(listedIds(), QStringList({"2"}));
    search(-1, "");
    QCOMPARE(listedIds(), QStringList({"2"}));
}

void TestHistoryPage::busyCatalogueKeepsTheListAndSaysWhy()
{
    QVERIFY(runSql(m_catalogue, "delete from manage where ID > 2"));
    LogCapture log;
    {
        std::unique_lock otherUser(m_db);
        m_page->ShowOrderHistory();
        search(0, "CA42");
    }
    QCOMPARE(listedIds(), QStringList({"1", "2", "3", "4", "5"}));
    QCOMPARE(m_status.text(), "before");
    QCOMPARE(log.warnings("corvatin.db"),
             QStringList({"order history: loading the list not done, the catalogue is busy",
                          "order history: search not done, the catalogue is busy"}));
}

void TestHistoryPage::remarksOfTheClickedRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("status");

    QTest::addRow("remarks") << 0 << "订单说明：数量：100 误差：±10%";
    QTest::addRow("empty remarks") << 2 << "订单说明：";
    QTest::addRow("no remarks at all") << 3 << "订单说明：";
}

void TestHistoryPage::remarksOfTheClickedRow()
{
    QFETCH(int, row);
    QFETCH(QString, status);

    m_page->resize(560, 440);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    const QRect cell = list()->visualRect(list()->listModel()->index(row, 1));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(list()->currentRow(), row);
    QCOMPARE(m_status.text(), status);
}

void TestHistoryPage::deletingTheOnlyRow()
{
    QVERIFY(runSql(m_catalogue, "delete from manage where ID <> 3"));
    m_page->ShowOrderHistory();
    list()->setCurrentRow(0);
    m_page->DeleteHistoryOrder();

    QCOMPARE(m_messages.size(), size_t(1));
    const MessageRequest& asked = m_messages.front();
    QCOMPARE(asked.title, "警告");
    QCOMPARE(asked.text, "数据将永久性删除并且不可恢复，确认要删除吗？");
    QCOMPARE(asked.iconKind, 3);
    QCOMPARE(processState().MessageButtonSet, 2);
    QCOMPARE(asked.width, 390);
    QCOMPARE(asked.height, 0);

    QCOMPARE(m_status.text(), " 删除数据成功");
    QCOMPARE(m_shell.navigatedPages, std::vector<Page>{Page::History});
    QCOMPARE(list()->rowCount(), 0);
    QCOMPARE(m_db.QueryCount("select * from manage"), 0);
}

void TestHistoryPage::declinedDeletionChangesNothing()
{
    m_answer = 0;
    list()->setCurrentRow(1);
    m_page->DeleteHistoryOrder();
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_status.text(), "before");
    QCOMPARE(listedIds(), QStringList({"1", "2", "3", "4", "5"}));
    QCOMPARE(m_db.QueryCount("select * from manage"), 5);
}

void TestHistoryPage::refusedDeletionKeepsTheList()
{
    QVERIFY(runSql(m_catalogue, "create trigger keep before delete on manage "
                                "begin select raise(abort, 'kept'); end"));
    list()->setCurrentRow(1);
    m_page->DeleteHistoryOrder();
    QVERIFY(runSql(m_catalogue, "drop trigger keep"));

    QCOMPARE(m_status.text(), " 删除数据失败");
    QVERIFY(m_shell.navigatedPages.empty());
    QCOMPARE(listedIds(), QStringList({"1", "2", "3", "4", "5"}));
    QCOMPARE(list()->currentRow(), 1);
    QCOMPARE(m_db.QueryCount("select * from manage"), 5);
}

// Another copy of the program deleted the order after this one listed it.
void TestHistoryPage::deletingAnOrderAlreadyGone()
{
    QVERIFY(runSql(m_catalogue, "delete from manage where ID = 2"));
    list()->setCurrentRow(1);
    m_page->DeleteHistoryOrder();

    QCOMPARE(m_status.text(), " 删除数据失败");
    QVERIFY(m_shell.navigatedPages.empty());
    QCOMPARE(listedIds(), QStringList({"1", "2", "3", "4", "5"}));
    QCOMPARE(m_db.QueryCount("select * from manage"), 4);
}

void TestHistoryPage::deletionBindsTheIdAsANumber()
{
    // Were the ID pasted into the statement, this would delete every order.
    list()->setCellText(1, 0, "2 or 1=1");
    list()->setCurrentRow(1);
    m_page->DeleteHistoryOrder();
    QCOMPARE(m_status.text(), " 删除数据失败");
    QCOMPARE(m_db.QueryCount("select * from manage"), 5);

    // And the remarks query reads nothing for it.
    m_page->ShowOrderRemarks();
    QCOMPARE(m_status.text(), "订单说明：");
}

void TestHistoryPage::rightClickAndDeleteNeedACurrentRow()
{
    auto* menu = m_page->findChild<QMenu*>("view");
    QVERIFY(menu);
    QCOMPARE(list()->currentRow(), -1);

    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(110, 210));
    QCoreApplication::sendEvent(list()->viewport(), &click);
    QVERIFY(!menu->isVisible());

    // "删除" with no current row asks nothing and deletes nothing.
    QAction* remove = menu->actions().at(0);
    QCOMPARE(remove->text(), "删除");
    remove->trigger();
    QVERIFY(m_messages.empty());
    QCOMPARE(m_status.text(), "before");
    QCOMPARE(m_db.QueryCount("select * from manage"), 5);

    // With a current row the menu pops up, and "删除" reaches the deletion.
    list()->setCurrentRow(4);
    QCoreApplication::sendEvent(list()->viewport(), &click);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    remove->trigger();
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(listedIds(), QStringList({"1", "2", "3", "4"}));

    // "关于" opens the about page.
    QAction* about = menu->actions().at(3);
    QCOMPARE(about->text(), "关于");
    about->trigger();
    QCOMPARE(m_shell.navigatedPages.back(), Page::About);
}

void TestHistoryPage::othersChangesDuringTheMenu_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("listedAfter");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("kept");
    QTest::addRow("an order recorded elsewhere")
        << "insert into manage (ID, Ddate, name, Model, unit) values (6, 'd', 'n', 'CA45', 'u')"
        << QStringList{"4"} << " 删除数据成功" << QStringList{"1", "2", "3", "5", "6"};
    QTest::addRow("an order of the search listed before it")
        << "insert into manage (ID, Ddate, name, Model, unit) values (0, 'd', 'n', 'CT4 1uF', 'u')"
        << QStringList{"0", "4"} << " 删除数据成功" << QStringList{"0", "1", "2", "3", "5"};
    QTest::addRow("the order deleted elsewhere")
        << "delete from manage where ID = 4" << QStringList{} << " 删除数据失败"
        << QStringList{"1", "2", "3", "5"};
}

// The menu is opened on the one order a search lists; another copy's change makes the page
// read its list again before 删除 is chosen. The list keeps its search, and the deletion is of
// the order the menu was opened on, or of none.
void TestHistoryPage::othersChangesDuringTheMenu()
{
    QFETCH(QString, change);
    QFETCH(QStringList, listedAfter);
    QFETCH(QString, status);
    QFETCH(QStringList, kept);
    m_page->show();
    search(0, "CT4");
    QCOMPARE(listedIds(), QStringList({"4"}));
    list()->setCurrentRow(0);
    auto* menu = m_page->findChild<QMenu*>("view");
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(110, 210));
    QCoreApplication::sendEvent(list()->viewport(), &click);
    QTRY_VERIFY(menu->isVisible());

    QVERIFY(runSql(m_catalogue, change));
    m_page->ordersChangedElsewhere();
    QCOMPARE(listedIds(), listedAfter);
    QCOMPARE(control<QLineEdit>("EditBox18")->text(), "CT4");

    menu->hide();
    menu->actions().at(0)->trigger();
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages.front().text, "数据将永久性删除并且不可恢复，确认要删除吗？");
    QCOMPARE(m_status.text(), status);
    QStringList ids;
    QVERIFY(m_db.OpenQuery("select ID from manage order by ID"));
    for (; !m_db.AtEnd(); m_db.MoveNext()) {
        QString id;
        QVERIFY(m_db.ReadText("ID", id));
        ids << id;
    }
    m_db.CloseQuery();
    QCOMPARE(ids, kept);
}

void TestHistoryPage::exportWritesTheList_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("xlsx");

    const QString xls = "Excel 文件 (*.xls)";
    const QString xlsx = "Excel 工作簿 (*.xlsx)";
    QTest::addRow("name without extension") << "orders" << xls << "orders.xls" << false;
    QTest::addRow("name with .xls") << "orders.xls" << xls << "orders.xls" << false;
    QTest::addRow("extension in capitals") << "ORDERS.XLS" << xls << "ORDERS.XLS" << false;
    QTest::addRow("another extension is part of the name")
        << "orders.txt" << xls << "orders.txt.xls" << false;
    QTest::addRow("workbook filter") << "orders" << xlsx << "orders.xlsx" << true;
    QTest::addRow("workbook named so under the .xls filter")
        << "orders.xlsx" << xls << "orders.xlsx" << true;
    QTest::addRow("Chinese name") << "历史订单" << xls << "历史订单.xls" << false;
}

void TestHistoryPage::exportWritesTheList()
{
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(bool, xlsx);

    QTemporaryDir out;
    answerSaveDialog(out.filePath(chosen), filter);
    QAction* exportAction = m_page->findChild<QMenu*>("view")->actions().at(1);
    QCOMPARE(exportAction->text(), "导出");
    exportAction->trigger();

    QCOMPARE(m_dialogs.size(), size_t(1));
    QCOMPARE(m_dialogs[0].title, "导出 Excel 文件");
    QCOMPARE(m_dialogs[0].filters, QStringList({"Excel 文件 (*.xls)", "Excel 工作簿 (*.xlsx)"}));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
    QCOMPARE(m_status.text(), "历史订单管理。"); // a finished export shows the page's caption

    Table expected{kTitles};
    for (const QStringList& row : listedRows())
        expected.push_back(row);
    const QString path = out.filePath(written);
    if (xlsx) {
        XlsxSheet sheet;
        QString error;
        QVERIFY2(readXlsxSheet(path, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.cells.value("A1"), "编号");
        QCOMPARE(sheet.cells.value("E2"), "宁夏星日电子有限公司");
        QCOMPARE(sheet.cells.value("C4"), "O'Neil");
        QVERIFY(!sheet.cells.contains("C5")); // the order without contact name
        QCOMPARE(sheet.cells.size(), 5 * 6 - 2);
    } else {
        Table cells;
        QString error;
        QVERIFY2(readXlsSheet(readAll(path), &cells, &error), qPrintable(error));
        QCOMPARE(cells, expected);
        QCOMPARE(cells[4][2], ""); // a BLANK record

        // A reader that is not ours sees the same texts.
        XlrdSheet sheet;
        QVERIFY2(readXlsWithXlrd(path, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.values,
                 Table({{"编号", "下单日期", "订单提交者", "下单型号", "单位"},
                        {"1", "2024年3月5日", "张三", "CAK45 10uF 16V", "宁夏星日电子有限公司"},
                        {"2", "2024年3月6日", "李四", "CA42 1uF 35V", "株洲宏达电子"},
                        {"3", "2024年4月1日", "O'Neil", "CAK45-T 22uF", "O'Neil & 星日"},
                        {"4", "2024年4月2日", "", "CT4 100uF", ""},
                        {"5", "2024年5月9日", "王五", "100% tested", "国营七一八厂"}}));
        QCOMPARE(sheet.types[1], QList<int>({1, 1, 1, 1, 1}));
        QCOMPARE(sheet.types[4], QList<int>({1, 1, 0, 1, 0}));
    }
}

void TestHistoryPage::exportKeepsTheRowsItBeganWith_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QStringList>("listedAfter");
    QTest::addRow("a search while it runs") << false << QStringList{"2"};
    QTest::addRow("a deletion while it runs") << true << QStringList{"2", "3", "4", "5"};
}

void TestHistoryPage::exportKeepsTheRowsItBeganWith()
{
    QFETCH(bool, deleting);
    QFETCH(QStringList, listedAfter);

    Table expected{kTitles};
    for (const QStringList& row : listedRows())
        expected.push_back(row);
    QCOMPARE(expected.size(), size_t(6));

    // The export handles events while it works: the list is reloaded under it.
    QTemporaryDir out;
    setSaveDialogRunner([&](SaveDialogRequest& request) {
        request.fileName = out.filePath("orders.xls");
        request.selectedFilter = request.filters.value(0);
        QMetaObject::invokeMethod(
            m_page.get(),
            [&] {
                if (deleting) {
                    list()->setCurrentRow(0);
                    m_page->DeleteHistoryOrder();
                } else {
                    search(0, "CA42");
                }
            },
            Qt::QueuedConnection);
        return true;
    });
    m_page->ExportHistory();
    QCOMPARE(listedIds(), listedAfter);

    Table cells;
    QString error;
    QVERIFY2(readXlsSheet(readAll(out.filePath("orders.xls")), &cells, &error), qPrintable(error));
    QCOMPARE(cells, expected);
}

void TestHistoryPage::cancelledExportWritesNothing()
{
    QTemporaryDir out;
    answerSaveDialog(out.filePath("orders"), "Excel 文件 (*.xls)", false);
    m_page->ExportHistory();
    QCOMPARE(m_dialogs.size(), size_t(1));
    QVERIFY(QDir(out.path()).isEmpty());
    QCOMPARE(m_status.text(), "before");
}

void TestHistoryPage::oneExportAtATime()
{
    // The export processes events; an "导出" that arrives meanwhile is ignored.
    QTemporaryDir out;
    setSaveDialogRunner([&](SaveDialogRequest& request) {
        m_dialogs.push_back(request);
        if (m_dialogs.size() == 1)
            QMetaObject::invokeMethod(m_page.get(), &HistoryPage::ExportHistory,
                                      Qt::QueuedConnection);
        request.fileName = out.filePath(QString("orders%1.xls").arg(m_dialogs.size()));
        return true;
    });
    m_page->ExportHistory();
    QCOMPARE(m_dialogs.size(), size_t(1));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"orders1.xls"});

    // Once it has finished, the next one runs.
    m_page->ExportHistory();
    QCOMPARE(m_dialogs.size(), size_t(2));
}

void TestHistoryPage::failedExportKeepsThePreviousFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addRow(".xls") << "orders.xls"
                          << "Excel 文件 (*.xls)";
    QTest::addRow(".xlsx") << "orders.xlsx"
                           << "Excel 工作簿 (*.xlsx)";
}

void TestHistoryPage::failedExportKeepsThePreviousFile()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QTemporaryDir out;
    const QString path = out.filePath(name);
    answerSaveDialog(path, filter);
    m_page->ExportHistory();
    const QByteArray before = readAll(path);
    QVERIFY(!before.isEmpty());

    // A longer list, written while files may not grow past 2 KB (a full disk).
    std::vector<QStringList> more;
    for (int i = 0; i < 500; ++i)
        more.push_back({QString::number(100 + i), "2024年7月1日", "张三", "CAK45", "星日"});
    list()->appendRows(std::move(more));
    LogCapture log;
    {
        FileSizeLimit limit(2048);
        m_page->ExportHistory();
    }
    QCOMPARE(readAll(path), before);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{name});
    QCOMPARE(m_status.text(), " 导出失败：无法写入该文件，原有文件未改动。");
    // The short text stays; the log says which file and why.
    const QStringList warnings = log.warnings("corvatin.export");
    QCOMPARE(warnings.size(), 1);
    const QRegularExpression expected(QRegularExpression::anchoredPattern(
        "cannot export \"" + QRegularExpression::escape(path) + "\": \\S.*"));
    QVERIFY2(expected.match(warnings[0]).hasMatch(), qPrintable(warnings[0]));
}

void TestHistoryPage::quittingDuringAnExportFinishesTheFile()
{
    // Closing the main window quits the program, which ends every event loop
    // at once, the one the workbook's writing waits in among them. The export
    // still ends with the whole file, and only once nothing writes it.
    std::vector<QStringList> more;
    for (int i = 0; i < 2000; ++i)
        more.push_back({QString::number(100 + i), "2024年7月1日", "张三", "CAK45", "星日"});
    list()->appendRows(std::move(more));
    QTemporaryDir out;
    setSaveDialogRunner([&](SaveDialogRequest& request) {
        request.fileName = out.filePath("orders.xlsx");
        request.selectedFilter = request.filters.value(1);
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return true;
    });
    // Run as the menu runs it, inside the program's loop.
    QTimer::singleShot(0, m_page.get(), &HistoryPage::ExportHistory);
    QCOMPARE(QCoreApplication::exec(), 0);

    XlsxSheet sheet;
    QString error;
    QVERIFY2(readXlsxSheet(out.filePath("orders.xlsx"), &sheet, &error), qPrintable(error));
    QCOMPARE(sheet.cells.size(), 5 * (1 + 5 + 2000) - 2);
    QCOMPARE(sheet.cells.value("A2006"), "2099");
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"orders.xlsx"});
    QCOMPARE(m_status.text(), "历史订单管理。");
}

void TestHistoryPage::exportToAFolderThatIsMissing()
{
    QTemporaryDir out;
    answerSaveDialog(out.filePath("gone/orders"), "Excel 文件 (*.xls)");
    m_page->ExportHistory();
    QVERIFY(QDir(out.path()).isEmpty());
    QCOMPARE(m_status.text(), " 导出失败：无法写入该文件。");
}

void TestHistoryPage::exportTooLongForXls()
{
    // One row more than 16-bit row numbers can tell apart, with the title row.
    std::vector<QStringList> rows(XlsWriter::kMaxRows, QStringList{"1", "d", "n", "m", "u"});
    list()->deleteAllRows();
    list()->appendRows(std::move(rows));
    QTemporaryDir out;
    answerSaveDialog(out.filePath("orders"), "Excel 文件 (*.xls)");
    m_page->ExportHistory();
    QVERIFY(QDir(out.path()).isEmpty());
    QCOMPARE(m_status.text(), " 导出失败：.xls 文件最多容纳 65535 条订单，请导出为 .xlsx 文件。");
}

void TestHistoryPage::successAfterAFailureShowsTheCaption()
{
    QTemporaryDir out;
    answerSaveDialog(out.filePath("gone/orders"), "Excel 文件 (*.xls)");
    m_page->ExportHistory();
    QCOMPARE(m_status.text(), " 导出失败：无法写入该文件。");

    answerSaveDialog(out.filePath("orders"), "Excel 文件 (*.xls)");
    m_page->ExportHistory();
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"orders.xls"});
    QCOMPARE(m_status.text(), "历史订单管理。");

    // Left meanwhile for another page, whose status line it is now: an export says nothing there.
    m_shell.current = Page::Catalogue;
    m_status.setText(" 电容速查");
    answerSaveDialog(out.filePath("again"), "Excel 文件 (*.xls)");
    m_page->ExportHistory();
    QVERIFY(QFile::exists(out.filePath("again.xls")));
    QCOMPARE(m_status.text(), " 电容速查");
}

void TestHistoryPage::charactersGbkLacks_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("warnings");
    QTest::addRow(".xls loses them")
        << "Excel 文件 (*.xls)"
        << " 导出完成，但 .xls 文件无法保存部分字符，请导出为 .xlsx 文件以保留全部字符。" << 1;
    QTest::addRow(".xlsx keeps them") << "Excel 工作簿 (*.xlsx)"
                                      << "历史订单管理。" << 0;
}

void TestHistoryPage::charactersGbkLacks()
{
    QFETCH(QString, filter);
    QFETCH(QString, status);
    QFETCH(int, warnings);
    QVERIFY(runSql(m_catalogue, "insert into manage (ID, Ddate, name, Model, Remarks, unit) "
                                "values (6, '2024年6月1日', '赵六 😀', 'CAK45', '', '星日');"));
    m_page->ShowOrderHistory();
    QCOMPARE(list()->rowCount(), 6);
    QTemporaryDir out;
    answerSaveDialog(out.filePath("orders"), filter);
    LogCapture log;
    m_page->ExportHistory();
    QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 1); // written all the same
    QCOMPARE(m_status.text(), status);
    const QStringList logged = log.warnings("corvatin.export");
    QCOMPARE(logged.size(), warnings);
    if (warnings)
        QVERIFY2(logged[0].endsWith(", but characters GBK lacks became \"?\" in 1 of its texts"),
                 qPrintable(logged[0]));

    // The next export without such a character says nothing of it.
    QVERIFY(runSql(m_catalogue, "delete from manage where ID = 6"));
    m_page->ShowOrderHistory();
    answerSaveDialog(out.filePath("orders"), filter);
    m_page->ExportHistory();
    QCOMPARE(m_status.text(), "历史订单管理。");
}

QTEST_MAIN(TestHistoryPage)
#include "tst_historypage.moc"
