// A team's server that fails or falls silent, against a real PostgreSQL server: every failed
// statement says so and why, the window never waits long on a server that does not answer,
// an order row the server refuses for good is set aside rather than blocking the others, and
// a failed start names its reason.

#include "CatalogueDb.h"
#include "CatalogueFixture.h"
#include "CataloguePage.h"
#include "CatalogueWatcher.h"
#include "HistoryPage.h"
#include "MainWindow.h"
#include "OrderFormFill.h"
#include "OrderPage.h"
#include "OrderRecords.h"
#include "OrderServer.h"
#include "PictureButton.h"
#include "ProcessState.h"
#include "RecordWindow.h"
#include "ReportListView.h"
#include "RunDirectory.h"
#include "ServerDatabase.h"
#include "ServerPerson.h"
#include "ServerProxy.h"
#include "Settings.h"
#include "ShowMessage.h"
#include "TestShell.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port on the loopback whose kernel takes connections that nobody ever answers.
class SilentListener
{
public:
    SilentListener()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_socket, 16) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { close(m_socket); }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// A generous bound on how long a change takes to reach another copy on a loaded machine.
const int kHearing = 10000;

const QString kStartMessage =
    QStringLiteral("无法连接团队的产品目录服务器，请检查网络或联系管理员！");
const QString kStartStatus = QStringLiteral(" 无法连接团队服务器，产品目录暂不可用。");

} // namespace

class TestServerFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void failedSearchSaysWhy_data();
    void failedSearchSaysWhy();
    void historySearchWithTheServerDown();
    void silentServerIsGivenUpInTime();
    void stopFlagEndsTheWait();
    void connectingToSilentHostsIsBoundAsAWhole();
    void failedStartNamesItsReason_data();
    void failedStartNamesItsReason();
    void refusedSaveSaysWhy_data();
    void refusedSaveSaysWhy();
    void refusedChangeSaysWhy_data();
    void refusedChangeSaysWhy();
    void unreadableFilterListsSayWhy();
    void lastingRefusalOfAnOrderRowBlocksNoOther_data();
    void lastingRefusalOfAnOrderRowBlocksNoOther();
    void outboxGoesOutWhenTheServerIsHeardAgain();
    void orderTheHistoryRefusesSaysWhy();

private:
    QString withPassword(const QString& role, const QString& password);

    QTemporaryDir m_dir;
    QString m_passFile;
    std::unique_ptr<ServerDatabase> m_server;
    std::function<void(QDialog&)> m_drive;
};

void TestServerFailures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setRunDirectory(m_dir.path());
    m_passFile = m_dir.filePath(QStringLiteral("pgpass"));
    QVERIFY(ServerDatabase::movePasswordTo(m_passFile));
    setMessageWindowRunner([] { processState().messageRequest.result = 1; });
    setRecordWindowRunner([this](QDialog& window) {
        if (m_drive)
            m_drive(window);
    });
}

void TestServerFailures::init()
{
    m_server = std::make_unique<ServerDatabase>();
    QVERIFY(m_server->isReady());
    QVERIFY(m_server->addProducts(sampleProducts()));
    QFile::remove(dataPath(QStringLiteral("order-outbox.json")));
    m_drive = nullptr;
}

void TestServerFailures::cleanup()
{
    m_server.reset();
}

void TestServerFailures::failedSearchSaysWhy_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("status");
    QTest::addRow("statement time-out behind a colleague's lock")
        << "lock"
        << " 服务器繁忙，查询超时，本次搜索未能完成，请稍候再试。";
    QTest::addRow("a search path that hides the tables")
        << "search path"
        << " 服务器上的数据库不是本程序的产品目录，本次搜索未能完成，请联系管理员。";
    QTest::addRow("a role that may not read")
        << "no right"
        << " 当前账户没有此项权限，本次搜索未能完成，请联系管理员。";
}

