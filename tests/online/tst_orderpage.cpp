#include "CatalogueDb.h"
#include "CatalogueFixture.h"
#include "Gbk.h"
#include "HttpCookieJar.h"
#include "LinkLabel.h"
#include "LogCapture.h"
#include "OrderFormFill.h"
#include "OrderPage.h"
#include "OrderRecords.h"
#include "OrderServer.h"
#include "PictureBox.h"
#include "ProcessState.h"
#include "RawHttpServer.h"
#include "RunDirectory.h"
#include "Settings.h"
#include "ShowMessage.h"
#include "TestShell.h"
#include "VersionCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QByteArray kCaptcha = "ABC123";

// Records what the program would open in the browser.
class BrowserSpy : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Another user of the catalogue on the GUI thread, as a holder waiting in an event loop of its
// own would be. Should the page block the thread to take the catalogue, nothing on the thread
// could let go: a watchdog thread then does, after a long while, so that the test fails
// instead of hanging.
class CatalogueHolder
{
public:
    explicit CatalogueHolder(CatalogueDb& db) : m_db(db)
    {
        m_held = m_db.try_lock();
        m_watchdog = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return !m_held; })) {
                m_rescued = true;
                release(lock);
            }
        });
    }
    ~CatalogueHolder()
    {
        releaseNow();
        m_watchdog.join();
    }
    bool held()
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    void releaseNow()
    {
        std::unique_lock lock(m_mutex);
        release(lock);
    }
    // Whether the watchdog had to let go: the page blocked the GUI thread.
    bool rescued()
    {
        std::lock_guard lock(m_mutex);
        return m_rescued;
    }

private:
    void release(std::unique_lock<std::mutex>&)
    {
        if (m_held)
            m_db.unlock();
        m_held = false;
        m_changed.notify_all();
    }

    CatalogueDb& m_db;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_rescued = false;
    std::thread m_watchdog;
};

} // namespace

class TestOrderPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openingWithoutProfile();
    void captchaFromAServerThatIsDown();
    void emptyFormStillSavesTheProfile_data();
    void emptyFormStillSavesTheProfile();
    void acceptedOrderIsRecorded();
    void busyCatalogueDelaysTheRecord();
    void unreadableOutboxIsSetAsideAndSaid();
    void catalogueBusyUntilThePageCloses_data();
    void catalogueBusyUntilThePageCloses();
    void rejectedCaptchaRecordsNothing();
    void postWithoutReplySaysSo();
    void replyWithoutAKnownText_data();
    void replyWithoutAKnownText();
    void fieldTooLongForTheServer();
    void clicksWhileAPostWaitsSendNothing();
    void clearSavedProfile();
    void versionCheck_data();
    void versionCheck();

private:
    void startServer(OrderServerOptions options = {});
    // Points the page at a canned server whose order post gets reply after delay.
    void useCannedServer(RawHttpServer& server, const QByteArray& reply,
                         std::chrono::milliseconds delay = {});
    template <typename T> T* control(const char* name) { return m_page->findChild<T*>(name); }
    void fillValidForm();
    int historyRows();

    QTemporaryDir m_runDir;
    CatalogueDb m_db;
    TestShell m_shell{m_db};
    std::unique_ptr<OrderServer> m_server;
    std::unique_ptr<OrderPage> m_page;
    std::vector<MessageRequest> m_messages;
    int m_answer = 1;
};

void TestOrderPage::initTestCase()
{
    setRunDirectory(m_runDir.path());
    QVERIFY(QDir(m_runDir.path()).mkpath("db"));
    QVERIFY(createCatalogue(runPath("\\db\\vornix.dat")));
    QVERIFY(m_db.OpenCatalogue(runPath("\\db\\vornix.dat"), QString()));
    m_db.BindRecordset();
    setMessageWindowRunner([this] {
        m_messages.push_back(processState().messageRequest);
        processState().messageRequest.result = m_answer;
    });
}

void TestOrderPage::init()
{
    HttpCookieJar::instance().clear();
    QFile::remove(runPath("\\config.ini"));
    QFile::remove(dataPath("order-outbox.json"));
    QVERIFY(m_db.ExecuteStatement("delete from manage"));
    m_messages.clear();
    m_answer = 1;
    startServer();
    m_page = std::make_unique<OrderPage>(m_shell);
}

