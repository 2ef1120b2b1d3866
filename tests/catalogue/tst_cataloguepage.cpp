#include "CatalogueDb.h"
#include "CatalogueFixture.h"
#include "CataloguePage.h"
#include "ProcessState.h"
#include "ReportListView.h"
#include "TestShell.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestCataloguePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void filterListsComeFromTheCatalogue();
    void search_data();
    void search();
    void typedFiltersAreSearchedAsTyped();
    void searchWaitsForTheOtherUser();
    void rightClickNeedsACurrentRow();
    void emptyCatalogue();

private:
    QComboBox* filter(const char* name) const { return m_page->findChild<QComboBox*>(name); }
    QStringList listedIds() const;
    QStringList column(int index) const;

    QTemporaryDir m_dir;
    CatalogueDb m_db;
    TestShell m_shell{m_db};
    QLabel& m_status = *m_shell.statusLine();
    std::unique_ptr<CataloguePage> m_page;
};

void TestCataloguePage::initTestCase()
{
    const QString path = m_dir.filePath(QStringLiteral("vornix.dat"));
    QVERIFY(createCatalogue(path, sampleProducts()));
    QVERIFY(m_db.OpenCatalogue(path, QString()));
    m_db.BindRecordset();
}

void TestCataloguePage::init()
{
    m_page = std::make_unique<CataloguePage>(m_shell);
    m_page->FillFilterLists();
    m_status.setText(QStringLiteral("before"));
    processState().LastSearchCount = -7;
}

QStringList TestCataloguePage::column(int index) const
{
    QStringList cells;
    const ReportListView* list = m_page->resultList();
    for (int row = 0; row < list->rowCount(); ++row)
        cells << list->cellText(row, index);
    return cells;
}

QStringList TestCataloguePage::listedIds() const
{
    return column(8);
}