// Each failure of the statement is told as such, with its kind, never as "0 found".
void TestServerFailures::failedSearchSaysWhy()
{
    QFETCH(QString, trouble);
    QFETCH(QString, status);
    QString connection = m_server->connectionString();
    std::unique_ptr<ServerRole> role;
    if (trouble == "search path")
        connection += " options='-csearch_path=x'";
    if (trouble == "no right") {
        role = std::make_unique<ServerRole>(*m_server, QStringLiteral("nobody"), QStringList(),
                                            m_passFile);
        connection = role->connectionString();
    }
    Person person(connection, Person::Lists::Empty);
    if (trouble == "lock")
        QVERIFY(m_server->exec("begin; lock table products in access exclusive mode"));
    const auto release = qScopeGuard([&] {
        if (trouble == "lock")
            m_server->exec("rollback");
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"select \\* from products\" failed"));
    person.search("片式", "4.7");
    QCOMPARE(person.status(), status);
    QCOMPARE(person.page->resultList()->rowCount(), 0);
}

void TestServerFailures::historySearchWithTheServerDown()
{
    ServerProxy proxy("127.0.0.1", qEnvironmentVariableIntValue("PGPORT"));
    Person person(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=%2").arg(proxy.port()).arg(m_server->name()),
        Person::Lists::Empty);
    QVERIFY(person.opened);
    HistoryPage history(person.shell);
    proxy.cut();
    history.findChild<QLineEdit*>("EditBox18")->setText(QStringLiteral("CA"));
    history.SearchOrderHistory();
    QCOMPARE(person.status(),
             QStringLiteral(" 无法连接团队服务器，本次搜索未能完成，请稍候再试。"));
    QCOMPARE(history.findChild<ReportListView*>("ListView2")->rowCount(), 0);
}

// A server that takes the statement and never answers (its process stopped, a pooler hung):
// the search gives up on its own, the window's events run meanwhile, and a second search
// started then finds the catalogue in use rather than running on the waiting connection.
void TestServerFailures::silentServerIsGivenUpInTime()
{
    ServerProxy proxy("127.0.0.1", qEnvironmentVariableIntValue("PGPORT"));
    Person person(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=%2").arg(proxy.port()).arg(m_server->name()),
        Person::Lists::Empty);
    QVERIFY(person.opened);
    person.search("片式", "4.7");
    QCOMPARE(person.page->resultList()->rowCount(), 4);

    // Far longer than the program waits, and short enough for a test that it once hung.
    proxy.silence(std::chrono::seconds(40));
    bool searching = false;
    bool heardWhileWaiting = false;
    bool secondRan = true;
    QTimer::singleShot(500, [&] {
        heardWhileWaiting = searching;
        person.search("片式", "10");
        // Past the catalogue's lock too, the waiting connection takes no second statement.
        secondRan = person.db.OpenQuery("select 1");
    });
    QTest::ignoreMessage(QtWarningMsg, "searching refused: the catalogue is busy");
    QTest::ignoreMessage(QtWarningMsg,
                         "\"select 1\" failed: another statement waits for the server on this "
                         "connection");
    QElapsedTimer waited;
    waited.start();
    searching = true;
    person.search("片式", "4.7");
    searching = false;
    // A bound on a hang, not a timing: the program gives up within 7 s.
    QVERIFY2(waited.elapsed() < 25000, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(heardWhileWaiting);
    QVERIFY(!secondRan);
    QCOMPARE(person.status(),
             QStringLiteral(" 团队服务器没有响应，本次搜索未能完成，请稍候再试。"));
    QCOMPARE(person.page->resultList()->rowCount(), 0);
}

// Three hosts that take the connection and never answer: the connect time-out is for them all.
void TestServerFailures::connectingToSilentHostsIsBoundAsAWhole()
{
    SilentListener silent;
    QVERIFY(silent.port() > 0);
    const QString port = QString::number(silent.port());
    CatalogueDb db;
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!db.OpenServer(QStringLiteral("host=127.0.0.1,127.0.0.1,127.0.0.1 port=%1,%1,%1 "
                                          "dbname=corvatin connect_timeout=6")
                               .arg(port)));
    // A bound on a hang: 6 s for all three, where each took 6 s of its own.
    QVERIFY2(waited.elapsed() < 13000, qPrintable(QString::number(waited.elapsed())));
}

QString TestServerFailures::withPassword(const QString& role, const QString& password)
{
    const QString file = m_dir.filePath(QStringLiteral("wrong-pgpass"));
    QFile pass(file);
    if (pass.open(QIODevice::WriteOnly)) {
        pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        pass.write(QStringLiteral("*:*:*:%1:%2\n").arg(role, password).toUtf8());
    }
    return file;
}

