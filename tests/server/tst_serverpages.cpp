// The pages against a team's catalogue on a real PostgreSQL server: the same lists as the
// file gives, two people at once, a server that goes away and comes back, a role that may
// only read and order, the outbox, and values that try to leave their statement.

#include "AddRecordWindow.h"
#include "ApplicationCheckWindow.h"
#include "CatalogueCheckReads.h"
#include "CatalogueDb.h"
#include "CatalogueFixture.h"
#include "CataloguePage.h"
#include "CatalogueSchema.h"
#include "CatalogueWatcher.h"
#include "HistoryPage.h"
#include "OrderRecords.h"
#include "PartsList.h"
#include "PartsListCheck.h"
#include "PartsListFile.h"
#include "PictureButton.h"
#include "ProcessState.h"
#include "RecordWindow.h"
#include "ReportListView.h"
#include "RunDirectory.h"
#include "ServerDatabase.h"
#include "ServerPerson.h"
#include "ServerProxy.h"
#include "ShowMessage.h"
#include "TestShell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sqlite3.h>

namespace {

// The conditions the check tests on a server use: 5 V with 100 mA of ripple at 100 kHz, 85 ℃,
// 1 Ω/V in series, derating level II.
CheckConditions fiveVoltConditions()
{
    CheckConditions conditions;
    conditions.workingVolts = 5;
    conditions.rippleMilliamps = 100;
    conditions.rippleKilohertz = 100;
    conditions.ambientCelsius = 85;
    conditions.seriesOhmsPerVolt = 1;
    conditions.level = 1;
    return conditions;
}

} // namespace

class TestServerPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pagesListWhatTheFileLists_data();
    void pagesListWhatTheFileLists();
    void filterListsAsTheFileGivesThem();
    void secondSaveOfTheSameProductFails();
    void editOfAStaleRowShowsTheProductAsItIsNow();
    void deleteOfAProductAnotherDeletedFails();
    void twoAddsAtOnceGetTwoIds();
    void addWhoseAnswerWasLostIsAddedOnce();
    void serverThatGoesAwayAndComesBack();
    void firstActionsAfterARestartWork();
    void statementTimeOutHoldsWhateverTheStringSays();
    void buyerMayOnlyReadAndOrder();
    void outboxWritesEachOrderOnce();
    void hostileValuesStayValues_data();
    void hostileValuesStayValues();
    void applicationCheckReadsTheServer();
    void partsListChoosesAsFromTheFile();
    void checkWindowReadsTheServerOnItsOwnConnection();
    void serverNoticesGoToTheLog();
    void othersChangesReachTheStatusLine_data();
    void othersChangesReachTheStatusLine();
    void ownChangesArePassedOver();
    void productsNoticeWaitsForTheCataloguePage();
    void killedListeningConnectionComesBack();
    void longDeafnessIsToldOnTheStatusLine();
    void idleSessionLimitDoesNotEndTheListening();
    void openHistoryPageFollowsOthersOrders();
    void historyMenuDeletesTheOrderItWasOpenedOn_data();
    void historyMenuDeletesTheOrderItWasOpenedOn();
    void onlyATeamCatalogueListens();

private:
    QTemporaryDir m_dir;
    QString m_passFile;
    QString m_filePath;
    std::unique_ptr<ServerDatabase> m_server;
    std::function<void(QDialog&)> m_drive;
    int m_answer = 1;
};

void TestServerPages::initTestCase()
{
    m_passFile = m_dir.filePath(QStringLiteral("pgpass"));
    QVERIFY(ServerDatabase::movePasswordTo(m_passFile));
    m_filePath = m_dir.filePath(QStringLiteral("vornix.dat"));
    setMessageWindowRunner([this] { processState().messageRequest.result = m_answer; });
    setRecordWindowRunner([this](QDialog& window) {
        if (m_drive)
            m_drive(window);
    });
}

void TestServerPages::init()
{
    m_server = std::make_unique<ServerDatabase>();
    QVERIFY(m_server->isReady());
    QVERIFY(m_server->addProducts(sampleProducts()));
    QFile::remove(m_filePath);
    QVERIFY(createCatalogue(m_filePath, sampleProducts()));
    m_drive = nullptr;
    m_answer = 1;
}

void TestServerPages::cleanup()
{
    m_server.reset();
}

void TestServerPages::pagesListWhatTheFileLists_data()
{
    QTest::addColumn<QString>("klass");
    QTest::addColumn<QString>("capacity");
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<int>("rows");
    QTest::addRow("class and capacity") << "片式"
                                        << "4.7"
                                        << "" << 4;
    QTest::addRow("all three") << "片式"
                               << "4.7"
                               << "16" << 3;
    QTest::addRow("class and voltage") << "固体引线"
                                       << ""
                                       << "25" << 1;
    QTest::addRow("voltage and capacity") << ""
                                          << "4.7"
                                          << "16" << 4;
    QTest::addRow("apostrophes") << "O'Brien"
                                 << "1"
                                 << "" << 1;
    QTest::addRow("nothing") << "片式"
                             << "3.3"
                             << "" << 0;
}

