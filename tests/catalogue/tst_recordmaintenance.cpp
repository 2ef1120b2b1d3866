#include "AddRecordWindow.h"
#include "CatalogueDb.h"
#include "CatalogueFixture.h"
#include "CataloguePage.h"
#include "EditRecordWindow.h"
#include "PictureButton.h"
#include "ProcessState.h"
#include "RecordWindow.h"
#include "ReportListView.h"
#include "ShowMessage.h"
#include "TestShell.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One product as the catalogue holds it, in the columns of the result list.
struct Stored
{
    bool found = false;
    QStringList fields;
};

QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList comboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

class TestRecordMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void editRefusals_data();
    void editRefusals();
    void editWindowStartsWithTheRow();
    void saveStoresTheRowAndRefreshesOnClose();
    void enterInThePriceSavesAndCloses();
    void failedSaveAfterSuccessDoesNotRefresh();
    void saveWithoutSearchRelistsTheRow();
    void escapeDoesNotClose();
    void addChecks_data();
    void addChecks();
    void addStoresTheNextId();
    void addToAnEmptyTable();
    void addKeepsLongTextsWhole();
    void failedAddStillRefillsTheFilters();
    void addRefusedOnAnotherPage();
    void deleteConfirmedOrCancelled_data();
    void deleteConfirmedOrCancelled();
    void deleteWithoutSearchDropsTheRow();
    void deleteWhileTheCatalogueIsBusy();
    void writesToAReadOnlyCatalogueSaySo();
    void changeOfARemovedProductFails_data();
    void changeOfARemovedProductFails();
    void saveOfAProductChangedSinceItWasReadFails();
    void editOfAStaleRowShowsTheProductAsItIsNow();
    void bigIdsStayWithTheirRows_data();
    void bigIdsStayWithTheirRows();
    void addAfterABigId_data();
    void addAfterABigId();
    void numbersOutOfRangeAreRefused_data();
    void numbersOutOfRangeAreRefused();
    void refusedNumberNamesTheField_data();
    void refusedNumberNamesTheField();

private:
    Stored stored(qint64 productId);
    void searchChipsOf(const QString& capacity);
    int rowOf(const QString& productId) const;
    QStringList listedIds() const;
    // The rows drawn on a background of their own.
    QList<int> markedRows() const;
    QAction* menuItem(const QString& text) const;
    template <typename T> static T* child(QWidget& window, const char* name)
    {
        return window.findChild<T*>(QLatin1String(name));
    }
    // Types class, model, capacity, voltage, case, ESR and grade into an add window.
    static void fillNewRecord(QDialog& window, const QStringList& fields);
    struct Attempt
    {
        QString said; // lab10
        QString tip;  // lab10's tooltip
    };
    Attempt enterNumber(bool adding, const QString& box, const QString& value);
    // Opens the catalogue at m_path and a page on it.
    void openPage();

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<CatalogueDb> m_db;
    std::unique_ptr<TestShell> m_shell;
    std::unique_ptr<CataloguePage> m_page;
    std::vector<MessageRequest> m_messages;
    int m_answer = 1;
    std::function<void(QDialog&)> m_drive; // what the user does in a record window
    int m_windowsOpened = 0;
};

void TestRecordMaintenance::initTestCase()
{
    m_path = m_dir.filePath(QStringLiteral("vornix.dat"));
    setMessageWindowRunner([this] {
        m_messages.push_back(processState().messageRequest);
        processState().messageRequest.result = m_answer;
    });
    setRecordWindowRunner([this](QDialog& window) {
        ++m_windowsOpened;
        if (m_drive)
            m_drive(window);
    });
}

void TestRecordMaintenance::init()
{
    QFile::remove(m_path);
    QVERIFY(createCatalogue(m_path, sampleProducts()));
    openPage();
    m_messages.clear();
    m_answer = 1;
    m_drive = nullptr;
    m_windowsOpened = 0;
    processState().SelectedProduct = {};
}

void TestRecordMaintenance::openPage()
{
    m_db = std::make_unique<CatalogueDb>();
    QVERIFY(m_db->OpenCatalogue(m_path, QString()));
    m_db->BindRecordset();
    m_shell = std::make_unique<TestShell>(*m_db);
    m_page = std::make_unique<CataloguePage>(*m_shell);
    m_page->FillFilterLists();
}

// Types value into box of the add window (with a whole new record) or of the edit window on
// product 3, and saves: what the window then says, and its tooltip.
TestRecordMaintenance::Attempt TestRecordMaintenance::enterNumber(bool adding, const QString& box,
                                                                  const QString& value)
{
    Attempt attempt;
    m_drive = [&](QDialog& window) {
        if (adding)
            fillNewRecord(window, {"片式", "CA45", "4.7", "16", "A", "2", "工业级"});
        child<QLineEdit>(window, box.toLatin1().constData())->setText(value);
        child<PictureButton>(window, "picbtnn")->click();
        attempt.said = child<QLabel>(window, "lab10")->text();
        attempt.tip = child<QLabel>(window, "lab10")->toolTip();
        window.close();
    };
    if (adding) {
        m_page->OpenAddRecord();
    } else {
        searchChipsOf("4.7");
        m_page->resultList()->setCurrentRow(rowOf("3"));
        m_page->OpenEditRecord();
    }
    return attempt;
}