void TestServerFailures::failedStartNamesItsReason_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("reason");
    QTest::addRow("wrong password") << "password"
                                    << "原因：服务器拒绝了用户名或密码。";
    QTest::addRow("secure connection") << "tls"
                                       << "原因：无法与服务器建立安全连接。";
    QTest::addRow("tables not found") << "search path"
                                      << "原因：服务器上的数据库不是本程序的产品目录。";
}

// The message stays as it was; the status line adds what is wrong.
void TestServerFailures::failedStartNamesItsReason()
{
    QFETCH(QString, trouble);
    QFETCH(QString, reason);
    ServerRole role(*m_server, QStringLiteral("reader"),
                    {QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1")},
                    m_passFile);
    QString connection = role.connectionString();
    if (trouble == "password") {
        const QString name = connection.section("user=", 1).section(' ', 0, 0);
        connection = QStringLiteral("dbname=%1 user=%2 passfile=%3")
                         .arg(m_server->name(), name, withPassword(name, "wrong"));
    } else if (trouble == "tls") {
        // require on a server without TLS; with TLS, an authority that signed nothing.
        connection += m_server->value("show ssl") == "on"
                          ? " sslmode=verify-full sslrootcert=" + m_dir.filePath("none.crt")
                          : QStringLiteral(" sslmode=require");
    } else {
        connection += " options='-csearch_path=x'";
    }
    Settings local;
    local.catalogueServer = connection;
    useSettings(local);
    const auto restore = qScopeGuard([] { useSettings(Settings()); });
    std::vector<MessageRequest> messages;
    setMessageWindowRunner([&messages] {
        messages.push_back(processState().messageRequest);
        processState().messageRequest.result = 1;
    });
    const auto answer = qScopeGuard(
        [] { setMessageWindowRunner([] { processState().messageRequest.result = 1; }); });
    CatalogueDb db;
    MainWindow window(db);
    window.show();
    window.Created();
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].text, kStartMessage);
    QCOMPARE(window.statusLine()->text(), kStartStatus + reason);
}

void TestServerFailures::refusedSaveSaysWhy_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("status");
    QTest::addRow("a reader saves") << "reader"
                                    << " 当前账户没有此项权限，数据未保存，请联系管理员。";
    QTest::addRow("a colleague holds the product")
        << "lock"
        << " 服务器繁忙，查询超时，数据未保存，请稍候再试。";
}

// The save's own text stays; the status line says why it failed.
void TestServerFailures::refusedSaveSaysWhy()
{
    QFETCH(QString, trouble);
    QFETCH(QString, status);
    ServerRole reader(*m_server, QStringLiteral("reader"),
                      {QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1")},
                      m_passFile);
    Person person(trouble == "reader" ? reader.connectionString() : m_server->connectionString(),
                  Person::Lists::Empty);
    Person colleague(m_server->connectionString(), Person::Lists::Empty);
    QVERIFY(person.opened);
    person.search("片式", "4.7");
    person.select("3");
    if (trouble == "lock") {
        QVERIFY(colleague.db.BeginChange());
        QVERIFY(colleague.db.ExecuteStatement("update products set esr = 2 where productId = 3"));
    }
    QString saved;
    m_drive = [&](QDialog& window) {
        child<QLineEdit>(window, "editbox8")->setText(QStringLiteral("9.9"));
        child<PictureButton>(window, "picbtnn")->click();
        saved = child<QLabel>(window, "lab10")->text();
        window.close();
    };
    person.menuItem(QStringLiteral("修改数据"))->trigger();
    if (trouble == "lock")
        colleague.db.RollbackChange();
    QCOMPARE(saved, QStringLiteral("数据更新失败!"));
    QCOMPARE(person.status(), status);
    QCOMPARE(m_server->value("select price from products where productId = 3"), "1.1");
}

void TestServerFailures::refusedChangeSaysWhy_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("unchanged"); // a query whose answer the change would alter
    QTest::addColumn<QString>("answer");
    QTest::addRow("a product deleted") << "delete product"
                                       << " 当前账户没有此项权限，删除数据失败，请联系管理员。"
                                       << "select count(*) from products where productId = 3"
                                       << "1";
    QTest::addRow("an order deleted") << "delete order"
                                      << " 当前账户没有此项权限，删除数据失败，请联系管理员。"
                                      << "select count(*) from manage"
                                      << "1";
    QTest::addRow("a product added") << "add product"
                                     << " 当前账户没有此项权限，型号未添加，请联系管理员。"
                                     << "select count(*) from products where model = 'CAK45X'"
                                     << "0";
}