// The same search on both engines lists the same rows in the same order, each cell the same.
void TestServerPages::pagesListWhatTheFileLists()
{
    QFETCH(QString, klass);
    QFETCH(QString, capacity);
    QFETCH(QString, voltage);
    QFETCH(int, rows);
    // Ties in the order (equal model and price) broken the same way.
    QVERIFY(m_server->exec(
        "insert into products (productId, class, model, capacity, voltage, sizes, esr, rank, "
        "price) values (9, '片式', 'CA45', 4.7, 16, 'C', null, '民品级', 1.1)"));
    QVERIFY(runSql(m_filePath, "insert into products values (9, '片式', 'CA45', 4.7, 16, 'C', "
                               "null, '民品级', 1.1)"));
    Person onServer(m_server->connectionString());
    Person onFile(m_filePath, true);
    QVERIFY(onServer.opened);
    QVERIFY(onFile.opened);
    onServer.search(klass, capacity, voltage);
    onFile.search(klass, capacity, voltage);
    const QStringList listed = onServer.listed();
    QCOMPARE(listed, onFile.listed());
    QCOMPARE(listed.size(), rows + (klass != "固体引线" && klass != "O'Brien" && rows ? 1 : 0));
    QCOMPARE(onServer.shell.statusLine()->text(), onFile.shell.statusLine()->text());
    for (const char* box : {"combox1", "combox2", "combox3"}) {
        auto* server = onServer.page->findChild<QComboBox*>(box);
        auto* file = onFile.page->findChild<QComboBox*>(box);
        QCOMPARE(server->count(), file->count());
        for (int i = 0; i < server->count(); ++i)
            QCOMPARE(server->itemText(i), file->itemText(i));
    }
}

// Two people edit the same product: the second save finds it changed, writes nothing, and
// shows the product as the first saved it.
// The filter lists jump through their indexes on the server: the same values in the same order
// as the file's DISTINCT, an empty field (NULL) first, and nothing missed between duplicates.
void TestServerPages::filterListsAsTheFileGivesThem()
{
    const char* extra[] = {
        "insert into products (productId, class, model, capacity, voltage, sizes, esr, rank, "
        "price) values (101, null, 'X', null, 6.3, 'A', 1, '民品级', 1)",
        "insert into products (productId, class, model, capacity, voltage, sizes, esr, rank, "
        "price) values (102, '', 'Y', 0.1, null, 'A', 1, '民品级', 1)",
        "insert into products (productId, class, model, capacity, voltage, sizes, esr, rank, "
        "price) values (103, 'zz', 'Z', 1000, 63, 'A', 1, '民品级', 1)",
    };
    for (const char* sql : extra) {
        QVERIFY(runSql(m_filePath, QString::fromUtf8(sql)));
        QVERIFY(m_server->exec(QString::fromUtf8(sql)));
    }
    Person onFile(m_filePath, true);
    Person onServer(m_server->connectionString());
    for (const char* filter : {"combox1", "combox2", "combox3"}) {
        auto items = [filter](const Person& person) {
            QStringList texts;
            const auto* box = person.page->findChild<QComboBox*>(QString::fromUtf8(filter));
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
            return texts;
        };
        QVERIFY2(items(onFile).size() > 3, filter);
        QCOMPARE(items(onServer), items(onFile));
    }
}