void TestOrderPage::cleanup()
{
    m_page.reset();
    m_server.reset();
}

void TestOrderPage::startServer(OrderServerOptions options)
{
    m_server.reset();
    options.captcha = kCaptcha;
    m_server = std::make_unique<OrderServer>(options);
    QVERIFY(m_server->start());
    Settings local;
    local.OrderServerBase = QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
    useSettings(local);
}

void TestOrderPage::useCannedServer(RawHttpServer& server, const QByteArray& reply,
                                    std::chrono::milliseconds delay)
{
    QVERIFY(server.start());
    server.setReply("/ProductBuySave.Asp", {reply, delay});
    Settings local;
    local.OrderServerBase = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    useSettings(local);
}

void TestOrderPage::fillValidForm()
{
    fillOrderForm(m_page.get(),
                  {QStringLiteral("O'Neil & 星日电子"), QStringLiteral("数量：100\n误差：±10%"),
                   QString::fromLatin1(kCaptcha)});
}

int TestOrderPage::historyRows()
{
    return m_db.QueryCount("select * from manage");
}

void TestOrderPage::openingWithoutProfile()
{
    control<QLineEdit>("EditBox12")->setText("CAK45");
    control<QLineEdit>("EditBox17")->setText("left over");
    control<QComboBox>("ComboBox8")->setCurrentIndex(1);
    m_page->resetOrderType();
    m_page->OpenOrderPage();
    QCOMPARE(control<QComboBox>("ComboBox8")->currentText(), QStringLiteral("正式定单"));
    QCOMPARE(control<QLineEdit>("EditBox17")->text(), QString());
    QCOMPARE(control<QLineEdit>("EditBox12")->text(), QStringLiteral("CAK45"));
    QCOMPARE(control<PictureBox>("PicBOX3")->picture().size(), QSize(72, 16));
    QVERIFY(m_messages.empty());
}

void TestOrderPage::captchaFromAServerThatIsDown()
{
    m_server.reset(); // nothing listens on the port any more
    m_page->FetchCaptcha();
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, QStringLiteral("Error"));
    QCOMPARE(m_messages[0].text, QStringLiteral("暂时无法与服务器连接，请稍候再试。"));
    QCOMPARE(control<QLabel>("Label14")->text(),
             QStringLiteral("暂时无法与服务器连接，可能网络繁忙请稍候再试，或致信 cs@corvatin.cn"));
}

void TestOrderPage::emptyFormStillSavesTheProfile_data()
{
    QTest::addColumn<bool>("save");
    QTest::addRow("save checked") << true;
    QTest::addRow("save unchecked") << false;
}

void TestOrderPage::emptyFormStillSavesTheProfile()
{
    QFETCH(bool, save);
    control<QCheckBox>("CheckBox1")->setChecked(save);
    control<QLineEdit>("EditBox17")->setText(QStringLiteral("李四"));
    control<QPushButton>("btn2")->click();
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, QStringLiteral("Error!"));
    QCOMPARE(m_messages[0].text, QStringLiteral("请正确填写‘产品型号’！"));
    QCOMPARE(m_messages[0].width, 270);
    QCOMPARE(QFile::exists(runPath("\\config.ini")), save);
    if (save) {
        auto* fresh = new OrderPage(m_shell);
        fresh->OpenOrderPage();
        QCOMPARE(fresh->findChild<QLineEdit*>("EditBox17")->text(), QStringLiteral("李四"));
        delete fresh;
    }
}

