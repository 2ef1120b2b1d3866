#include "Gbk.h"
#include "HttpCookieJar.h"
#include "HttpRequest.h"
#include "OrderServer.h"
#include "SqliteStatement.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace std::chrono_literals;

namespace {

constexpr char Captcha[] = "246810";

const QString ZipMarker = QStringLiteral("请正确填写邮政编码");
const QString TelephoneMarker = QStringLiteral("请正确填写联系电话(11个字符以上)");
const QString EmailMarker = QStringLiteral("电子信箱格式错误。");
const QString CaptchaMarker = QStringLiteral("您输入的验证码和系统产生的不一致，请重新输入");
const QString RepostMarker = QStringLiteral("防刷新机制启动：请不要在 5 秒内重复刷新！");
const QString AcceptedMarker = QStringLiteral("订单提交成功！订单处理状态请登录会员中心查看！");
const QStringList AllMarkers{ZipMarker,     TelephoneMarker, EmailMarker,
                             CaptchaMarker, RepostMarker,    AcceptedMarker};

// The order form as the order page posts it: fields in this order, GBK, unencoded.
QByteArray orderBody(const QStringList& overrides)
{
    QList<std::pair<QString, QString>> fields{
        {"OrderName", QStringLiteral("正式定单")},
        {"Products", QStringLiteral("CA45 B 10uF")},
        {"Remark", QStringLiteral("数量：100<br>误差：10％<br>颜色：<br>备注：急")},
        {"RealName", QStringLiteral("张三")},
        {"Sex", QStringLiteral("先生")},
        {"Company", QStringLiteral("北京电子有限公司")},
        {"Address", QStringLiteral("北京市海淀区1号")},
        {"ZipCode", QStringLiteral("100080")},
        {"Telephone", QStringLiteral("010-62345678")},
        {"Fax", QStringLiteral("010-62345679")},
        {"Mobile", QStringLiteral("13912345678")},
        {"Email", QStringLiteral("buyer@example.com.cn")},
        {"CheckCode", QString::fromLatin1(Captcha)},
    };
    for (const QString& override : overrides) {
        const qsizetype equals = override.indexOf('=');
        for (auto& field : fields) {
            if (field.first == override.left(equals))
                field.second = override.mid(equals + 1);
        }
    }
    QByteArray body;
    for (const auto& [name, value] : fields) {
        QByteArray bytes = toGbk(value);
        if (name == QLatin1String("Products"))
            bytes.replace(" ", "%20");
        body += (body.isEmpty() ? "" : "&") + name.toLatin1() + '=' + bytes;
    }
    return body + "&Submit=%C1%A2%BC%B4%B6%A9%B9%BA%D2%D4%C9%CF%B2%FA%C6%";
}

// The markers a reply page carries, in table order.
QStringList markersIn(const QByteArray& page)
{
    QStringList found;
    for (const QString& marker : AllMarkers) {
        if (page.contains(toGbk(marker)))
            found.append(marker);
    }
    return found;
}

struct StoredOrder
{
    QString products, remark, realName, company, zipCode, checkCode;
};

QList<StoredOrder> storedOrders(const QString& path)
{
    QList<StoredOrder> orders;
    SqliteConnection db;
    db.open(path, SQLITE_OPEN_READONLY);
    SqliteStatement query(db, "SELECT Products, Remark, RealName, Company, ZipCode, CheckCode "
                              "FROM orders ORDER BY id");
    while (query.step() == SqliteStatement::Step::Row) {
        orders.append({query.columnText(0), query.columnText(1), query.columnText(2),
                       query.columnText(3), query.columnText(4), query.columnText(5)});
    }
    return orders;
}

// Which pixels of a captcha picture are ink, row by row.
QList<bool> inkOf(const QImage& image)
{
    QList<bool> ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink.append(qRed(image.pixel(x, y)) < 0x40 && qBlue(image.pixel(x, y)) > 0x80);
    }
    return ink;
}

} // namespace

class TestOrderServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void versionFile_data();
    void versionFile();
    void captchaPictureAndSession();
    void orderChecks_data();
    void orderChecks();
    void orderWithoutCaptchaSession();
    void repeatedOrderWithinFiveSeconds();
    void acceptedOrderIsStored();
    void unavailable_data();
    void unavailable();
    void program();
    void programRejectsBadOptions_data();
    void programRejectsBadOptions();
    void programPrintsItsUsage_data();
    void programPrintsItsUsage();