void TestServerPages::secondSaveOfTheSameProductFails()
{
    Person first(m_server->connectionString());
    Person second(m_server->connectionString());
    second.search("片式", "4.7");
    second.select("3");
    m_drive = [&](QDialog& window) {
        // The first person saves while the second has the window open.
        QVERIFY(first.db.ExecuteStatement("update products set price = $1 where productId = 3",
                                          {DbParam::real(7.25)}));
        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("9.9"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新失败!"));
        QCOMPARE(child<QLineEdit>(window, "editbox8")->text(), QStringLiteral("7.25"));
        QCOMPARE(m_server->value("select price from products where productId = 3"), "7.25");

        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("9.9"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新成功!"));
        window.close();
    };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not saved: someone changed it"));
    second.menuItem(QStringLiteral("修改数据"))->trigger();
    QCOMPARE(m_server->value("select price from products where productId = 3"), "9.9");
}

// The second person's list is older than the first one's save: the window shows the price as
// it is now, and a change of the ESR alone leaves that price as it is.
void TestServerPages::editOfAStaleRowShowsTheProductAsItIsNow()
{
    Person first(m_server->connectionString());
    Person second(m_server->connectionString());
    second.search("片式", "4.7");
    second.select("3");
    QVERIFY(first.db.ExecuteStatement("update products set price = $1 where productId = 3",
                                      {DbParam::real(15)}));
    m_drive = [&](QDialog& window) {
        QCOMPARE(child<QLineEdit>(window, "editbox8")->text(), QStringLiteral("15"));
        child<QLineEdit>(window, "editbox6")->setText(QStringLiteral("0.9"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新成功!"));
        window.close();
    };
    second.menuItem(QStringLiteral("修改数据"))->trigger();
    QCOMPARE(m_server->value("select price || ' ' || esr from products where productId = 3"),
             "15 0.9");
}

void TestServerPages::deleteOfAProductAnotherDeletedFails()
{
    Person first(m_server->connectionString());
    Person second(m_server->connectionString());
    second.search("片式", "4.7");
    second.select("3");
    QVERIFY(first.db.ExecuteStatement(CatalogueQueries::kDeleteProduct, {DbParam::integer(3)},
                                      CatalogueDb::Changes::AtLeastOneRow));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed: it changed no row$"));
    second.menuItem(QStringLiteral("删除数据"))->trigger();
    QCOMPARE(second.shell.statusLine()->text(), QStringLiteral(" 删除数据失败"));
    QCOMPARE(m_server->value("select count(*) from products"), "7");
}

// One person's add is not committed yet when the other's is made: each gets an id of its own.
void TestServerPages::twoAddsAtOnceGetTwoIds()
{
    Person first(m_server->connectionString());
    Person second(m_server->connectionString());
    QVERIFY(first.db.BeginChange());
    QVERIFY(first.db.ExecuteStatement(
        CatalogueQueries::kAddProduct,
        {DbParam::text("片式"), DbParam::text("CA45"), DbParam::real(22), DbParam::real(10),
         DbParam::text("B"), DbParam::real(1.5), DbParam::text("工业级"), DbParam::real(2)}));
    m_drive = [](QDialog& window) {
        fillNewProduct(window, QStringLiteral("CAK45"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("添加型号成功！"));
        window.close();
    };
    second.page->OpenAddRecord();
    QVERIFY(first.db.CommitChange());
    QCOMPARE(m_server->value("select string_agg(productId::text || ':' || model, ',' order by "
                             "productId) from products where productId > 8"),
             "9:CA45,10:CAK45");
}

// The server adds the product but its answer is lost with the connection: the add runs again
// on a new connection under its key, and the product is there once.
void TestServerPages::addWhoseAnswerWasLostIsAddedOnce()
{
    ServerProxy proxy("127.0.0.1", qEnvironmentVariableIntValue("PGPORT"));
    Person person(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=%2").arg(proxy.port()).arg(m_server->name()));
    QVERIFY(person.opened);
    QVERIFY(person.db.serverKeepsAddKeys());
    m_drive = [&](QDialog& window) {
        fillNewProduct(window, QStringLiteral("CAK45"));
        proxy.loseNextAnswer();
        child<PictureButton>(window, "picbtnn")->click();
        // A user who saw it fail would try again.
        if (child<QLabel>(window, "lab10")->text() != QStringLiteral("添加型号成功！"))
            child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("添加型号成功！"));
        window.close();
    };
    person.page->OpenAddRecord();
    QCOMPARE(m_server->value("select count(*) from products where capacity = 33"), "1");
    QCOMPARE(m_server->value("select count(*) from productAdds"), "1");
}

// The server goes away while the program runs: each action fails with its own text, never as
// an empty result; once the server is back, the next action connects again and works.
void TestServerPages::serverThatGoesAwayAndComesBack()
{
    ServerProxy proxy("127.0.0.1", qEnvironmentVariableIntValue("PGPORT"));
    QVERIFY(proxy.port() > 0);
    Person person(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=%2").arg(proxy.port()).arg(m_server->name()));
    QVERIFY(person.opened);
    person.search("片式", "4.7");
    QCOMPARE(person.listed().size(), 4);

    const QString unreachable =
        QStringLiteral(" 无法连接团队服务器，本次搜索未能完成，请稍候再试。");
    proxy.cut();
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^\"select \\* from products\" failed: "));
    person.search("片式", "10");
    QCOMPARE(person.shell.statusLine()->text(), unreachable);
    QVERIFY(person.listed().isEmpty());

    // Refused at once, as by a server that is down: the next try makes a new connection.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed: "));
    person.search("片式", "4.7");
    QCOMPARE(person.listed().size(), 0);
    QCOMPARE(person.shell.statusLine()->text(), unreachable);

    proxy.reopen();
    person.search("片式", "4.7");
    QCOMPARE(person.listed().size(), 4);
    QCOMPARE(person.shell.statusLine()->text(), QStringLiteral(" 当前共搜索到 4 个型号。"));
}

// The server restarts between two actions: the connection each person held is gone, yet the
// first search, order and save after it work as if nothing had happened.
void TestServerPages::firstActionsAfterARestartWork()
{
    ServerProxy proxy("127.0.0.1", qEnvironmentVariableIntValue("PGPORT"));
    Person person(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=%2").arg(proxy.port()).arg(m_server->name()));
    QVERIFY(person.opened);

    proxy.dropConnections();
    person.search("片式", "4.7");
    QCOMPARE(person.listed().size(), 4);
    QCOMPARE(person.shell.statusLine()->text(), QStringLiteral(" 当前共搜索到 4 个型号。"));

    proxy.dropConnections();
    const OrderRecord order =
        OrderRecord::accepted("2026-12-17", "李工", "CAK45 16V/10UF", "", "甲公司");
    QVERIFY(recordOrder(person.db, order));
    QCOMPARE(m_server->value("select count(*) from manage"), "1");

    proxy.dropConnections();
    person.select("3");
    m_drive = [&](QDialog& window) {
        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("9.9"));
        proxy.dropConnections();
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新成功!"));
        window.close();
    };
    person.menuItem(QStringLiteral("修改数据"))->trigger();
    QCOMPARE(m_server->value("select price from products where productId = 3"), "9.9");
}

// The user's options= replaces the program's own start-up options; the time-out holds anyway,
// also on a connection made again after it was lost.
void TestServerPages::statementTimeOutHoldsWhateverTheStringSays()
{
    ServerProxy proxy("127.0.0.1", qEnvironmentVariableIntValue("PGPORT"));
    Person person(QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 options='-csearch_path=public'")
                      .arg(proxy.port())
                      .arg(m_server->name()));
    QVERIFY(person.opened);
    for (int connection = 0; connection < 2; ++connection) {
        QVERIFY(person.db.OpenQuery("show statement_timeout"));
        QString timeout;
        QVERIFY(person.db.ReadText(0, timeout));
        QCOMPARE(timeout, QStringLiteral("5s"));
        person.db.CloseQuery();
        proxy.dropConnections();
    }
}

// A buyer reads the catalogue and records orders; the catalogue's changes fail with their
// texts, and nothing changes.
void TestServerPages::buyerMayOnlyReadAndOrder()
{
    ServerRole buyer(*m_server, QStringLiteral("buyer"),
                     {QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1"),
                      QStringLiteral("GRANT INSERT ON manage TO %1"),
                      QStringLiteral("GRANT USAGE ON SEQUENCE manage_id_seq TO %1")},
                     m_passFile);
    Person person(buyer.connectionString());
    QVERIFY(person.opened);
    person.search("片式", "4.7");
    QCOMPARE(person.listed().size(), 4);

    person.select("3");
    m_drive = [](QDialog& window) {
        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("9.9"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("数据更新失败!"));
        window.close();
    };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("permission denied"));
    person.menuItem(QStringLiteral("修改数据"))->trigger();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("permission denied"));
    person.menuItem(QStringLiteral("删除数据"))->trigger();
    QCOMPARE(person.shell.statusLine()->text(),
             QStringLiteral(" 当前账户没有此项权限，删除数据失败，请联系管理员。"));

    m_drive = [](QDialog& window) {
        child<QComboBox>(window, "combox1")->setEditText(QStringLiteral("片式"));
        child<QComboBox>(window, "combox2")->setEditText(QStringLiteral("CA45"));
        child<QLineEdit>(window, "editbox3")->setText(QStringLiteral("1"));
        child<QLineEdit>(window, "editbox4")->setText(QStringLiteral("6.3"));
        child<QLineEdit>(window, "editbox5")->setText(QStringLiteral("A"));
        child<QLineEdit>(window, "editbox6")->setText(QStringLiteral("5"));
        child<QComboBox>(window, "combox3")->setEditText(QStringLiteral("工业级"));
        child<PictureButton>(window, "picbtnn")->click();
        QCOMPARE(child<QLabel>(window, "lab10")->text(), QStringLiteral("添加型号失败！"));
        window.close();
    };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("permission denied"));
    person.page->OpenAddRecord();

    QVERIFY(recordOrder(person.db,
                        OrderRecord::accepted("2026-12-16", "王工", "CA45", "", "某研究所")));
    QCOMPARE(m_server->value("select count(*) from products"), "8");
    QCOMPARE(m_server->value("select price from products where productId = 3"), "1.1");
    QCOMPARE(m_server->value("select name || '/' || unit from manage"), "王工/某研究所");
}

// An accepted order whose row cannot reach the server waits in the outbox, is written once
// the server is back, and never twice: not by a second delivery, nor by a write whose answer
// was lost.
void TestServerPages::outboxWritesEachOrderOnce()
{
    ServerProxy proxy("127.0.0.1", qEnvironmentVariableIntValue("PGPORT"));
    Person person(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=%2").arg(proxy.port()).arg(m_server->name()));
    QVERIFY(person.opened);
    OrderOutbox outbox(m_dir.filePath(QStringLiteral("outbox.json")));
    const OrderRecord order =
        OrderRecord::accepted("2026-12-16", "李工", "CAK45 16V/10UF", "急\n件", "甲公司");

    proxy.cut();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"insert into manage"));
    QVERIFY(!recordOrder(person.db, order));
    QVERIFY(outbox.keep(order));
    QVERIFY(outbox.keep(order)); // kept once
    QCOMPARE(outbox.pending(), QVector<OrderRecord>{order});
    QCOMPARE(QFile(m_dir.filePath(QStringLiteral("outbox.json"))).permissions() & 0x0077, 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"insert into manage"));
    QCOMPARE(outbox.deliver(person.db), 0);
    QCOMPARE(m_server->value("select count(*) from manage"), "0");

    proxy.reopen();
    QCOMPARE(outbox.deliver(person.db), 1);
    QVERIFY(outbox.pending().isEmpty());
    QCOMPARE(outbox.deliver(person.db), 0);
    // The row was written, but the program never heard so and writes it again.
    QVERIFY(recordOrder(person.db, order));
    QCOMPARE(m_server->value("select count(*) || ':' || min(Remarks) || ':' || min(orderKey) "
                             "from manage"),
             QStringLiteral("1:急\n件:") + order.key);
}