void TestOrderPage::acceptedOrderIsRecorded()
{
    m_page->OpenOrderPage(); // the captcha fetch starts the server session
    fillValidForm();
    const QDate before = QDate::currentDate();
    m_page->SubmitOrder();
    const QDate after = QDate::currentDate(); // midnight may pass during the post

    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, QStringLiteral("Thank you!"));
    QCOMPARE(m_messages[0].text, QStringLiteral("定单提交成功，我们将为您及时处理。"));
    QCOMPARE(control<QLabel>("Label14")->text(),
             QStringLiteral("感谢您的支持，此次在线下单提交成功。"));
    QCOMPARE(m_server->storedOrders(), 1);
    QCOMPARE(m_shell.catalogueWaits, 1); // a start-up fill may still hold the catalogue

    QVERIFY(m_db.OpenQuery("select * from manage"));
    QCOMPARE(m_db.RecordCount(), 1);
    QString date, name, model, remarks, unit;
    m_db.ReadText("Ddate", date);
    m_db.ReadText("name", name);
    m_db.ReadText("Model", model);
    m_db.ReadText("Remarks", remarks);
    m_db.ReadText("unit", unit);
    m_db.CloseQuery();
    // The day of the order, as in 2011年2月15日: no leading zeros.
    const QRegularExpressionMatch day =
        QRegularExpression(QStringLiteral("^([1-9][0-9]{3})年([1-9][0-9]?)月([1-9][0-9]?)日$"))
            .match(date);
    QVERIFY2(day.hasMatch(), qPrintable(date));
    const QDate recorded(day.captured(1).toInt(), day.captured(2).toInt(), day.captured(3).toInt());
    QVERIFY2(recorded == before || recorded == after, qPrintable(date));
    QCOMPARE(name, QStringLiteral("张三"));
    QCOMPARE(model, QStringLiteral("CAK45 10uF 16V"));
    QCOMPARE(remarks, QStringLiteral("数量：100 误差：±10%"));
    QCOMPARE(unit, QStringLiteral("O'Neil & 星日电子"));
}

void TestOrderPage::busyCatalogueDelaysTheRecord()
{
    m_page->OpenOrderPage();
    fillValidForm();
    LogCapture log;
    CatalogueHolder holder(m_db);
    QVERIFY(holder.held());
    m_page->SubmitOrder();

    // The page gave the thread back at once: the order is through, its row waits.
    QVERIFY2(!holder.rescued(), "the page blocked the GUI thread on the busy catalogue");
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, QStringLiteral("Thank you!"));
    QCOMPARE(control<QLabel>("Label14")->text(),
             QStringLiteral("感谢您的支持，此次在线下单提交成功。"));
    QCOMPARE(m_server->storedOrders(), 1);
    QCOMPARE(historyRows(), 0);
    QCOMPARE(log.warnings("corvatin.db").size(), 1);
    QVERIFY(log.warnings("corvatin.db")[0].contains("busy"));

    // Once the other user lets go, the row is written while the window runs on.
    holder.releaseNow();
    QTRY_COMPARE(historyRows(), 1);
    QVERIFY(m_db.OpenQuery("select name, Model, unit from manage"));
    QString name, model, unit;
    m_db.ReadText("name", name);
    m_db.ReadText("Model", model);
    m_db.ReadText("unit", unit);
    m_db.CloseQuery();
    QCOMPARE(name, QStringLiteral("张三"));
    QCOMPARE(model, QStringLiteral("CAK45 10uF 16V"));
    QCOMPARE(unit, QStringLiteral("O'Neil & 星日电子"));
    QCOMPARE(control<QLabel>("Label14")->text(),
             QStringLiteral("感谢您的支持，此次在线下单提交成功。"));
    QCOMPARE(log.warnings().size(), 1);
    // And the catalogue is free again for everyone else.
    QVERIFY(m_db.try_lock());
    m_db.unlock();
}

// The outbox file holds no list of orders: it is kept under a name of its own, the status line
// names it, and the order is recorded as always.
void TestOrderPage::unreadableOutboxIsSetAsideAndSaid()
{
    QFile outbox(dataPath("order-outbox.json"));
    QVERIFY(outbox.open(QIODevice::WriteOnly));
    outbox.write("{ not a list");
    outbox.close();
    const auto removeAside = qScopeGuard([] {
        for (const QString& name :
             QDir(dataDirectory()).entryList({"order-outbox.json.unreadable-*"}))
            QFile::remove(QDir(dataDirectory()).filePath(name));
    });
    m_page->OpenOrderPage();
    fillValidForm();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read: .* it is kept as"));
    m_page->SubmitOrder();
    const QStringList aside = QDir(dataDirectory()).entryList({"order-outbox.json.unreadable-*"});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(m_shell.statusLine()->text(),
             QStringLiteral(" 本机暂存订单的文件无法读取，已另存为 %1，新的订单照常保存。")
                 .arg(aside[0]));
    QCOMPARE(historyRows(), 1);
}