private:
    bool startServer(OrderServerOptions options = {});
    QByteArray url(const char* path) const;
    QByteArray post(const QByteArray& body);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OrderServer> m_server;
};

void TestOrderServer::init()
{
    HttpCookieJar::instance().clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestOrderServer::cleanup()
{
    m_server.reset();
}

bool TestOrderServer::startServer(OrderServerOptions options)
{
    if (options.captcha.isEmpty())
        options.captcha = Captcha;
    if (options.storePath.isEmpty())
        options.storePath = m_dir->filePath("orders.db");
    m_server = std::make_unique<OrderServer>(options);
    return m_server->start();
}

QByteArray TestOrderServer::url(const char* path) const
{
    return "http://127.0.0.1:" + QByteArray::number(m_server->port()) + path;
}

QByteArray TestOrderServer::post(const QByteArray& body)
{
    return HttpRequest({.url = url("/ProductBuySave.Asp"), .verb = "POST", .body = body}).body;
}

void TestOrderServer::versionFile_data()
{
    QTest::addColumn<QByteArray>("option");
    QTest::addColumn<QByteArray>("expected");
    QTest::addRow("default number") << QByteArray() << QByteArray("1.60215");
    QTest::addRow("newer number") << QByteArray("1.60216") << QByteArray("1.60216");
}

void TestOrderServer::versionFile()
{
    QFETCH(QByteArray, option);
    QFETCH(QByteArray, expected);
    OrderServerOptions options;
    if (!option.isEmpty())
        options.versionNumber = option;
    QVERIFY(startServer(options));
    QCOMPARE(HttpRequest({.url = url("/old/ver/qvcap.ini")}).body, expected);
}

void TestOrderServer::captchaPictureAndSession()
{
    QVERIFY(startServer());
    const HttpReply first = HttpRequest({.url = url("/Inc/CheckCode/CheckCode.Asp")});
    const QByteArray& picture = first.body;
    const QByteArray& headers = first.headers;
    const QImage image = QImage::fromData(picture);
    QCOMPARE(image.size(), QSize(72, 16));
    QVERIFY(QRegularExpression("\r\nSet-Cookie: ASPSESSIONIDQQ=[A-Z]{24}; path=/\r\n")
                .match(QString::fromLatin1(headers))
                .hasMatch());

    // The session is known now: no new cookie, and the picture shows the same code.
    const HttpReply reply = HttpRequest({.url = url("/Inc/CheckCode/CheckCode.Asp")});
    const QByteArray& again = reply.headers;
    const QImage second = QImage::fromData(reply.body);
    QVERIFY(!again.isEmpty());
    QVERIFY(!again.contains("Set-Cookie"));
    QCOMPARE(second.size(), QSize(72, 16));

    // The code is drawn in ink (the noise specks are grey): the same code twice, another
    // code differently.
    QCOMPARE(inkOf(second), inkOf(image));
    QVERIFY(inkOf(image).count(true) > 50);
    m_server.reset();
    OrderServerOptions other;
    other.captcha = "777777";
    QVERIFY(startServer(other));
    const QImage sevens =
        QImage::fromData(HttpRequest({.url = url("/Inc/CheckCode/CheckCode.Asp")}).body);
    QCOMPARE(sevens.size(), QSize(72, 16));
    QVERIFY(inkOf(sevens) != inkOf(image));
}

void TestOrderServer::orderChecks_data()
{
    QTest::addColumn<QStringList>("overrides");
    QTest::addColumn<QString>("marker");

    QTest::addRow("valid order") << QStringList() << AcceptedMarker;
    QTest::addRow("zip code of five digits") << QStringList{"ZipCode=10008"} << ZipMarker;
    QTest::addRow("zip code of seven digits") << QStringList{"ZipCode=1000801"} << ZipMarker;
    QTest::addRow("zip code with letters") << QStringList{"ZipCode=10008A"} << ZipMarker;
    QTest::addRow("zip code checked before the telephone")
        << QStringList{"ZipCode=1", "Telephone=1"} << ZipMarker;
    QTest::addRow("telephone of ten characters")
        << QStringList{"Telephone=0106234567"} << TelephoneMarker;
    QTest::addRow("telephone of eleven characters of any kind")
        << QStringList{"Telephone=phone-abcde"} << AcceptedMarker;
    QTest::addRow("telephone checked before the e-mail")
        << QStringList{"Telephone=1", "Email=x"} << TelephoneMarker;
    QTest::addRow("e-mail without at sign")
        << QStringList{"Email=buyer.example.com"} << EmailMarker;
    QTest::addRow("e-mail without a domain dot")
        << QStringList{"Email=buyer@example"} << EmailMarker;
    QTest::addRow("e-mail with a blank") << QStringList{"Email=bu yer@example.com"} << EmailMarker;
    QTest::addRow("e-mail checked before the captcha")
        << QStringList{"Email=x", "CheckCode=000000"} << EmailMarker;
    QTest::addRow("wrong captcha") << QStringList{"CheckCode=135790"} << CaptchaMarker;
    QTest::addRow("captcha with one character more")
        << QStringList{"CheckCode=2468101"} << CaptchaMarker;
    QTest::addRow("empty captcha") << QStringList{"CheckCode="} << CaptchaMarker;
}

void TestOrderServer::orderChecks()
{
    QFETCH(QStringList, overrides);
    QFETCH(QString, marker);
    QVERIFY(startServer());
    QVERIFY(!HttpRequest({.url = url("/Inc/CheckCode/CheckCode.Asp")}).body.isEmpty());
    const QByteArray page = post(orderBody(overrides));
    QCOMPARE(markersIn(page), QStringList{marker});
    QCOMPARE(m_server->storedOrders(), marker == AcceptedMarker ? 1 : 0);
}

void TestOrderServer::orderWithoutCaptchaSession()
{
    // No picture was fetched, so this session has no code to compare with.
    QVERIFY(startServer());
    QCOMPARE(markersIn(post(orderBody({}))), QStringList{CaptchaMarker});
    QCOMPARE(m_server->storedOrders(), 0);
}

void TestOrderServer::repeatedOrderWithinFiveSeconds()
{
    QVERIFY(startServer());
    QVERIFY(!HttpRequest({.url = url("/Inc/CheckCode/CheckCode.Asp")}).body.isEmpty());
    // A rejected post does not start the five seconds; an accepted one does.
    QCOMPARE(markersIn(post(orderBody({"CheckCode=000000"}))), QStringList{CaptchaMarker});
    QCOMPARE(markersIn(post(orderBody({}))), QStringList{AcceptedMarker});
    QCOMPARE(markersIn(post(orderBody({}))), QStringList{RepostMarker});
    QCOMPARE(m_server->storedOrders(), 1);
}

void TestOrderServer::acceptedOrderIsStored()
{
    QVERIFY(startServer());
    QVERIFY(!HttpRequest({.url = url("/Inc/CheckCode/CheckCode.Asp")}).body.isEmpty());
    QCOMPARE(markersIn(post(orderBody({"Company=O'Brien \"电容\" 公司"}))),
             QStringList{AcceptedMarker});
    const QList<StoredOrder> orders = storedOrders(m_dir->filePath("orders.db"));
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.first().products, QStringLiteral("CA45 B 10uF"));
    QCOMPARE(orders.first().remark,
             QStringLiteral("数量：100<br>误差：10％<br>颜色：<br>备注：急"));
    QCOMPARE(orders.first().realName, QStringLiteral("张三"));
    QCOMPARE(orders.first().company, QStringLiteral("O'Brien \"电容\" 公司"));
    QCOMPARE(orders.first().zipCode, QStringLiteral("100080"));
    QCOMPARE(orders.first().checkCode, QString::fromLatin1(Captcha));
}