void TestServerPages::hostileValuesStayValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addRow("quote and a second statement") << "'; delete from products; --";
    QTest::addRow("always true") << "x' or '1'='1";
    QTest::addRow("backslash") << "\\";
    QTest::addRow("placeholder") << "$1";
    QTest::addRow("wildcards") << "%_";
}

// Typed values reach the server as values: a class that tries to end its statement finds
// nothing and changes nothing, and the history's searches give what the file gives.
void TestServerPages::hostileValuesStayValues()
{
    QFETCH(QString, value);
    const QStringList orders = {"CA45", "x%_y", "a\\b", "O'Brien"};
    for (const QString& model : orders) {
        QVERIFY(m_server->exec(
            QStringLiteral("insert into manage (Ddate, name, Model, Remarks, unit) values "
                           "('d', 'n', $q$%1$q$, 'r', 'u')")
                .arg(model)));
        QVERIFY(runSql(m_filePath,
                       QStringLiteral("insert into manage (Ddate, name, Model, Remarks, unit) "
                                      "values ('d', 'n', '%1', 'r', 'u')")
                           .arg(QString(model).replace("'", "''"))));
    }
    Person onServer(m_server->connectionString());
    Person onFile(m_filePath, true);
    onServer.search(value, "4.7");
    QVERIFY(onServer.listed().isEmpty());
    QCOMPARE(m_server->value("select count(*) from products"), "8");

    for (CatalogueDb* db : {&onServer.db, &onFile.db})
        QVERIFY(db->OpenQuery(CatalogueQueries::kHistoryByModel, {DbParam::text(value)}));
    QCOMPARE(onServer.db.RecordCount(), onFile.db.RecordCount());
    for (int i = 0; i < onFile.db.RecordCount(); ++i) {
        QString onServerModel, onFileModel;
        QVERIFY(onServer.db.ReadText("Model", onServerModel));
        QVERIFY(onFile.db.ReadText("Model", onFileModel));
        QCOMPARE(onServerModel, onFileModel);
        onServer.db.MoveNext();
        onFile.db.MoveNext();
    }
    QCOMPARE(m_server->value("select count(*) from manage"), "4");
}