// A reader tries what only an editor may: the page's own text stays where it is, and the
// status line says which it was and why.
void TestServerFailures::refusedChangeSaysWhy()
{
    QFETCH(QString, change);
    QFETCH(QString, status);
    QFETCH(QString, unchanged);
    QFETCH(QString, answer);
    QVERIFY(m_server->exec("insert into manage (Ddate, name, Model, unit) values "
                           "('2024-05-01', '张工', 'CA45', '甲公司')"));
    ServerRole reader(*m_server, QStringLiteral("reader"),
                      {QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1")},
                      m_passFile);
    Person person(reader.connectionString(), Person::Lists::Empty);
    QVERIFY(person.opened);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("permission denied"));
    QString added;
    if (change == "delete product") {
        person.search("片式", "4.7");
        person.select("3");
        person.menuItem(QStringLiteral("删除数据"))->trigger();
    } else if (change == "delete order") {
        HistoryPage history(person.shell);
        history.show();
        history.ShowOrderHistory();
        auto* list = history.findChild<ReportListView*>("ListView2");
        QCOMPARE(list->rowCount(), 1);
        list->setCurrentRow(0);
        history.DeleteHistoryOrder();
    } else {
        m_drive = [&](QDialog& window) {
            fillNewProduct(window, QStringLiteral("CAK45X"));
            child<PictureButton>(window, "picbtnn")->click();
            added = child<QLabel>(window, "lab10")->text();
            window.close();
        };
        person.page->OpenAddRecord();
        QCOMPARE(added, QStringLiteral("添加型号失败！"));
    }
    QCOMPARE(person.status(), status);
    QCOMPARE(m_server->value(unchanged), answer);
}

// A login that may not read the products: the filter lists stay empty, and the status line says
// why rather than leaving empty lists to speak for themselves.
void TestServerFailures::unreadableFilterListsSayWhy()
{
    ServerRole reader(*m_server, QStringLiteral("reader"),
                      {QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1")},
                      m_passFile);
    Person person(reader.connectionString(), Person::Lists::Empty);
    QVERIFY(person.opened);
    // Taken back after the start, as an administrator may.
    QVERIFY(m_server->exec(
        QStringLiteral("REVOKE SELECT ON products FROM reader_%1").arg(m_server->name())));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("permission denied"));
    person.page->FillFilterLists();
    QCOMPARE(person.page->findChild<QComboBox*>("combox3")->count(), 0);
    QCOMPARE(person.status(), " 当前账户没有此项权限，筛选列表未能读取，请联系管理员。");
}

void TestServerFailures::lastingRefusalOfAnOrderRowBlocksNoOther_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addRow("a model longer than the index holds") << "long model";
    QTest::addRow("a role that may not record orders") << "reader";
}

// The row the server refuses for good is set aside with its reason, and the rows behind it go
// in; a row that only waits for the server stays.
void TestServerFailures::lastingRefusalOfAnOrderRowBlocksNoOther()
{
    QFETCH(QString, trouble);
    ServerRole reader(*m_server, QStringLiteral("reader"),
                      {QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1")},
                      m_passFile);
    const bool byReader = trouble == "reader";
    CatalogueDb db;
    QVERIFY(db.OpenServer(byReader ? reader.connectionString() : m_server->connectionString()));
    db.BindRecordset();
    QString model = QStringLiteral("CAK45 16V/10UF");
    if (!byReader) {
        // Random, so that no compression brings it within the index's bound.
        QRandomGenerator random(17);
        model.clear();
        for (int i = 0; i < 3302; ++i)
            model += QChar(char16_t(u'!' + random.bounded(90)));
    }
    const OrderRecord refused = OrderRecord::accepted("2026-12-17", "李工", model, "", "甲公司");
    const OrderRecord next =
        OrderRecord::accepted("2026-12-17", "王工", "CA45 6.3V/1UF", "", "乙公司");
    OrderOutbox outbox(m_dir.filePath(QStringLiteral("refusals.json")));
    QVERIFY(outbox.keep(refused));
    QVERIFY(outbox.keep(next));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"insert into manage"));
    if (byReader) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"insert into manage"));
        QCOMPARE(outbox.deliver(db), 0);
        QVERIFY(outbox.pending().isEmpty());
        return;
    }
    QCOMPARE(outbox.deliver(db), 1);
    QCOMPARE(m_server->value("select string_agg(name, ',') from manage"), "王工");
    QVERIFY(outbox.pending().isEmpty());
    QCOMPARE(outbox.deliver(db), 0);
}