void TestCataloguePage::filterListsComeFromTheCatalogue()
{
    auto items = [](QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    QCOMPARE(items(filter("combox3")), QStringList({"1", "4.7", "10", "47"}));
    QCOMPARE(items(filter("combox2")), QStringList({"6.3", "10", "16", "25"}));
    QCOMPARE(items(filter("combox1")),
             QStringList({"O'Brien", QStringLiteral("固体引线"), QStringLiteral("片式")}));
    QCOMPARE(filter("combox1")->currentText(), QStringLiteral("片式"));
    QCOMPARE(filter("combox2")->currentText(), QString());
    QCOMPARE(filter("combox3")->currentText(), QString());

    // A second fill (after a record is added) empties the number filters again.
    filter("combox3")->setEditText(QStringLiteral("4.7"));
    filter("combox2")->setCurrentIndex(2);
    filter("combox1")->setEditText(QStringLiteral("固体引线"));
    m_page->FillFilterLists();
    QCOMPARE(filter("combox3")->currentText(), QString());
    QCOMPARE(filter("combox2")->currentText(), QString());
    QCOMPARE(filter("combox1")->currentText(), QStringLiteral("片式"));
    QCOMPARE(filter("combox3")->count(), 4);
}

void TestCataloguePage::search_data()
{
    QTest::addColumn<QString>("klass");
    QTest::addColumn<QString>("capacity");
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<QStringList>("ids"); // in list order; empty: nothing matched
    QTest::addColumn<bool>("searched");

    const QString chip = QStringLiteral("片式");
    QTest::addRow("class, capacity and voltage") << chip << "4.7"
                                                 << "16" << QStringList{"5", "3", "1"} << true;
    QTest::addRow("class and capacity: model, then price")
        << chip << "4.7"
        << "" << QStringList{"5", "4", "3", "1"} << true;
    QTest::addRow("class and voltage") << chip << ""
                                       << "16" << QStringList{"5", "3", "1", "2"} << true;
    QTest::addRow("voltage and capacity: every class")
        << ""
        << "4.7"
        << "16" << QStringList{"5", "3", "6", "1"} << true;
    QTest::addRow("class with an apostrophe") << "O'Brien"
                                              << "1"
                                              << "" << QStringList{"8"} << true;
    QTest::addRow("full-width capacity")
        << chip << QStringLiteral("４．７") << "10" << QStringList{"4"} << true;
    QTest::addRow("no match") << chip << "47"
                              << "" << QStringList{} << true;
    QTest::addRow("a blank class counts as filled") << " "
                                                    << "4.7"
                                                    << "" << QStringList{} << true;
    QTest::addRow("capacity that is no number") << chip << "4.7uF"
                                                << "" << QStringList{} << true;
    QTest::addRow("only the class") << chip << ""
                                    << "" << QStringList{} << false;
    QTest::addRow("only the capacity") << ""
                                       << "4.7"
                                       << "" << QStringList{} << false;
    QTest::addRow("nothing") << ""
                             << ""
                             << "" << QStringList{} << false;
}

void TestCataloguePage::search()
{
    QFETCH(QString, klass);
    QFETCH(QString, capacity);
    QFETCH(QString, voltage);
    QFETCH(QStringList, ids);
    QFETCH(bool, searched);

    // What an earlier search left behind.
    filter("combox1")->setEditText(QStringLiteral("固体引线"));
    filter("combox3")->setEditText(QStringLiteral("47"));
    m_page->SearchCatalogue();
    QCOMPARE(listedIds(), QStringList({"7"}));
    m_status.setText(QStringLiteral("before"));
    processState().LastSearchCount = -7;

    filter("combox1")->setEditText(klass);
    filter("combox3")->setEditText(capacity);
    filter("combox2")->setEditText(voltage);
    m_page->SearchCatalogue();

    if (!searched) {
        QCOMPARE(listedIds(), QStringList({"7"}));
        QCOMPARE(m_status.text(), QStringLiteral("before"));
        QCOMPARE(processState().LastSearchCount, -7);
        return;
    }
    QCOMPARE(listedIds(), ids);
    QCOMPARE(processState().LastSearchCount, ids.size());
    QCOMPARE(m_status.text(), QStringLiteral(" 当前共搜索到 %1 个型号。").arg(ids.size()));
    if (capacity == QStringLiteral("4.7")) {
        for (const QString& cell : column(2))
            QCOMPARE(cell, QStringLiteral("4.7"));
    }
}

void TestCataloguePage::typedFiltersAreSearchedAsTyped()
{
    // "4" and "1" begin the catalogue values 4.7 and 10: nothing may complete
    // them. Completion works only in a focused box, as the user types it.
    m_page->show();
    QApplication::setActiveWindow(m_page.get());
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    auto type = [](QComboBox* box, const QString& text) {
        box->setFocus();
        QTRY_VERIFY(box->lineEdit()->hasFocus());
        QTest::keyClicks(box->lineEdit(), text);
    };
    type(filter("combox3"), "4");
    type(filter("combox2"), "1");
    QCOMPARE(filter("combox3")->currentText(), QStringLiteral("4"));
    QCOMPARE(filter("combox2")->currentText(), QStringLiteral("1"));
    filter("combox1")->clearEditText();
    type(filter("combox1"), "O"); // "O'Brien" is a class of the list
    QCOMPARE(filter("combox1")->currentText(), QStringLiteral("O"));
    m_page->SearchCatalogue();
    QCOMPARE(listedIds(), QStringList());
    QCOMPARE(m_status.text(), QStringLiteral(" 当前共搜索到 0 个型号。"));
}

void TestCataloguePage::searchWaitsForTheOtherUser()
{
    filter("combox3")->setEditText(QStringLiteral("4.7"));
    std::unique_lock otherUser(m_db);
    m_page->SearchCatalogue();
    QCOMPARE(m_status.text(), QStringLiteral("before"));
    QCOMPARE(m_page->resultList()->rowCount(), 0);
    otherUser.unlock();
    m_page->SearchCatalogue();
    QCOMPARE(m_page->resultList()->rowCount(), 4);

    // The cells of one row, as the columns list them.
    const ReportListView* list = m_page->resultList();
    QStringList cells;
    for (int c = 0; c < list->columnCount(); ++c)
        cells << list->cellText(0, c);
    QCOMPARE(cells, QStringList({QStringLiteral("片式"), "CA45", "4.7", "16", "B", "2.9",
                                 QStringLiteral("民品级"), "0.8", "5"}));
}

void TestCataloguePage::rightClickNeedsACurrentRow()
{
    auto* menu = m_page->findChild<QMenu*>("del");
    ReportListView* list = m_page->resultList();
    filter("combox3")->setEditText(QStringLiteral("4.7"));
    m_page->SearchCatalogue();

    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(110, 210));
    QCoreApplication::sendEvent(list->viewport(), &click);
    QVERIFY(!menu->isVisible());

    list->setCurrentRow(1);
    QCoreApplication::sendEvent(list->viewport(), &click);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

void TestCataloguePage::emptyCatalogue()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.dat"));
    QVERIFY(createCatalogue(path));
    CatalogueDb db;
    QVERIFY(db.OpenCatalogue(path, QString()));
    db.BindRecordset();
    TestShell shell(db);
    CataloguePage page(shell);
    page.FillFilterLists();
    auto* klass = page.findChild<QComboBox*>("combox1");
    QCOMPARE(klass->count(), 0);
    QCOMPARE(klass->currentText(), QStringLiteral("片式"));
    page.findChild<QComboBox*>("combox3")->setEditText(QStringLiteral("1"));
    page.SearchCatalogue();
    QCOMPARE(shell.statusLine()->text(), QStringLiteral(" 当前共搜索到 0 个型号。"));
}

QTEST_MAIN(TestCataloguePage)
#include "tst_cataloguepage.moc"