// The check's reads through the layer give from the server what the file's own reads give.
void TestServerPages::applicationCheckReadsTheServer()
{
    const char* rating = "insert into ratings values ('CA45', 'A', 125, 0.01, 75, 0.9, 0.4)";
    const char* factor = "insert into esrFrequency values (100, 1)";
    const char* style = "insert into classStyles values ('片式', 'CWR')";
    for (const char* sql : {rating, factor, style})
        QVERIFY(m_server->exec(sql));
    QVERIFY(runSql(m_filePath, kCheckDataTables));
    for (const char* sql : {rating, factor, style})
        QVERIFY(runSql(m_filePath, sql));
    Person onServer(m_server->connectionString());
    SqliteConnection file;
    QVERIFY(file.open(m_filePath, SQLITE_OPEN_READONLY));

    CheckData serverRules, fileRules;
    std::vector<CheckProduct> serverProducts, fileProducts;
    QString error;
    QVERIFY(loadCheckData(onServer.db, &serverRules, &error));
    QVERIFY(readCheckProducts(onServer.db, &serverProducts, &error));
    QVERIFY(loadCheckData(file, &fileRules, &error));
    QVERIFY(readCheckProducts(file, QString(), std::nullopt, &fileProducts, &error));
    QCOMPARE(serverProducts.size(), size_t(8));
    QCOMPARE(serverRules.ratings.size(), 1);
    QCOMPARE(serverRules.esrFactors.size(), size_t(1));
    const CheckConditions conditions = fiveVoltConditions();
    for (std::size_t i = 0; i < fileProducts.size(); ++i) {
        const QStringList fromServer =
            checkRecord(checkProduct(conditions, serverProducts[i], serverRules));
        QCOMPARE(fromServer, checkRecord(checkProduct(conditions, fileProducts[i], fileRules)));
    }
    const QStringList passing =
        checkRecord(checkProduct(conditions, serverProducts[2], serverRules));
    QCOMPARE(passing.at(11), "pass");
    QCOMPARE(passing.at(16), "CWR");

    // A server loaded before classes had styles: the check reads, and says what is missing.
    QVERIFY(m_server->exec("drop table classStyles"));
    Person onOlderServer(m_server->connectionString());
    QVERIFY2(loadCheckData(onOlderServer.db, &serverRules, &error), qPrintable(error));
    QCOMPARE(serverRules.ratings.size(), 1);
    const CheckResult unstyled = checkProduct(conditions, serverProducts[2], serverRules);
    QCOMPARE(unstyled.verdict, CheckVerdict::NotCheckable);
    QCOMPARE(unstyled.notCheckableReason, "缺少失效率类型数据");
}

// A parts list checked against the team's catalogue chooses what the file's same rows give:
// its statements' server texts read the same candidates and models.
void TestServerPages::partsListChoosesAsFromTheFile()
{
    QStringList rules{"insert into esrFrequency values (100, 1)",
                      "insert into classStyles values ('片式', 'CWR'), ('固体引线', 'CSR')"};
    for (const char* model : {"CAK45", "CA45"}) {
        for (const char* caseCode : {"A", "B", "C"})
            rules << QString("insert into ratings values ('%1', '%2', 125, 0.01, 85, 0.9, 0.4)")
                         .arg(model, caseCode);
    }
    QVERIFY(runSql(m_filePath, kCheckDataTables));
    for (const QString& sql : rules) {
        QVERIFY(m_server->exec(sql));
        QVERIFY(runSql(m_filePath, sql));
    }
    PartsList list;
    QString message;
    QVERIFY2(readPartsListRows(readCsvCells("Reference,Value,Footprint,Qty\n"
                                            "C1,10uF,C,1\n"
                                            "\"C2,C3\",4.7uF/10V,,2\n"
                                            "C4,22uF,,1\n"
                                            "C5,CA45-A-16V-475-K,,1\n"),
                               &list, &message),
             qPrintable(message));
    ChoiceOptions options;
    options.conditions.workingVolts = 3;
    options.conditions.rippleMilliamps = 20;
    options.conditions.ambientCelsius = 40;
    options.conditions.seriesOhmsPerVolt = 1;

    Person onServer(m_server->connectionString());
    Person onFile(m_filePath, true);
    std::vector<PositionChoice> fromServer, fromFile;
    QString error;
    QVERIFY2(checkPartsList(onServer.db, list, options, &fromServer, &error), qPrintable(error));
    QVERIFY2(checkPartsList(onFile.db, list, options, &fromFile, &error), qPrintable(error));
    QCOMPARE(fromServer.size(), size_t(4));
    QCOMPARE(fromServer.size(), fromFile.size());
    for (std::size_t i = 0; i < fromFile.size(); ++i) {
        QCOMPARE(positionRecord(fromServer[i]), positionRecord(fromFile[i]));
        QCOMPARE(fromServer[i].passing.size(), fromFile[i].passing.size());
    }
    // 10 µF in case C is CAK45's one part; 4.7 µF has three chips of 16 V and one of 10 V that
    // pass; 22 µF is in no catalogue row.
    QVERIFY(fromServer[0].choice());
    QCOMPARE(fromServer[0].choice()->result.product.model, "CAK45");
    QCOMPARE(fromServer[1].passing.size(), size_t(4));
    QVERIFY(!fromServer[2].choice());
    // The ordering code names product 3 through the server's list of models, as the file's.
    QVERIFY(fromServer[3].isListed());
    QCOMPARE(fromServer[3].listed->result.product.productId, 3);
}