void TestOrderServer::unavailable_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("verb");
    QTest::addRow("version file") << QByteArray("/old/ver/qvcap.ini") << QByteArray();
    QTest::addRow("captcha") << QByteArray("/Inc/CheckCode/CheckCode.Asp") << QByteArray();
    QTest::addRow("order post") << QByteArray("/ProductBuySave.Asp") << QByteArray("POST");
}

void TestOrderServer::unavailable()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, verb);
    OrderServerOptions options;
    options.unavailable = true;
    QVERIFY(startServer(options));
    const HttpReply reply =
        HttpRequest({.url = url(path.constData()), .verb = verb, .body = orderBody({})});
    const QByteArray& page = reply.body;
    const QByteArray& headers = reply.headers;
    QVERIFY(page.contains("Service Unavailable"));
    QVERIFY(headers.startsWith("HTTP/1.1 503 "));
    QVERIFY(markersIn(page).isEmpty());
    QCOMPARE(m_server->storedOrders(), 0);
}

void TestOrderServer::program()
{
    QProcess server;
    server.start(ORDERSERVER_PROGRAM,
                 {"--port", "0", "--version-number", "2.5", "--captcha", "ABCDEF", "--delay", "200",
                  "--store", m_dir->filePath("program.db")});
    QVERIFY(server.waitForStarted(10000));
    QByteArray line;
    const QDeadlineTimer bound(10s);
    while (!line.endsWith('\n') && !bound.hasExpired() && server.state() == QProcess::Running) {
        if (server.waitForReadyRead(1000))
            line += server.readLine();
    }
    const auto match = QRegularExpression("^listening on 127\\.0\\.0\\.1:(\\d+)\n$")
                           .match(QString::fromLatin1(line));
    QVERIFY2(match.hasMatch(), line.constData());
    const QByteArray base = "http://127.0.0.1:" + match.captured(1).toLatin1();

    QCOMPARE(HttpRequest({.url = base + "/old/ver/qvcap.ini"}).body, QByteArray("2.5"));
    QVERIFY(!HttpRequest({.url = base + "/Inc/CheckCode/CheckCode.Asp"}).body.isEmpty());
    const QByteArray page = HttpRequest({.url = base + "/ProductBuySave.Asp",
                                         .verb = "POST",
                                         .body = orderBody({"CheckCode=abcdef"})})
                                .body;
    QCOMPARE(markersIn(page), QStringList{AcceptedMarker});
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
    QCOMPARE(storedOrders(m_dir->filePath("program.db")).size(), 1);
}