void TestRecordMaintenance::fillNewRecord(QDialog& window, const QStringList& fields)
{
    child<QComboBox>(window, "combox1")->setEditText(fields[0]);
    child<QComboBox>(window, "combox2")->setEditText(fields[1]);
    child<QLineEdit>(window, "editbox3")->setText(fields[2]);
    child<QLineEdit>(window, "editbox4")->setText(fields[3]);
    child<QLineEdit>(window, "editbox5")->setText(fields[4]);
    child<QLineEdit>(window, "editbox6")->setText(fields[5]);
    child<QComboBox>(window, "combox3")->setEditText(fields[6]);
}

void TestRecordMaintenance::cleanup()
{
    m_page.reset();
    m_shell.reset();
    m_db.reset();
}

Stored TestRecordMaintenance::stored(qint64 productId)
{
    Stored product;
    CatalogueDb& db = *m_db;
    db.OpenQuery("select * from products where productId = ?", {DbParam::integer(productId)});
    if (db.RecordCount() == 1) {
        product.found = true;
        QString text;
        double real = 0;
        for (const char* field : {"class", "model"}) {
            db.ReadText(field, text);
            product.fields << text;
        }
        for (const char* field : {"capacity", "voltage"}) {
            db.ReadReal(field, real);
            product.fields << QString::number(real);
        }
        db.ReadText("sizes", text);
        product.fields << text;
        db.ReadReal("esr", real);
        product.fields << QString::number(real);
        db.ReadText("rank", text);
        product.fields << text;
        db.ReadReal("price", real);
        product.fields << QString::number(real);
    }
    db.CloseQuery();
    return product;
}

void TestRecordMaintenance::searchChipsOf(const QString& capacity)
{
    m_page->findChild<QComboBox*>("combox1")->setEditText(QStringLiteral("片式"));
    m_page->findChild<QComboBox*>("combox3")->setEditText(capacity);
    m_page->SearchCatalogue();
}

QStringList TestRecordMaintenance::listedIds() const
{
    QStringList ids;
    const ReportListView* list = m_page->resultList();
    for (int row = 0; row < list->rowCount(); ++row)
        ids << list->cellText(row, 8);
    return ids;
}

QList<int> TestRecordMaintenance::markedRows() const
{
    QList<int> rows;
    const QAbstractItemModel* model = m_page->resultList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 0), Qt::BackgroundRole).isValid())
            rows << row;
    }
    return rows;
}

int TestRecordMaintenance::rowOf(const QString& productId) const
{
    return int(listedIds().indexOf(productId));
}

QAction* TestRecordMaintenance::menuItem(const QString& text) const
{
    for (QAction* action : m_page->findChild<QMenu*>("del")->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

void TestRecordMaintenance::editRefusals_data()
{
    QTest::addColumn<bool>("onCataloguePage");
    QTest::addColumn<bool>("rowSelected");
    QTest::addColumn<QString>("title"); // empty: the window opens
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");

    const QString otherPage = QStringLiteral("修改电容器请切换至“电容速查”栏！");
    QTest::addRow("catalogue page, no row")
        << true << false << QStringLiteral("修改错误")
        << QStringLiteral("修改数据前，请先从列表中选中要修改的条目。") << 380;
    QTest::addRow("another page, no row") << false << false << "Sorry!!" << otherPage << 0;
    QTest::addRow("another page, a row") << false << true << "Sorry!!" << otherPage << 0;
    QTest::addRow("catalogue page, a row") << true << true << ""
                                           << "" << 0;
}

void TestRecordMaintenance::editRefusals()
{
    QFETCH(bool, onCataloguePage);
    QFETCH(bool, rowSelected);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, width);

    searchChipsOf("4.7");
    if (rowSelected)
        m_page->resultList()->setCurrentRow(rowOf("3"));
    m_shell->current = onCataloguePage ? Page::Catalogue : Page::Power;
    menuItem(QStringLiteral("修改数据"))->trigger();

    // The row's nine cells are taken whatever follows.
    const auto& product = processState().SelectedProduct;
    QCOMPARE(product[9], rowSelected ? QStringLiteral("3") : QString());
    QCOMPARE(product[2], rowSelected ? QStringLiteral("CA45") : QString());
    if (title.isEmpty()) {
        QVERIFY(m_messages.empty());
        QCOMPARE(m_windowsOpened, 1);
        return;
    }
    QCOMPARE(m_windowsOpened, 0);
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, title);
    QCOMPARE(m_messages[0].text, text);
    QCOMPARE(m_messages[0].iconKind, 3);
    QCOMPARE(m_messages[0].width, width);
    QCOMPARE(m_messages[0].height, 0);
    QCOMPARE(processState().MessageButtonSet, 1);
}