// The application check window's run reads the team's catalogue on a connection of its own,
// on a worker thread, and gives what the layer's reads give; the page's connection serves on.
void TestServerPages::checkWindowReadsTheServerOnItsOwnConnection()
{
    for (const char* sql : {"insert into ratings values ('CA45', 'A', 125, 0.01, 75, 0.9, 0.4)",
                            "insert into esrFrequency values (100, 1)",
                            "insert into classStyles values ('片式', 'CWR')"})
        QVERIFY(m_server->exec(sql));
    const QString runDirectory = ::runDirectory();
    setRunDirectory(m_dir.path()); // where the window keeps the values typed
    const auto back = qScopeGuard([&runDirectory] { setRunDirectory(runDirectory); });
    Person onServer(m_server->connectionString());
    CheckData rules;
    std::vector<CheckProduct> products;
    QString error;
    QVERIFY(loadCheckData(onServer.db, &rules, &error));
    QVERIFY(readCheckProducts(onServer.db, &products, &error));
    QCOMPARE(products.size(), size_t(8));

    ApplicationCheckWindow window(onServer.db, {});
    window.findChild<QLineEdit*>("voltageEdit")->setText("5");
    window.findChild<QLineEdit*>("rippleEdit")->setText("100");
    window.findChild<QLineEdit*>("frequencyEdit")->setText("100");
    window.findChild<QLineEdit*>("temperatureEdit")->setText("85");
    window.findChild<QLineEdit*>("seriesResistanceEdit")->setText("1");
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    window.findChild<QAbstractButton*>("checkButton")->click();
    QVERIFY(window.isChecking());
    // The page's own connection is free meanwhile.
    QVERIFY(onServer.db.OpenQuery(QStringLiteral("SELECT count(*) AS n FROM products")));
    onServer.db.CloseQuery();
    // Bounded only against a hang: eight rows take well under a second.
    QVERIFY(QTest::qWaitFor([&window] { return !window.isChecking(); }, 60000));

    const CheckConditions conditions = fiveVoltConditions();
    std::vector<CheckResult> expected;
    for (const CheckProduct& p : products)
        expected.push_back(checkProduct(conditions, p, rules));
    sortResults(expected);
    QCOMPARE(window.results().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(checkRecord(window.results()[i]), checkRecord(expected[i]));
    QCOMPARE(window.findChild<ReportListView*>("resultList")->rowCount(), 8);
}

// A warning of the server's (here: a rollback with nothing to roll back) is logged, not
// written to standard error.
void TestServerPages::serverNoticesGoToTheLog()
{
    Person person(m_server->connectionString());
    QVERIFY(person.opened);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^server: WARNING: .*no transaction in progress$"));
    person.db.RollbackChange();
}

namespace {

const QString kChangedByOthers = QStringLiteral("目录已由他人更新，点击搜索查看最新数据。");
const QString kMayHaveMissed =
    QStringLiteral("与服务器的更新通知曾中断，他人的修改可能未显示，点击搜索查看最新数据。");

bool recordOrder(CatalogueDb& db, const QString& model, const QString& key)
{
    return db.ExecuteStatement(CatalogueQueries::kRecordOrder,
                               {DbParam::text(QStringLiteral("2024-05-01")),
                                DbParam::text(QStringLiteral("张工")), DbParam::text(model),
                                DbParam::text(QString()), DbParam::text(QStringLiteral("某研究所")),
                                DbParam::text(key)});
}

} // namespace

void TestServerPages::othersChangesReachTheStatusLine_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<CatalogueWatcher::Change>("change");
    QTest::addColumn<bool>("saidOnCataloguePage"); // orders are the history page's to say
    QTest::addRow("product added")
        << "insert into products (class, model, capacity, voltage, sizes, esr, rank, price) "
           "values ('片式', 'CA45', 22, 10, 'B', 1.5, '工业级', 2)"
        << CatalogueWatcher::Change::Products << true;
    QTest::addRow("product changed") << "update products set price = 3 where productId = 3"
                                     << CatalogueWatcher::Change::Products << true;
    QTest::addRow("product deleted")
        << "delete from products where productId = 3" << CatalogueWatcher::Change::Products << true;
    QTest::addRow("order recorded")
        << "insert into manage (Ddate, name, Model, Remarks, unit, orderKey) values "
           "('2024-05-01', '张工', 'CA45', '', '某研究所', 'k1')"
        << CatalogueWatcher::Change::Orders << false;
    QTest::addRow("order deleted")
        << "insert into manage (ID, Ddate, name, Model, unit) values (7, 'd', 'n', 'm', 'u'); "
           "delete from manage where ID = 7"
        << CatalogueWatcher::Change::Orders << false;
}

// One copy changes the catalogue through its own connection; the other hears of it, the kind
// of change told apart, and its catalogue page says so when products changed.
void TestServerPages::othersChangesReachTheStatusLine()
{
    QFETCH(QString, sql);
    QFETCH(CatalogueWatcher::Change, change);
    QFETCH(bool, saidOnCataloguePage);
    Person changer(m_server->connectionString());
    Person other(m_server->connectionString());
    QVERIFY(other.listen());
    QSignalSpy heard(other.watcher, &CatalogueWatcher::changedByOthers);
    other.search("片式", "4.7");
    const QString before = other.shell.statusLine()->text();
    QVERIFY(before != kChangedByOthers);
    QVERIFY(changer.db.BeginChange());
    for (const QString& statement : sql.split(QStringLiteral("; ")))
        QVERIFY(changer.db.ExecuteStatement(statement));
    QVERIFY(changer.db.CommitChange());
    QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), Person::kHearing);
    QCOMPARE(other.shell.statusLine()->text(), saidOnCataloguePage ? kChangedByOthers : before);
    QTest::qWait(100);
    QCOMPARE(heard.size(), 1); // one statement or two, one word per kind and transaction
    QCOMPARE(heard.first().first().value<CatalogueWatcher::Change>(), change);
}