void TestOrderServer::programRejectsBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("error");
    QTest::addRow("port that is no number")
        << QStringList{"--port", "http"} << 2 << QByteArray("bad value for --port");
    QTest::addRow("certificate without its key")
        << QStringList{"--tls-cert", "server.pem"} << 2
        << QByteArray("--tls-cert and --tls-key go together");
    QTest::addRow("certificate that does not load")
        << QStringList{"--port", "0", "--tls-cert", "missing.pem", "--tls-key", "missing.key"} << 1
        << QByteArray("load the certificate and key");
    QTest::addRow("option without its value")
        << QStringList{"--port"} << 2 << QByteArray("Missing value after '--port'");
    QTest::addRow("unknown option")
        << QStringList{"--colour", "red"} << 2 << QByteArray("Unknown option 'colour'");
    // The order page refuses fewer than six characters; the picture shows six, from digits and
    // Latin letters.
    const QByteArray captcha = "--captcha takes 6 digits or Latin letters";
    QTest::addRow("captcha shorter than the order page takes")
        << QStringList{"--captcha", "ABC12"} << 2 << captcha;
    QTest::addRow("captcha longer than the picture shows")
        << QStringList{"--captcha", "ABC1234"} << 2 << captcha;
    QTest::addRow("captcha with a sign the picture cannot draw")
        << QStringList{"--captcha", "ABC-12"} << 2 << captcha;
    QTest::addRow("captcha with a blank") << QStringList{"--captcha", "ABC12 "} << 2 << captcha;
    QTest::addRow("captcha beyond Latin letters")
        << QStringList{"--captcha", "ABC12\u00C9"} << 2 << captcha;
}

void TestOrderServer::programRejectsBadOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, error);
    QProcess server;
    server.setWorkingDirectory(m_dir->path());
    server.start(ORDERSERVER_PROGRAM, arguments);
    QVERIFY(server.waitForFinished(10000));
    QCOMPARE(server.exitCode(), exitCode);
    const QByteArray errors = server.readAllStandardError();
    QVERIFY2(errors.contains(error), errors.constData());
}

void TestOrderServer::programPrintsItsUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addRow("--help") << QStringList{"--help"};
    QTest::addRow("-h") << QStringList{"-h"};
    QTest::addRow("after other options") << QStringList{"--port", "0", "--help"};
}

void TestOrderServer::programPrintsItsUsage()
{
    QFETCH(QStringList, arguments);
    QProcess server;
    server.start(ORDERSERVER_PROGRAM, arguments);
    // Not listening: it ends by itself.
    QVERIFY(server.waitForFinished(10000));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
    QCOMPARE(server.readAllStandardError(), QByteArray());
    const QByteArray usage = server.readAllStandardOutput();
    QVERIFY2(usage.startsWith("Usage: ") && usage.contains("orderserver [options]"),
             usage.constData());
    for (const char* option : {"--port <N>", "--captcha <CODE>", "--tls-cert <FILE>", "--help"})
        QVERIFY2(usage.contains(option), usage.constData());
    QVERIFY2(!usage.contains("listening on"), usage.constData());
}

QTEST_GUILESS_MAIN(TestOrderServer)
#include "tst_orderserver.moc"