void TestOrderPage::catalogueBusyUntilThePageCloses_data()
{
    QTest::addColumn<bool>("freedBeforeClosing");
    QTest::addRow("freed just before the page closes") << true;
    QTest::addRow("busy to the end") << false;
}

void TestOrderPage::catalogueBusyUntilThePageCloses()
{
    QFETCH(bool, freedBeforeClosing);
    m_page->OpenOrderPage();
    fillValidForm();
    LogCapture log;
    CatalogueHolder holder(m_db);
    QVERIFY(holder.held());
    m_page->SubmitOrder();
    QCOMPARE(historyRows(), 0);

    // Freed with no event processed since: only the page's last try can write the row.
    if (freedBeforeClosing)
        holder.releaseNow();
    m_page.reset();
    holder.releaseNow();
    QVERIFY(!holder.rescued());
    QCOMPARE(historyRows(), freedBeforeClosing ? 1 : 0);
    QStringList warnings = log.warnings("corvatin.db");
    QCOMPARE(warnings.size(), freedBeforeClosing ? 1 : 2);
    if (!freedBeforeClosing) {
        // Not lost: the outbox holds the order, as it would after a crash at this point, and
        // the next delivery writes its row.
        QCOMPARE(warnings[1], QStringLiteral("an accepted order waits in the outbox for the next "
                                             "start, the catalogue being busy until the end: "
                                             "\"CAK45 10uF 16V\" \"O'Neil & 星日电子\""));
        const QVector<OrderRecord> kept = OrderOutbox().pending();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].name, QStringLiteral("张三"));
        QCOMPARE(kept[0].remarks, QStringLiteral("数量：100 误差：±10%"));
        QCOMPARE(OrderOutbox().deliver(m_db), 1);
        QCOMPARE(historyRows(), 1);
    }
    QVERIFY(OrderOutbox().pending().isEmpty());
}

void TestOrderPage::postWithoutReplySaysSo()
{
    m_page->OpenOrderPage();
    fillValidForm();
    m_server.reset(); // the server goes away between the captcha and the post
    m_page->SubmitOrder();
    QVERIFY(m_messages.empty());
    QCOMPARE(control<QLabel>("Label14")->text(),
             QStringLiteral("暂时无法和服务器通讯，请稍候再试。"));
    QCOMPARE(historyRows(), 0);
}

void TestOrderPage::replyWithoutAKnownText_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("warning"); // the pattern of the page's own warning
    const QString unknown =
        QStringLiteral("无法识别服务器的答复，请点击‘查看定单’确认此次定单是否已送达。");
    QTest::addRow("page cut off before its marker")
        << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") +
               toGbk(QStringLiteral("<html><body><p>订单提交"))
        << unknown
        << QStringLiteral("the order server's reply is none the program knows, HTTP status 200: "
                          "\"<html><body><p>订单提交\"");
    QTest::addRow("random bytes")
        << RawHttpServer::reply(QByteArray("\x01\xFFzq\x7F\x80", 6)) << unknown
        << "the order server's reply is none the program knows, HTTP status 200: \".+\"";
    QTest::addRow("HTTP 500 with a page of its own")
        << RawHttpServer::reply("<h1>Internal error</h1>", {}, "500 Internal Server Error")
        << QStringLiteral("服务器拒绝了此次定单（HTTP 状态 500），请检查所填内容或稍候再试。")
        << "the order server refused the order with HTTP status 500: \"<h1>Internal error</h1>\"";
    QTest::addRow("HTTP 404 without a body")
        << RawHttpServer::reply({}, {}, "404 Not Found")
        << QStringLiteral("服务器拒绝了此次定单（HTTP 状态 404），请检查所填内容或稍候再试。")
        << "the order server refused the order with HTTP status 404: \"\"";
}