void TestRecordMaintenance::editWindowStartsWithTheRow()
{
    searchChipsOf("4.7");
    m_page->resultList()->setCurrentRow(rowOf("1"));
    m_drive = [](QDialog& window) {
        QCOMPARE(window.windowTitle(), QStringLiteral("数据修改"));
        QCOMPARE(window.size(), QSize(461, 346));
        QCOMPARE(child<QLabel>(window, "labID")->text(), QStringLiteral("1"));
        QCOMPARE(child<QComboBox>(window, "combox1")->currentText(), QStringLiteral("片式"));
        QCOMPARE(child<QComboBox>(window, "combox2")->currentText(), QStringLiteral("CAK45"));
        QCOMPARE(child<QLineEdit>(window, "editbox3")->text(), QStringLiteral("4.7"));
        QCOMPARE(child<QLineEdit>(window, "editbox4")->text(), QStringLiteral("16"));
        QCOMPARE(child<QLineEdit>(window, "editbox5")->text(), QStringLiteral("B"));
        QCOMPARE(child<QLineEdit>(window, "editbox6")->text(), QStringLiteral("2.8"));
        QCOMPARE(child<QComboBox>(window, "combox3")->currentText(), QStringLiteral("军品级"));
        QCOMPARE(child<QLineEdit>(window, "editbox8")->text(), QStringLiteral("3.5"));
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("修改数据准备就绪"));
        QVERIFY(!child<PictureButton>(window, "picbtn1")->isEnabled());
        QVERIFY(!child<PictureButton>(window, "picbtn2")->isEnabled());
        QVERIFY(child<PictureButton>(window, "picbtn3")->isEnabled());

        // The lists hold the catalogue's values; the boxes keep the row's.
        QCOMPARE(comboItems(child<QComboBox>(window, "combox2")),
                 QStringList({"CA45", "CAK", "CAK45", "GCA'45"}));
        QCOMPARE(comboItems(child<QComboBox>(window, "combox1")).size(), 3);
        QCOMPARE(comboItems(child<QComboBox>(window, "combox3")).size(), 4);

        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* price = child<QLineEdit>(window, "editbox8");
        QCOMPARE(window.focusWidget(), price);
        QCOMPARE(price->selectedText(), QStringLiteral("3.5"));
        QTest::keyClicks(price, "12"); // typing replaces the short price
        QCOMPARE(price->text(), QStringLiteral("12"));
        window.close();
    };
    m_page->OpenEditRecord();
    QCOMPARE(m_windowsOpened, 1);
    QCOMPARE(stored(1).fields.last(), QStringLiteral("3.5")); // nothing saved
}

void TestRecordMaintenance::saveStoresTheRowAndRefreshesOnClose()
{
    searchChipsOf("4.7");
    m_page->resultList()->setCurrentRow(rowOf("3"));
    m_shell->statusLine()->setText(QStringLiteral("before"));
    m_drive = [this](QDialog& window) {
        child<QComboBox>(window, "combox2")->setEditText(QStringLiteral("CA'45 "));
        child<QLineEdit>(window, "editbox6")->setText(QStringLiteral("３．２")); // full width
        child<QLineEdit>(window, "editbox8")->clear();
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新成功!"));
        QCOMPARE(child<QLineEdit>(window, "editbox8")->text(), QStringLiteral("0"));
        // The list is refreshed when the window closes, not before.
        QCOMPARE(m_shell->statusLine()->text(), QStringLiteral("before"));
        child<PictureButton>(window, "picbtn3")->click();
        QVERIFY(!window.isVisible());
    };
    m_page->OpenEditRecord();

    // Texts as typed, trailing blank and apostrophe included.
    QCOMPARE(stored(3).fields,
             QStringList({"片式", "CA'45 ", "4.7", "16", "A", "3.2", "工业级", "0"}));
    QCOMPARE(m_shell->statusLine()->text(), QStringLiteral(" 当前共搜索到 4 个型号。"));
    const int row = rowOf("3");
    QCOMPARE(m_page->resultList()->cellText(row, 1), QStringLiteral("CA'45 "));
    QCOMPARE(m_page->resultList()->cellText(row, 7), QStringLiteral("0"));
}

void TestRecordMaintenance::enterInThePriceSavesAndCloses()
{
    searchChipsOf("4.7");
    m_page->resultList()->setCurrentRow(rowOf("4"));
    m_drive = [](QDialog& window) {
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        child<QLineEdit>(window, "editbox3")->setText(QStringLiteral("10"));
        auto* price = child<QLineEdit>(window, "editbox8");
        QTest::keyClicks(price, "1.25");
        QVERIFY(window.isVisible());
        QTest::keyClick(price, Qt::Key_Return);
        QVERIFY(!window.isVisible());
    };
    m_page->OpenEditRecord();
    QCOMPARE(stored(4).fields.mid(2, 1), QStringList({"10"}));
    QCOMPARE(stored(4).fields.last(), QStringLiteral("1.25"));
    // Searched again: product 4 no longer has 4.7 µF.
    QCOMPARE(listedIds(), QStringList({"5", "3", "1"}));
}