// Rows that waited go out once the connection that listens for the team's changes is back,
// without a new order, a start or the history page.
void TestServerFailures::outboxGoesOutWhenTheServerIsHeardAgain()
{
    Person person(m_server->connectionString(), Person::Lists::Empty);
    QVERIFY(person.opened);
    CatalogueWatcher* watcher = person.page->watchTeamChanges();
    QVERIFY(watcher);
    QVERIFY(QTest::qWaitFor([watcher] { return watcher->isListening(); }, kHearing));
    QVERIFY(OrderOutbox().keep(
        OrderRecord::accepted("2026-12-17", "李工", "CAK45 16V/10UF", "", "甲公司")));
    QCOMPARE(m_server->value("select count(*) from manage"), "0");
    QCOMPARE(m_server->value(
                 QStringLiteral("select pg_terminate_backend(%1)").arg(watcher->backendPid())),
             "t");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->value("select count(*) from manage"), "1", kHearing);
    // The row is written before it leaves the outbox (a crash between them loses nothing; its
    // key keeps it from being written twice): the outbox empties a moment after.
    QTRY_VERIFY_WITH_TIMEOUT(OrderOutbox().pending().isEmpty(), kHearing);
    QCOMPARE(m_server->value("select count(*) from manage"), "1");
}

// A reader orders: the maker has the order, the team's history will not take it, and the page
// says so with the reason instead of promising to write it later.
void TestServerFailures::orderTheHistoryRefusesSaysWhy()
{
    ServerRole reader(*m_server, QStringLiteral("reader"),
                      {QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1")},
                      m_passFile);
    Person person(reader.connectionString(), Person::Lists::Empty);
    QVERIFY(person.opened);
    OrderServerOptions options;
    options.captcha = "ABC123";
    OrderServer orders(options);
    QVERIFY(orders.start());
    Settings local;
    local.OrderServerBase = QStringLiteral("http://127.0.0.1:%1").arg(orders.port());
    useSettings(local);
    const auto restore = qScopeGuard([] { useSettings(Settings()); });
    OrderPage page(person.shell);
    page.OpenOrderPage(); // the captcha's session
    fillOrderForm(&page);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\"insert into manage"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is set aside in the outbox"));
    page.SubmitOrder();
    QCOMPARE(orders.storedOrders(), 1);
    QCOMPARE(page.findChild<QLabel*>("Label14")->text(),
             QStringLiteral("感谢您的支持，此次在线下单提交成功，但此订单无法记入团队的历史订单："
                            "当前账户没有此项权限。订单记录已另存于本机。"));
    QVERIFY(OrderOutbox().pending().isEmpty());
    QCOMPARE(m_server->value("select count(*) from manage"), "0");
}

QTEST_MAIN(TestServerFailures)
// A check that its window gave up stops waiting for the server when told, not when the
// server's own time-out ends the statement: behind a colleague's lock, the statement fails as
// stopped.
void TestServerFailures::stopFlagEndsTheWait()
{
    std::atomic<bool> stop{false};
    CatalogueDb db;
    db.setStopFlag(&stop);
    QVERIFY(db.OpenServer(m_server->connectionString()));
    db.BindRecordset();
    QVERIFY(m_server->exec("begin; lock table products in access exclusive mode"));
    const auto release = qScopeGuard([&] { m_server->exec("rollback"); });
    QTimer::singleShot(300, [&stop] { stop = true; });
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("failed: stopped waiting for the statement as asked"));
    QVERIFY(!db.OpenQuery("select * from products"));
    QVERIFY(stop);
}

#include "tst_serverfailures.moc"