void TestOrderPage::replyWithoutAKnownText()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, status);
    QFETCH(QString, warning);
    RawHttpServer server;
    useCannedServer(server, reply);
    fillValidForm();
    LogCapture log;
    QTest::mouseClick(control<QPushButton>("btn2"), Qt::LeftButton);

    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(control<QLabel>("Label14")->text(), status);
    QVERIFY(m_messages.empty());
    QCOMPARE(historyRows(), 0);
    bool found = false;
    for (const QString& logged : log.warnings("corvatin.http"))
        found = found || QRegularExpression(QRegularExpression::anchoredPattern(warning))
                             .match(logged)
                             .hasMatch();
    QVERIFY2(found, qPrintable(log.warnings("corvatin.http").join('\n')));
}

void TestOrderPage::fieldTooLongForTheServer()
{
    // The order server reads no request body beyond 64 KB: it answers 413.
    m_page->OpenOrderPage();
    fillValidForm();
    control<QPlainTextEdit>("EditBox10")->setPlainText(QString(70000, QLatin1Char('x')));
    LogCapture log;
    QTest::mouseClick(control<QPushButton>("btn2"), Qt::LeftButton);
    QCOMPARE(control<QLabel>("Label14")->text(),
             QStringLiteral("服务器拒绝了此次定单（HTTP 状态 413），请检查所填内容或稍候再试。"));
    QVERIFY(m_messages.empty());
    QCOMPARE(m_server->storedOrders(), 0);
    QCOMPARE(historyRows(), 0);
    QVERIFY(log.warnings("corvatin.http")
                .contains("the order server refused the order with HTTP status 413: \"\""));
}

void TestOrderPage::clicksWhileAPostWaitsSendNothing()
{
    RawHttpServer server;
    useCannedServer(server,
                    RawHttpServer::reply(
                        toGbk(QStringLiteral("订单提交成功！订单处理状态请登录会员中心查看！"))),
                    std::chrono::milliseconds(500));
    fillValidForm();
    auto* submit = control<QPushButton>("btn2");
    // Run while the page waits for the server's answer.
    QTimer::singleShot(0, submit, [submit] {
        QTest::mouseClick(submit, Qt::LeftButton);
        QTest::mouseClick(submit, Qt::LeftButton);
    });
    QTest::mouseClick(submit, Qt::LeftButton);

    QCOMPARE(server.requests().size(), 1);
    QVERIFY(server.requests()[0].startsWith("POST /ProductBuySave.Asp "));
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, QStringLiteral("Thank you!"));
    QCOMPARE(historyRows(), 1);

    // Once the answer is in, the button posts again.
    QTest::mouseClick(submit, Qt::LeftButton);
    QCOMPARE(server.requests().size(), 2);
}

void TestOrderPage::rejectedCaptchaRecordsNothing()
{
    m_page->OpenOrderPage();
    fillValidForm();
    control<QLineEdit>("EditBox11")->setText("ZZZ999");
    m_page->SubmitOrder();
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].text, QStringLiteral("验证码有误！"));
    QCOMPARE(historyRows(), 0);
    QCOMPARE(m_server->storedOrders(), 0);
}

void TestOrderPage::clearSavedProfile()
{
    auto* clear = control<LinkLabel>("HyperLinker31");
    {
        QFile profile(runPath("\\config.ini"));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write("[info]\r\nname=x\r\n");
    }
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(!QFile::exists(runPath("\\config.ini")));
    QCOMPARE(control<QLabel>("Label14")->text(),
             QStringLiteral("信息清除成功，如果不保存信息，请反选‘保存基本信息’选项。"));
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(control<QLabel>("Label14")->text(), QStringLiteral("没有可清除信息。"));
}