void TestRecordMaintenance::failedSaveAfterSuccessDoesNotRefresh()
{
    searchChipsOf("4.7");
    m_page->resultList()->setCurrentRow(rowOf("5"));
    m_shell->statusLine()->setText(QStringLiteral("before"));
    m_drive = [](QDialog& window) {
        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("0.95"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新成功!"));
        child<QLineEdit>(window, "editbox3")->setText(QStringLiteral("4.7uF"));
        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("2"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新失败!"));
        window.close();
    };
    m_page->OpenEditRecord();
    // The failed save changed nothing; the successful one stands.
    QCOMPARE(stored(5).fields.mid(2, 1), QStringList({"4.7"}));
    QCOMPARE(stored(5).fields.last(), QStringLiteral("0.95"));
    // No search ran again (it would say how many it found): the line names the refused field.
    QCOMPARE(m_shell->statusLine()->text(),
             QStringLiteral("电容容量须为数字（μF），“4.7uF”不是数字。"));
    QCOMPARE(m_page->resultList()->cellText(rowOf("5"), 7), QStringLiteral("0.8"));
}

void TestRecordMaintenance::saveWithoutSearchRelistsTheRow()
{
    // The start-up list: only the class filter is filled, so no search follows the save.
    m_page->showResultRows({{"片式", "CAK45", "4.7", "16", "B", "2.8", "军品级", "3.5", "1"},
                            {"片式", "CAK45", "10", "16", "C", "1.9", "七专级", "4.2", "2"}});
    m_page->resultList()->setCurrentRow(1);
    m_shell->statusLine()->setText(QStringLiteral("before"));
    m_drive = [](QDialog& window) {
        child<QLineEdit>(window, "editbox6")->setText(QStringLiteral(" 1.70"));
        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("4.5"));
        child<PictureButton>(window, "picbtnn")->click();
        window.close();
    };
    m_page->OpenEditRecord();
    const ReportListView* list = m_page->resultList();
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(list->cellText(1, 5), QStringLiteral("1.7")); // as the catalogue holds it
    QCOMPARE(list->cellText(1, 7), QStringLiteral("4.5"));
    QCOMPARE(list->cellText(0, 7), QStringLiteral("3.5"));
    QCOMPARE(m_shell->statusLine()->text(), QStringLiteral("before"));
}

void TestRecordMaintenance::escapeDoesNotClose()
{
    searchChipsOf("4.7");
    m_page->resultList()->setCurrentRow(0);
    m_drive = [](QDialog& window) {
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(child<QLineEdit>(window, "editbox8"), Qt::Key_Escape);
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        window.close();
    };
    m_page->OpenEditRecord();
    QCOMPARE(m_windowsOpened, 1);
}

void TestRecordMaintenance::addChecks_data()
{
    // Texts of class, model, capacity, voltage, case, ESR and grade; then what the add says.
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");

    QTest::addRow("nothing") << QStringList{"", "", "", "", "", "", ""}
                             << QStringLiteral("请选择‘介质类型’！") << 250;
    QTest::addRow("class only") << QStringList{"片式", "", "", "", "", "", ""}
                                << QStringLiteral("请选择‘电容型号’！") << 250;
    QTest::addRow("no capacity, later ones filled")
        << QStringList{"片式", "CA45", "", "16", "B", "2", "工业级"}
        << QStringLiteral("请输入‘电容容量’！") << 250;
    QTest::addRow("no voltage") << QStringList{"片式", "CA45", "4.7", "", "B", "2", "工业级"}
                                << QStringLiteral("请输入‘额定耐压’！") << 250;
    QTest::addRow("no case") << QStringList{"片式", "CA45", "4.7", "16", "", "2", "工业级"}
                             << QStringLiteral("请输入‘壳号’！") << 220;
    QTest::addRow("no ESR") << QStringList{"片式", "CA45", "4.7", "16", "B", "", "工业级"}
                            << QStringLiteral("请输入‘ESR’！") << 210;
    QTest::addRow("all but the grade") << QStringList{"片式", "CA45", "4.7", "16", "B", "2", ""}
                                       << QStringLiteral("请选择‘电容等级’！") << 250;
    QTest::addRow("a blank model counts as filled")
        << QStringList{"片式", " ", "4.7", "16", "B", "2", ""}
        << QStringLiteral("请选择‘电容等级’！") << 250;
}

void TestRecordMaintenance::addChecks()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, text);
    QFETCH(int, width);
    m_drive = [&fields](QDialog& window) {
        fillNewRecord(window, fields);
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("添加型号准备就绪"));
        QCOMPARE(child<QLineEdit>(window, "editbox8")->text(), QString());
    };
    m_page->OpenAddRecord();
    QCOMPARE(m_windowsOpened, 1);
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, QStringLiteral("录入错误"));
    QCOMPARE(m_messages[0].text, text);
    QCOMPARE(m_messages[0].width, width);
    QCOMPARE(m_messages[0].iconKind, 3);
    QCOMPARE(processState().MessageButtonSet, 1);
    QVERIFY(!stored(9).found);
}

void TestRecordMaintenance::addStoresTheNextId()
{
    QVERIFY(
        runSql(m_path, "INSERT INTO products VALUES (57,'片式','CA45',4.7,16,'C',2,'工业级',1)"));
    m_page->findChild<QComboBox*>("combox3")->setEditText(QStringLiteral("4.7"));
    m_drive = [this](QDialog& window) {
        QCOMPARE(window.windowTitle(), QStringLiteral("添加型号"));
        // Every field starts empty, the lists filled.
        for (const char* box : {"combox1", "combox2", "combox3"})
            QCOMPARE(child<QComboBox>(window, box)->currentText(), QString());
        QCOMPARE(comboItems(child<QComboBox>(window, "combox2")),
                 QStringList({"CA45", "CAK", "CAK45", "GCA'45"}));

        fillNewRecord(window, {"O'Neil", "CAK'99", "68", "35", "F", "0.4", "军品级"});
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("添加型号成功！"));
        QCOMPARE(child<QLineEdit>(window, "editbox8")->text(), QStringLiteral("0"));
        // The fields stay for the next add.
        QCOMPARE(child<QLineEdit>(window, "editbox3")->text(), QStringLiteral("68"));

        child<QLineEdit>(window, "editbox3")->setText(QStringLiteral("100"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("添加型号成功！"));
        QCOMPARE(m_messages.size(), size_t(0));
    };
    m_page->OpenAddRecord();
    QCOMPARE(stored(58).fields,
             QStringList({"O'Neil", "CAK'99", "68", "35", "F", "0.4", "军品级", "0"}));
    QCOMPARE(stored(59).fields.mid(0, 3), QStringList({"O'Neil", "CAK'99", "100"}));
    // The main window's filters took in the new values and start over.
    auto* classes = m_page->findChild<QComboBox*>("combox1");
    QVERIFY(comboItems(classes).contains("O'Neil"));
    QVERIFY(comboItems(m_page->findChild<QComboBox*>("combox3")).contains("68"));
    QCOMPARE(m_page->findChild<QComboBox*>("combox3")->currentText(), QString());
    QCOMPARE(classes->currentText(), QStringLiteral("片式"));
}