// A copy's own change (and its outbox's) is in its lists already: it hears only the other's,
// which the server sends after its own.
void TestServerPages::ownChangesArePassedOver()
{
    Person self(m_server->connectionString());
    Person other(m_server->connectionString());
    QVERIFY(self.listen());
    QSignalSpy heard(self.watcher, &CatalogueWatcher::changedByOthers);
    const QString before = self.shell.statusLine()->text();
    QVERIFY(self.db.ExecuteStatement(CatalogueQueries::kDeleteProduct, {DbParam::integer(3)}));
    CatalogueDb outbox; // the outbox writes on a connection of its own, with the same tag
    outbox.setCopyTag(self.db.copyTag());
    QVERIFY(outbox.OpenServer(m_server->connectionString()));
    QVERIFY(recordOrder(outbox, QStringLiteral("CA45"), QStringLiteral("own")));
    QVERIFY(recordOrder(other.db, QStringLiteral("CAK45"), QStringLiteral("other's")));
    QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), Person::kHearing);
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard.first().first().value<CatalogueWatcher::Change>(),
             CatalogueWatcher::Change::Orders);
    QCOMPARE(self.shell.statusLine()->text(), before);
}

// A change to the products heard while another page is shown does not overwrite that page's
// status line; the catalogue page says it once it is shown again, and only once.
void TestServerPages::productsNoticeWaitsForTheCataloguePage()
{
    Person changer(m_server->connectionString());
    Person other(m_server->connectionString());
    QVERIFY(other.listen());
    QSignalSpy heard(other.watcher, &CatalogueWatcher::changedByOthers);
    other.shell.current = Page::History;
    other.shell.statusLine()->setText(QStringLiteral(" 删除数据成功"));
    QVERIFY(changer.db.ExecuteStatement("update products set price = 5 where productId = 3"));
    QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), Person::kHearing);
    QCOMPARE(other.shell.statusLine()->text(), QStringLiteral(" 删除数据成功"));
    other.shell.current = Page::Catalogue;
    other.shell.statusLine()->setText(QStringLiteral("产品目录"));
    other.page->showHeldNotice();
    QCOMPARE(other.shell.statusLine()->text(), kChangedByOthers);
    other.shell.statusLine()->setText(QStringLiteral("产品目录"));
    other.page->showHeldNotice();
    QCOMPARE(other.shell.statusLine()->text(), QStringLiteral("产品目录"));
}

// The server ends the listening session: the copy connects again at once, says so in the log,
// reads again what is cheap to read (mayHaveMissedChanges) without a word on the status line
// for a moment's gap, and hears the next change.
void TestServerPages::killedListeningConnectionComesBack()
{
    Person changer(m_server->connectionString());
    Person other(m_server->connectionString());
    QVERIFY(other.listen());
    const QString before = other.shell.statusLine()->text();
    QSignalSpy missed(other.watcher, &CatalogueWatcher::mayHaveMissedChanges);
    const int killed = other.watcher->backendPid();
    QVERIFY(killed > 0);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^lost the connection that hears of the team's "
                                            "changes: .+; trying again in 1000 ms"));
    QCOMPARE(m_server->value(QStringLiteral("select pg_terminate_backend(%1)").arg(killed)), "t");
    QTRY_VERIFY_WITH_TIMEOUT(!other.watcher->isListening(), Person::kHearing);
    QTRY_VERIFY_WITH_TIMEOUT(other.watcher->isListening(), Person::kHearing);
    QVERIFY(other.watcher->backendPid() != killed);
    QCOMPARE(missed.size(), 1);
    QCOMPARE(missed.first().first().toBool(), false);
    QCOMPARE(other.shell.statusLine()->text(), before);
    QVERIFY(changer.db.ExecuteStatement("update products set price = 8 where productId = 3"));
    QTRY_COMPARE_WITH_TIMEOUT(other.shell.statusLine()->text(), kChangedByOthers, Person::kHearing);
}