void TestOrderPage::versionCheck_data()
{
    QTest::addColumn<QByteArray>("serverVersion"); // empty: the server is unavailable
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("browserOpened");
    QTest::addColumn<QString>("warning"); // the pattern of the one warning logged; empty: none
    const QString waiting = QStringLiteral(" 正在检测新版本，请稍候……");
    const QString latest = QStringLiteral(" 您使用的是最新版本。");
    QTest::addRow("same version") << QByteArray("1.60215") << 1 << latest
                                  << QStringLiteral("未发现新版本") << false << QString();
    QTest::addRow("same version with a line break")
        << QByteArray("1.60215\r\n") << 1 << latest << QStringLiteral("未发现新版本") << false
        << QString();
    QTest::addRow("newer, confirmed")
        << QByteArray("1.60216") << 1 << QStringLiteral(" 发现新版本。")
        << QStringLiteral("发现新版本") << true << QString();
    QTest::addRow("newer, cancelled")
        << QByteArray("1.60216") << 0 << QStringLiteral(" 发现新版本。")
        << QStringLiteral("发现新版本") << false << QString();
    QTest::addRow("older on the server")
        << QByteArray("1.6") << 1 << QStringLiteral(" 你使用的是超前新版本")
        << QStringLiteral("版本置前") << false << QString();
    // The file is GBK: a full-width digit is two bytes, 0xA3 0xB0 to 0xA3 0xB9.
    QTest::addRow("full-width digits, newer")
        << toGbk(QStringLiteral("１.６０２１６")) << 0 << QStringLiteral(" 发现新版本。")
        << QStringLiteral("发现新版本") << false << QString();
    QTest::addRow("full-width digits and point, same")
        << QByteArray("\xA3\xB1\xA3\xAE\xA3\xB6\xA3\xB0\xA3\xB2\xA3\xB1\xA3\xB5") << 1 << latest
        << QStringLiteral("未发现新版本") << false << QString();
    QTest::addRow("full-width digits, older")
        << toGbk(QStringLiteral("１.５")) << 1 << QStringLiteral(" 你使用的是超前新版本")
        << QStringLiteral("版本置前") << false << QString();
    QTest::addRow("zero") << QByteArray("0") << 1 << waiting << QStringLiteral("无法连接服务器")
                          << false << "the server's version file holds no version number: \"0\"";
    QTest::addRow("error page with digits")
        << QByteArray("404 Not Found") << 1 << waiting << QStringLiteral("无法连接服务器") << false
        << "the server's version file holds no version number: \"404 Not Found\"";
    QTest::addRow("Chinese text that is no number")
        << toGbk(QStringLiteral("版本１.６")) << 1 << waiting << QStringLiteral("无法连接服务器")
        << false
        << QStringLiteral("the server's version file holds no version number: \"版本１\\.６\"");
    // The HTTP layer says why; the check adds nothing.
    QTest::addRow("server unavailable")
        << QByteArray() << 1 << waiting << QStringLiteral("无法连接服务器") << false
        << "HTTP \"GET\" \".+/old/ver/qvcap.ini\": the server refused the request with HTTP "
           "status 503";
}

void TestOrderPage::versionCheck()
{
    QFETCH(QByteArray, serverVersion);
    QFETCH(int, answer);
    QFETCH(QString, status);
    QFETCH(QString, title);
    QFETCH(bool, browserOpened);
    QFETCH(QString, warning);
    OrderServerOptions options;
    options.versionNumber = serverVersion;
    options.unavailable = serverVersion.isEmpty();
    startServer(options);
    BrowserSpy browser;
    QDesktopServices::setUrlHandler("http", &browser, "open");
    m_answer = answer;

    LogCapture log;
    QLabel statusLine;
    CheckForUpdate(&statusLine);
    QDesktopServices::unsetUrlHandler("http");

    QCOMPARE(statusLine.text(), status);
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, title);
    if (title == QStringLiteral("无法连接服务器"))
        QCOMPARE(m_messages[0].width, 390);
    if (title == QStringLiteral("版本置前"))
        QCOMPARE(m_messages[0].height, 160);
    QCOMPARE(browser.opened.size(), browserOpened ? 1 : 0);
    if (browserOpened)
        QCOMPARE(browser.opened[0], QUrl("http://blog.corvatin.cn/update.html"));

    const QStringList logged = log.warnings("corvatin.http");
    QCOMPARE(logged.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(warning))
                     .match(logged[0])
                     .hasMatch(),
                 qPrintable(logged[0]));
}

QTEST_MAIN(TestOrderPage)
#include "tst_orderpage.moc"