// A line edit cuts text at 32,767 characters unless told otherwise; a pasted model must not be
// stored cut.
void TestRecordMaintenance::addKeepsLongTextsWhole()
{
    QVERIFY(
        runSql(m_path, "INSERT INTO products VALUES (57,'片式','CA45',4.7,16,'C',2,'工业级',1)"));
    QString model, sizes;
    while (model.size() < 100000)
        model += QStringLiteral("CAK45-电容");
    while (sizes.size() < 100000)
        sizes += QStringLiteral("D壳");
    m_drive = [&](QDialog& window) {
        fillNewRecord(window, {"片式", model, "68", "35", sizes, "0.4", "军品级"});
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("添加型号成功！"));
    };
    m_page->OpenAddRecord();
    const Stored product = stored(58);
    QVERIFY(product.found);
    QCOMPARE(product.fields[1].size(), model.size());
    QCOMPARE(product.fields[1], model);
    QCOMPARE(product.fields[4], sizes);
}

void TestRecordMaintenance::addToAnEmptyTable()
{
    QVERIFY(runSql(m_path, "DELETE FROM products"));
    m_drive = [](QDialog& window) {
        const char* boxes[] = {"combox1", "combox2", "combox3"};
        const QString values[] = {"片式", "CA45", "工业级"};
        for (int i = 0; i < 3; ++i)
            child<QComboBox>(window, boxes[i])->setEditText(values[i]);
        child<QLineEdit>(window, "editbox3")->setText(QStringLiteral("1"));
        child<QLineEdit>(window, "editbox4")->setText(QStringLiteral("10"));
        child<QLineEdit>(window, "editbox5")->setText(QStringLiteral("A"));
        child<QLineEdit>(window, "editbox6")->setText(QStringLiteral("9"));
        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("0.5"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("添加型号成功！"));
    };
    m_page->OpenAddRecord();
    QVERIFY(stored(1).found);
    QCOMPARE(stored(1).fields.last(), QStringLiteral("0.5"));
}

void TestRecordMaintenance::failedAddStillRefillsTheFilters()
{
    m_page->findChild<QComboBox*>("combox3")->setEditText(QStringLiteral("4.7"));
    m_drive = [](QDialog& window) {
        // The capacity is no number.
        fillNewRecord(window, {"片式", "CA45", "很多", "10", "A", "9", "工业级"});
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("添加型号失败！"));
    };
    m_page->OpenAddRecord();
    QVERIFY(!stored(9).found);
    QCOMPARE(m_page->findChild<QComboBox*>("combox3")->currentText(), QString());
}

void TestRecordMaintenance::addRefusedOnAnotherPage()
{
    m_shell->current = Page::History;
    m_page->OpenAddRecord();
    QCOMPARE(m_windowsOpened, 0);
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, QStringLiteral("Sorry!!"));
    QCOMPARE(m_messages[0].text, QStringLiteral("添加电容器请切换至“电容速查”栏！"));
    QCOMPARE(m_messages[0].iconKind, 3);
    QCOMPARE(m_messages[0].width, 0);

    // The menu item runs the same routine.
    m_shell->current = Page::Catalogue;
    menuItem(QStringLiteral("添加数据"))->trigger();
    QCOMPARE(m_windowsOpened, 1);
}

void TestRecordMaintenance::deleteConfirmedOrCancelled_data()
{
    QTest::addColumn<int>("answer");
    QTest::addRow("confirmed") << 1;
    QTest::addRow("cancelled") << 0;
}

void TestRecordMaintenance::deleteConfirmedOrCancelled()
{
    QFETCH(int, answer);
    m_answer = answer;
    searchChipsOf("4.7");
    m_page->resultList()->setCurrentRow(rowOf("3"));
    m_shell->statusLine()->setText(QStringLiteral("before"));
    menuItem(QStringLiteral("删除数据"))->trigger();

    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, QStringLiteral("警告"));
    QCOMPARE(m_messages[0].text, QStringLiteral("数据将永久性删除并且不可恢复，确认要删除吗？"));
    QCOMPARE(m_messages[0].iconKind, 2);
    QCOMPARE(m_messages[0].width, 390);
    QCOMPARE(processState().MessageButtonSet, 2);
    QCOMPARE(processState().SelectedProduct[9], QStringLiteral("3"));
    if (answer) {
        QVERIFY(!stored(3).found);
        QCOMPARE(listedIds(), QStringList({"5", "4", "1"}));
        QCOMPARE(m_shell->statusLine()->text(), QStringLiteral(" 删除数据成功"));
    } else {
        QVERIFY(stored(3).found);
        QCOMPARE(listedIds(), QStringList({"5", "4", "3", "1"}));
        QCOMPARE(m_shell->statusLine()->text(), QStringLiteral("before"));
    }
}