// The listening connection cannot be made again for a while (the way to the server is cut):
// what others changed meanwhile went unheard, and the status line says so once it is back.
void TestServerPages::longDeafnessIsToldOnTheStatusLine()
{
    ServerProxy proxy("127.0.0.1", qEnvironmentVariableIntValue("PGPORT"));
    QVERIFY(proxy.port() > 0);
    Person other(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=%2").arg(proxy.port()).arg(m_server->name()));
    QVERIFY(other.listen());
    QSignalSpy missed(other.watcher, &CatalogueWatcher::mayHaveMissedChanges);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^lost the connection that hears"));
    proxy.cut();
    QTRY_VERIFY_WITH_TIMEOUT(!other.watcher->isListening(), Person::kHearing);
    // Refused at the first try again; the next comes two seconds after it.
    QTest::qWait(CatalogueWatcher::NoticeableGapMilliseconds + 200);
    QVERIFY(!other.watcher->isListening());
    proxy.reopen();
    QTRY_VERIFY_WITH_TIMEOUT(other.watcher->isListening(), Person::kHearing);
    QCOMPARE(missed.size(), 1);
    QCOMPARE(missed.first().first().toBool(), true);
    QCOMPARE(other.shell.statusLine()->text(), kMayHaveMissed);
}

// A server that ends sessions idle for a second: the listening one speaks before it is ended,
// so it stays the same session and nobody is told of a gap that never was.
void TestServerPages::idleSessionLimitDoesNotEndTheListening()
{
    CatalogueWatcher watcher(m_server->connectionString() +
                                 QStringLiteral(" options='-c idle_session_timeout=1000'"),
                             QByteArrayLiteral("watcher"));
    QTRY_VERIFY_WITH_TIMEOUT(watcher.isListening(), Person::kHearing);
    const int listening = watcher.backendPid();
    QSignalSpy changes(&watcher, &CatalogueWatcher::listeningChanged);
    QTest::qWait(3500); // three and a half of the server's periods
    QVERIFY(changes.isEmpty());
    QCOMPARE(watcher.backendPid(), listening);
    QCOMPARE(
        m_server->value(
            QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(listening)),
        "1");
}

// An order another copy records appears in the history list that is open, without a search.
void TestServerPages::openHistoryPageFollowsOthersOrders()
{
    Person changer(m_server->connectionString());
    Person other(m_server->connectionString());
    QVERIFY(other.listen());
    HistoryPage history(other.shell);
    history.show();
    history.followTeamChanges(other.watcher);
    history.ShowOrderHistory();
    const auto* list = history.findChild<ReportListView*>("ListView2");
    QCOMPARE(list->rowCount(), 0);
    QVERIFY(recordOrder(changer.db, QStringLiteral("CAK45"), QStringLiteral("k")));
    QTRY_COMPARE_WITH_TIMEOUT(list->rowCount(), 1, Person::kHearing);
    QCOMPARE(list->cellText(0, 3), QStringLiteral("CAK45"));
    QCOMPARE(other.shell.statusLine()->text(),
             QStringLiteral("订单记录已由他人更新，列表已重新读取。"));
}

void TestServerPages::historyMenuDeletesTheOrderItWasOpenedOn_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("listedAfter");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("kept");
    QTest::addRow("a colleague's new order")
        << "insert into manage (Ddate, name, Model, Remarks, unit, orderKey) values "
           "('2024-05-02', '李工', 'CAK45', '', '乙公司', 'new')"
        << QStringList{"771"} << " 删除数据成功"
        << "2,3,772";
    QTest::addRow("the order deleted by a colleague")
        << "delete from manage where ID = 771" << QStringList{} << " 删除数据失败"
        << "2,3";
}

// The history is searched down to one order and the menu opened on it; a colleague's change
// makes the page read its list again before 删除 is chosen. The list keeps its search, and the
// deletion is of that order, or fails; nobody else's order goes.
void TestServerPages::historyMenuDeletesTheOrderItWasOpenedOn()
{
    QFETCH(QString, change);
    QFETCH(QStringList, listedAfter);
    QFETCH(QString, status);
    QFETCH(QString, kept);
    QVERIFY(m_server->exec("insert into manage (ID, Ddate, name, Model, unit) values "
                           "(2, '2024-05-01', '张工', 'CA45', '甲公司'), "
                           "(3, '2024-05-01', '张工', 'CA42', '甲公司'), "
                           "(771, '2024-05-01', '王工', 'X', '丙公司')"));
    QVERIFY(m_server->exec("select setval(pg_get_serial_sequence('manage', 'id'), 771)"));
    Person changer(m_server->connectionString());
    Person other(m_server->connectionString());
    QVERIFY(other.listen());
    HistoryPage history(other.shell);
    history.show();
    history.followTeamChanges(other.watcher);
    // Connected after the page: what it records, the page has heard.
    QSignalSpy heard(other.watcher, &CatalogueWatcher::changedByOthers);
    history.ShowOrderHistory();
    history.findChild<QComboBox*>("combox5")->setCurrentIndex(0);
    history.findChild<QLineEdit*>("EditBox18")->setText(QStringLiteral("X"));
    history.SearchOrderHistory();
    auto* list = history.findChild<ReportListView*>("ListView2");
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->cellText(0, 0), QStringLiteral("771"));
    list->setCurrentRow(0);
    auto* menu = history.findChild<QMenu*>("view");
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(110, 210));
    QCoreApplication::sendEvent(list->viewport(), &click);
    QTRY_VERIFY(menu->isVisible());

    QVERIFY(changer.db.ExecuteStatement(change));
    QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), Person::kHearing);
    QStringList listed;
    for (int row = 0; row < list->rowCount(); ++row)
        listed << list->cellText(row, 0);
    QCOMPARE(listed, listedAfter);

    menu->hide();
    QAction* remove = menu->actions().at(0);
    QCOMPARE(remove->text(), QStringLiteral("删除"));
    if (status.contains(QStringLiteral("失败")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"delete from manage"));
    remove->trigger();
    QCOMPARE(other.shell.statusLine()->text(), status);
    QCOMPARE(m_server->value("select string_agg(ID::text, ',' order by ID) from manage"), kept);
}

// The file has no one else to hear from; a team's server gets one listening session per copy.
void TestServerPages::onlyATeamCatalogueListens()
{
    Person onFile(m_filePath, true);
    QVERIFY(onFile.opened);
    QVERIFY(!onFile.listen());
    QVERIFY(!onFile.page->findChild<CatalogueWatcher*>());
    const QString listeners =
        QStringLiteral("select count(*) from pg_stat_activity where datname = '%1' and "
                       "application_name = 'corvatin-listen'")
            .arg(m_server->name());
    QCOMPARE(m_server->value(listeners), "0");
    Person onServer(m_server->connectionString());
    QVERIFY(onServer.listen());
    QCOMPARE(m_server->value(listeners), "1");
}

QTEST_MAIN(TestServerPages)
#include "tst_serverpages.moc"