void TestRecordMaintenance::deleteWithoutSearchDropsTheRow()
{
    // The start-up list: only the class filter is filled, so no search follows the delete.
    m_page->showResultRows({{"片式", "CAK45", "4.7", "16", "B", "2.8", "军品级", "3.5", "1"},
                            {"片式", "CAK45", "10", "16", "C", "1.9", "七专级", "4.2", "2"}});
    m_page->resultList()->setCurrentRow(0);
    menuItem(QStringLiteral("删除数据"))->trigger();
    QVERIFY(!stored(1).found);
    QCOMPARE(listedIds(), QStringList({"2"}));
    QCOMPARE(m_shell->statusLine()->text(), QStringLiteral(" 删除数据成功"));

    // A marked list keeps its marks on the same products.
    searchChipsOf("4.7");
    QCOMPARE(listedIds(), QStringList({"5", "4", "3"}));
    QVERIFY(runSql(m_path, "UPDATE products SET rank = '军品级' WHERE productId = 3"));
    searchChipsOf("4.7");
    QCOMPARE(markedRows(), QList<int>({2}));
    m_page->findChild<QComboBox*>("combox3")->clearEditText();
    m_page->resultList()->setCurrentRow(0);
    menuItem(QStringLiteral("删除数据"))->trigger();
    QCOMPARE(listedIds(), QStringList({"4", "3"}));
    QCOMPARE(markedRows(), QList<int>({1}));
}

void TestRecordMaintenance::deleteWhileTheCatalogueIsBusy()
{
    searchChipsOf("4.7");
    m_page->resultList()->setCurrentRow(rowOf("1"));
    {
        std::unique_lock otherUser(*m_db);
        menuItem(QStringLiteral("删除数据"))->trigger();
    }
    QVERIFY(stored(1).found);
    QCOMPARE(listedIds(), QStringList({"5", "4", "3", "1"}));
    QCOMPARE(m_shell->statusLine()->text(), QStringLiteral(" 删除数据失败"));
    QCOMPARE(m_shell->catalogueWaits, 1);
}

// A catalogue without write permission is still searched; each write says it failed and
// changes nothing.
void TestRecordMaintenance::writesToAReadOnlyCatalogueSaySo()
{
    m_page.reset();
    m_shell.reset();
    m_db.reset();
    QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup));
    const auto restore = qScopeGuard(
        [this] { QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner); });
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    openPage();
    searchChipsOf("4.7");
    QCOMPARE(listedIds(), QStringList({"5", "4", "3", "1"}));

    m_page->resultList()->setCurrentRow(rowOf("3"));
    menuItem(QStringLiteral("删除数据"))->trigger();
    QCOMPARE(m_shell->statusLine()->text(), QStringLiteral(" 删除数据失败"));
    QCOMPARE(listedIds(), QStringList({"5", "4", "3", "1"}));

    m_page->resultList()->setCurrentRow(rowOf("3"));
    m_drive = [](QDialog& window) {
        child<QLineEdit>(window, "editbox6")->setText(QStringLiteral("3.2"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新失败!"));
    };
    m_page->OpenEditRecord();

    m_drive = [](QDialog& window) {
        fillNewRecord(window, {"片式", "CA45", "68", "35", "F", "0.4", "军品级"});
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("添加型号失败！"));
    };
    m_page->OpenAddRecord();

    QCOMPARE(m_windowsOpened, 2);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestRecordMaintenance::changeOfARemovedProductFails_data()
{
    QTest::addColumn<QString>("action"); // the item of the "del" menu
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("warning");
    QTest::addRow("edit") << QStringLiteral("修改数据")
                          << QStringLiteral(" 该型号已被他人删除，未保存。")
                          << "^product \"3\" not saved: it is no longer in the catalogue$";
    QTest::addRow("delete") << QStringLiteral("删除数据") << QStringLiteral(" 删除数据失败")
                            << "^\"delete from products where\" failed: it changed no row$";
}

// Another copy of the program removed the product after this one listed it: the change runs
// but matches no row, which must not read as a success.
void TestRecordMaintenance::changeOfARemovedProductFails()
{
    QFETCH(QString, action);
    QFETCH(QString, status);
    QFETCH(QString, warning);
    searchChipsOf("4.7");
    m_page->resultList()->setCurrentRow(rowOf("3"));
    m_shell->statusLine()->setText(QStringLiteral("before"));
    QVERIFY(runSql(m_path, "DELETE FROM products WHERE productId = 3"));
    const QByteArray before = fileDigest(m_path);
    m_drive = [](QDialog& window) {
        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("9.9"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新失败!"));
        window.close();
    };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    menuItem(action)->trigger();

    QCOMPARE(fileDigest(m_path), before);
    QCOMPARE(m_db->QueryCount("select * from products"), 7);
    // Not searched again: the list and the status line stay.
    QCOMPARE(listedIds(), QStringList({"5", "4", "3", "1"}));
    QCOMPARE(m_shell->statusLine()->text(), status);
}

// Two people edit the same product: the second save finds it changed since its window read it,
// writes nothing, and shows the product as it is now; saving again then works.
void TestRecordMaintenance::saveOfAProductChangedSinceItWasReadFails()
{
    searchChipsOf("4.7");
    m_page->resultList()->setCurrentRow(rowOf("3"));
    QByteArray afterOtherSave;
    m_drive = [&](QDialog& window) {
        QVERIFY(runSql(m_path, "UPDATE products SET price = 7.25 WHERE productId = 3"));
        afterOtherSave = fileDigest(m_path);
        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("9.9"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新失败!"));
        QCOMPARE(fileDigest(m_path), afterOtherSave);
        QCOMPARE(child<QLineEdit>(window, "editbox8")->text(), QStringLiteral("7.25"));

        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("9.9"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新成功!"));
        window.close();
    };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^product \"3\" not saved: someone "
                                                          "changed it since it was read$"));
    menuItem(QStringLiteral("修改数据"))->trigger();
    QVERIFY(!afterOtherSave.isEmpty());
    QCOMPARE(m_db->QueryCount("select * from products where productId = 3 and price = 9.9"), 1);
}

// The list is older than another person's save: the window shows the product as it is now, so
// changing one field never writes back a value the user did not see.
void TestRecordMaintenance::editOfAStaleRowShowsTheProductAsItIsNow()
{
    searchChipsOf("4.7");
    m_page->resultList()->setCurrentRow(rowOf("3"));
    const QStringList listed = stored(3).fields;
    QVERIFY(runSql(m_path, "UPDATE products SET price = 7.25 WHERE productId = 3"));
    m_drive = [&](QDialog& window) {
        QCOMPARE(child<QLineEdit>(window, "editbox8")->text(), QStringLiteral("7.25"));
        QCOMPARE(m_shell->statusLine()->text(),
                 QStringLiteral(" 该型号已被他人修改，窗口中显示的是其最新数据。"));
        child<QLineEdit>(window, "editbox6")->setText(QStringLiteral("0.9"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新成功!"));
        window.close();
    };
    menuItem(QStringLiteral("修改数据"))->trigger();
    QStringList expected = listed;
    expected[5] = QStringLiteral("0.9");
    expected[7] = QStringLiteral("7.25");
    QCOMPARE(stored(3).fields, expected);
}

void TestRecordMaintenance::bigIdsStayWithTheirRows_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<qint64>("productId");
    for (const QString& action : {QStringLiteral("修改数据"), QStringLiteral("删除数据")}) {
        const QByteArray name = action.toUtf8();
        QTest::addRow("%s, just past 32 bits", name.constData()) << action << Q_INT64_C(2147483648);
        QTest::addRow("%s, past 2^53 beside its rounded neighbour", name.constData())
            << action << Q_INT64_C(9007199254740993);
        QTest::addRow("%s, the largest key", name.constData())
            << action << Q_INT64_C(9223372036854775807);
    }
}

// Each row keeps its own id however large: an edit or a delete reaches that product alone.
void TestRecordMaintenance::bigIdsStayWithTheirRows()
{
    QFETCH(QString, action);
    QFETCH(qint64, productId);
    QVERIFY(runSql(m_path,
                   "INSERT INTO products VALUES "
                   "(2147483648, '片式', 'CA45', 4.7, 16, 'C', 3, '工业级', 1.25),"
                   "(9007199254740992, '片式', 'CA45', 4.7, 16, 'C', 3, '工业级', 1.5),"
                   "(9007199254740993, '片式', 'CA45', 4.7, 16, 'C', 3, '工业级', 1.75),"
                   "(9223372036854775807, '片式', 'CA45', 4.7, 16, 'C', 3, '工业级', 2.5)"));
    searchChipsOf("4.7");
    QCOMPARE(listedIds(), QStringList({"5", "4", "3", "2147483648", "9007199254740992",
                                       "9007199254740993", "9223372036854775807", "1"}));
    const QStringList prices = {"0.8", "0.9", "1.1", "1.25", "1.5", "1.75", "2.5", "3.5"};
    const QStringList ids = listedIds();

    m_page->resultList()->setCurrentRow(rowOf(QString::number(productId)));
    m_drive = [](QDialog& window) {
        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("8.5"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新成功!"));
        window.close();
    };
    menuItem(action)->trigger();

    const bool edited = action == QStringLiteral("修改数据");
    for (int i = 0; i < ids.size(); ++i) {
        const Stored product = stored(ids[i].toLongLong());
        if (ids[i] != QString::number(productId)) {
            QCOMPARE(product.fields.value(7), prices[i]);
            continue;
        }
        QCOMPARE(product.found, edited);
        if (edited)
            QCOMPARE(product.fields.value(7), QStringLiteral("8.5"));
    }
    // Searched again: every listed row shows its own product's price.
    const ReportListView* list = m_page->resultList();
    QCOMPARE(list->rowCount(), edited ? 8 : 7);
    for (int row = 0; row < list->rowCount(); ++row)
        QCOMPARE(stored(list->cellText(row, 8).toLongLong()).fields.value(7),
                 list->cellText(row, 7));
}

void TestRecordMaintenance::addAfterABigId_data()
{
    QTest::addColumn<qint64>("largest");
    QTest::addColumn<qint64>("newId"); // 0: no room for one
    QTest::addRow("just past 32 bits") << Q_INT64_C(2147483648) << Q_INT64_C(2147483649);
    QTest::addRow("past 2^53, where a double would give the largest again")
        << Q_INT64_C(9007199254740993) << Q_INT64_C(9007199254740994);
    QTest::addRow("the largest key") << Q_INT64_C(9223372036854775807) << Q_INT64_C(0);
}

void TestRecordMaintenance::addAfterABigId()
{
    QFETCH(qint64, largest);
    QFETCH(qint64, newId);
    QVERIFY(runSql(m_path, QStringLiteral("INSERT INTO products VALUES (%1, '片式', 'CA45', 4.7, "
                                          "16, 'C', 3, '工业级', 1.25)")
                               .arg(largest)));
    m_drive = [newId](QDialog& window) {
        fillNewRecord(window, {"片式", "CAK45", "68", "35", "F", "0.4", "军品级"});
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(),
                 newId ? QStringLiteral("添加型号成功！") : QStringLiteral("添加型号失败！"));
    };
    if (!newId)
        QTest::ignoreMessage(QtWarningMsg,
                             "product not added: no id is left above 9223372036854775807");
    m_page->OpenAddRecord();
    QCOMPARE(m_db->QueryCount("select * from products"), newId ? 10 : 9);
    if (newId)
        QCOMPARE(stored(newId).fields.mid(0, 3), QStringList({"片式", "CAK45", "68"}));
    QCOMPARE(stored(largest).fields.value(1), QStringLiteral("CA45"));
}

void TestRecordMaintenance::numbersOutOfRangeAreRefused_data()
{
    QTest::addColumn<bool>("adding"); // else editing product 3
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal"); // what the log names; empty: the value is stored
    for (const bool adding : {false, true}) {
        const char* window = adding ? "add" : "edit";
        QTest::addRow("%s: capacitance -1", window) << adding << "editbox3"
                                                    << "-1"
                                                    << "capacitance";
        QTest::addRow("%s: capacitance 0", window) << adding << "editbox3"
                                                   << "0"
                                                   << "capacitance";
        QTest::addRow("%s: capacitance 1e308", window) << adding << "editbox3"
                                                       << "1e308"
                                                       << "capacitance";
        QTest::addRow("%s: rated voltage -3", window) << adding << "editbox4"
                                                      << "-3"
                                                      << "rated voltage";
        QTest::addRow("%s: rated voltage 0", window) << adding << "editbox4"
                                                     << "0"
                                                     << "rated voltage";
        QTest::addRow("%s: price -5", window) << adding << "editbox8"
                                              << "-5"
                                              << "price";
        QTest::addRow("%s: price -5 in full width", window)
            << adding << "editbox8" << QStringLiteral("－５") << "price";
        QTest::addRow("%s: ESR -0.5", window) << adding << "editbox6"
                                              << "-0.5"
                                              << "ESR";
        QTest::addRow("%s: an ESR of 0 is stored", window) << adding << "editbox6"
                                                           << "0"
                                                           << "";
        QTest::addRow("%s: a small capacitance is stored", window) << adding << "editbox3"
                                                                   << "0.047"
                                                                   << "";
        QTest::addRow("%s: a price of 0 is stored", window) << adding << "editbox8"
                                                            << "0"
                                                            << "";
    }
}

void TestRecordMaintenance::numbersOutOfRangeAreRefused()
{
    QFETCH(bool, adding);
    QFETCH(QString, box);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    const bool stores = refusal.isEmpty();
    // The stored product's fields that each box sets.
    const int field = box == "editbox3" ? 2 : box == "editbox4" ? 3 : box == "editbox6" ? 5 : 7;
    const QStringList product3 = {"片式", "CA45", "4.7", "16", "A", "3.5", "工业级", "1.1"};
    if (!stores)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^product (3 )?not (saved|added): " + refusal +
                                                " " + QRegularExpression::escape(value) + " "));
    const QString said = enterNumber(adding, box, value).said;
    if (adding)
        QCOMPARE(said,
                 stores ? QStringLiteral("添加型号成功！") : QStringLiteral("添加型号失败！"));
    else
        QCOMPARE(said, stores ? QStringLiteral("数据更新成功!") : QStringLiteral("数据更新失败!"));
    QCOMPARE(m_windowsOpened, 1);
    const Stored changed = stored(adding ? 9 : 3);
    QCOMPARE(changed.found, stores || !adding);
    if (!adding && !stores)
        QCOMPARE(changed.fields, product3);
    if (stores)
        QCOMPARE(changed.fields.value(field), value);
}

void TestRecordMaintenance::refusedNumberNamesTheField_data()
{
    QTest::addColumn<bool>("adding"); // else editing product 3
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("advice");
    for (const bool adding : {false, true}) {
        const char* window = adding ? "add" : "edit";
        QTest::addRow("%s: a letter O in the capacitance", window)
            << adding << "editbox3"
            << "1O"
            << "电容容量须为数字（μF），“1O”不是数字。";
        QTest::addRow("%s: a unit after the voltage", window)
            << adding << "editbox4"
            << "16V"
            << "额定耐压须为数字（V），“16V”不是数字。";
        QTest::addRow("%s: a voltage of 0", window) << adding << "editbox4"
                                                    << "0"
                                                    << "额定耐压须大于0且不超过10000V。";
        QTest::addRow("%s: a negative price", window) << adding << "editbox8"
                                                      << "-5"
                                                      << "价格不能为负数。";
    }
}

// The window's own failure text stays; its tooltip and the status line name the field and
// what it needs.
void TestRecordMaintenance::refusedNumberNamesTheField()
{
    QFETCH(bool, adding);
    QFETCH(QString, box);
    QFETCH(QString, value);
    QFETCH(QString, advice);
    const auto [said, tip] = enterNumber(adding, box, value);
    QCOMPARE(said, adding ? QStringLiteral("添加型号失败！") : QStringLiteral("数据更新失败!"));
    QCOMPARE(tip, advice);
    QCOMPARE(m_shell->statusLine()->text(), advice);
}

QTEST_MAIN(TestRecordMaintenance)
#include "tst_recordmaintenance.moc"
