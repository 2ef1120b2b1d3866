#include "CatalogueDb.h"
#include "CatalogueFixture.h"
#include "HttpCookieJar.h"
#include "HttpRequest.h"
#include "HttpTransfer.h"
#include "LogCapture.h"
#include "OrderFormFill.h"
#include "OrderPage.h"
#include "PictureBox.h"
#include "ProcessState.h"
#include "RawHttpServer.h"
#include "RunDirectory.h"
#include "Settings.h"
#include "ShowMessage.h"
#include "SqliteStatement.h"
#include "TestShell.h"
#include "VersionCheck.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace std::chrono_literals;

namespace {

const QByteArray kCaptcha = "ABC123";
const QString kNotTrusted = QStringLiteral(
    "无法验证订单服务器的证书，未能建立安全连接，请检查设置中的 CaFile 或联系管理员。");
const QString kNoVersion = QStringLiteral("无法连接服务器");

// Runs the openssl command; its output, or nothing with the reason in *error.
std::optional<QByteArray> openssl(const QStringList& arguments, QString* error,
                                  const QByteArray& input = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("openssl", arguments);
    process.write(input);
    process.closeWriteChannel();
    // Generous bound for a key and a few signatures on a loaded machine; nothing here is timed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = "openssl " + arguments.join(' ') + ": " + process.errorString() + "\n" +
                 QString::fromLocal8Bit(process.readAll());
        return std::nullopt;
    }
    return process.readAll();
}

// A certificate authority of the test's own and server certificates it signed, all made with
// the openssl command into a temporary folder.
class TestPki
{
public:
    bool make(QString* error)
    {
        if (!m_dir.isValid())
            return false;
        // The server key is RSA: the old-protocol server needs a cipher suite without ECDHE.
        return makeAuthority("ca", "Corvatin Test CA", error) &&
               makeAuthority("other-ca", "Corvatin Other CA", error) &&
               run({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", path("server.key"),
                    "-out", path("server.csr"), "-subj", "/CN=127.0.0.1"},
                   error) &&
               sign("server", "ca", "IP:127.0.0.1", error) &&
               sign("other-host", "ca", "DNS:other.example", error) &&
               sign("other-ca-server", "other-ca", "IP:127.0.0.1", error);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The authority's certificate.
    QString ca(const QString& name) const { return path(name + ".pem"); }
    QString certificate(const QString& name) const { return path(name + ".pem"); }
    QString key() const { return path("server.key"); }

private:
    bool run(const QStringList& arguments, QString* error)
    {
        return openssl(arguments, error).has_value();
    }

    bool makeAuthority(const QString& name, const QString& subject, QString* error)
    {
        return run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", path(name + ".key"), "-out", ca(name), "-days", "2",
                    "-subj", "/CN=" + subject, "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                   error);
    }

    // The server key's certificate for subjectAltName, signed by the authority.
    bool sign(const QString& name, const QString& authority, const QString& altName, QString* error)
    {
        QFile extensions(path(name + ".ext"));
        if (!extensions.open(QIODevice::WriteOnly) ||
            extensions.write("subjectAltName=" + altName.toLatin1() + "\n") <= 0)
            return false;
        extensions.close();
        return run({"x509", "-req", "-in", path("server.csr"), "-CA", ca(authority), "-CAkey",
                    path(authority + ".key"), "-CAcreateserial", "-days", "2", "-extfile",
                    extensions.fileName(), "-out", certificate(name)},
                   error);
    }

    QTemporaryDir m_dir;
};

// A server program the test starts and stops, and the port it says it listens on.
class ServerProcess
{
public:
    ~ServerProcess()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Starts the program and reads the port from the first line matching pattern.
    bool start(const QString& program, const QStringList& arguments, const QString& pattern,
               const QString& workingDirectory = {})
    {
        m_process.setWorkingDirectory(workingDirectory);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        const QRegularExpression portLine(pattern);
        QByteArray output;
        // A generous bound for the program to start listening; nothing here is timed.
        const QDeadlineTimer bound(10s);
        while (!bound.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(1000);
            output += m_process.readAll();
            const QRegularExpressionMatch match = portLine.match(QString::fromLatin1(output));
            if (match.hasMatch()) {
                m_port = match.captured(1).toInt();
                return true;
            }
        }
        m_output = output + m_process.readAllStandardError();
        return false;
    }

    QByteArray base() const { return "https://127.0.0.1:" + QByteArray::number(m_port); }
    QByteArray output() const { return m_output; }

private:
    QProcess m_process;
    int m_port = 0;
    QByteArray m_output;
};

int storedOrders(const QString& path)
{
    SqliteConnection db;
    if (!db.open(path, SQLITE_OPEN_READONLY))
        return -1;
    SqliteStatement query(db, "SELECT count(*) FROM orders");
    return query.step() == SqliteStatement::Step::Row ? int(query.columnInteger(0)) : -1;
}

} // namespace

// The order page and the version check over HTTPS, against the reference order server started
// with a certificate of the test's own authority.
class TestHttps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void trustedServer();
    void secureSessionCookieStaysOnHttps_data();
    void secureSessionCookieStaysOnHttps();
    void refusedServer_data();
    void refusedServer();
    void oldProtocolRefused();
    void extraAuthoritiesAddToTheDirectory_data();
    void extraAuthoritiesAddToTheDirectory();

private:
    // Starts the order server with the named certificate and points the settings at it.
    void startOrderServer(const QString& certificate, const QString& caFile);
    template <typename T> T* control(const char* name) { return m_page->findChild<T*>(name); }
    QString orderStore() const { return m_runDir.filePath("orders.db"); }

    TestPki m_pki;
    QTemporaryDir m_runDir;
    CatalogueDb m_db;
    TestShell m_shell{m_db};
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<OrderPage> m_page;
    std::vector<MessageRequest> m_messages;
};

void TestHttps::initTestCase()
{
    QString error;
    QVERIFY2(m_pki.make(&error), qPrintable(error));
    setRunDirectory(m_runDir.path());
    QVERIFY(QDir(m_runDir.path()).mkpath("db"));
    QVERIFY(createCatalogue(runPath("\\db\\vornix.dat")));
    QVERIFY(m_db.OpenCatalogue(runPath("\\db\\vornix.dat"), QString()));
    m_db.BindRecordset();
    setMessageWindowRunner([this] {
        m_messages.push_back(processState().messageRequest);
        processState().messageRequest.result = 1;
    });
}

void TestHttps::init()
{
    HttpCookieJar::instance().clear();
    QFile::remove(orderStore());
    QVERIFY(m_db.ExecuteStatement("delete from manage"));
    m_messages.clear();
    m_page = std::make_unique<OrderPage>(m_shell);
}

void TestHttps::cleanup()
{
    m_page.reset();
    m_server.reset();
}

void TestHttps::startOrderServer(const QString& certificate, const QString& caFile)
{
    m_server = std::make_unique<ServerProcess>();
    QVERIFY2(m_server->start(ORDERSERVER_PROGRAM,
                             {"--port", "0", "--captcha", QString::fromLatin1(kCaptcha), "--store",
                              orderStore(), "--tls-cert", certificate, "--tls-key", m_pki.key()},
                             "^listening on 127\\.0\\.0\\.1:(\\d+)\n"),
             m_server->output().constData());
    Settings local;
    local.OrderServerBase = QString::fromLatin1(m_server->base());
    local.CaFile = caFile;
    useSettings(local);
}

void TestHttps::trustedServer()
{
    startOrderServer(m_pki.certificate("server"), m_pki.ca("ca"));
    LogCapture log;
    m_page->OpenOrderPage(); // fetches the captcha
    QCOMPARE(control<PictureBox>("PicBOX3")->picture().size(), QSize(72, 16));
    QVERIFY(m_messages.empty());

    fillOrderForm(m_page.get());
    m_page->SubmitOrder();
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, QStringLiteral("Thank you!"));
    QCOMPARE(storedOrders(orderStore()), 1);
    QCOMPARE(m_db.QueryCount("select * from manage"), 1);

    QLabel statusLine;
    CheckForUpdate(&statusLine);
    QCOMPARE(m_messages.size(), size_t(2));
    QCOMPARE(m_messages[1].title, QStringLiteral("未发现新版本"));
    QCOMPARE(log.warnings("corvatin.http"), QStringList());
}

void TestHttps::secureSessionCookieStaysOnHttps_data()
{
    QTest::addColumn<QByteArray>("setCookie"); // what the plain HTTP server sets
    QTest::addColumn<bool>("kept");
    QTest::addRow("a secure cookie") << QByteArray("planted=1; Secure") << false;
    QTest::addRow("the session's name") << QByteArray("ASPSESSIONIDQQ=forged") << false;
    QTest::addRow("the session's name and path")
        << QByteArray("ASPSESSIONIDQQ=forged; path=/") << false;
    // libcurl takes names in any case for the same cookie.
    QTest::addRow("the session's name in another case")
        << QByteArray("aspsessionidqq=other; path=/") << false;
    QTest::addRow("another name") << QByteArray("planted=1; path=/") << true;
}

void TestHttps::secureSessionCookieStaysOnHttps()
{
    QFETCH(QByteArray, setCookie);
    QFETCH(bool, kept);
    startOrderServer(m_pki.certificate("server"), m_pki.ca("ca"));
    RawHttpServer plain;
    QVERIFY(plain.start());
    plain.setReply("/echo",
                   {RawHttpServer::reply("done", "Set-Cookie: " + setCookie + "\r\n"), {}});

    m_page->OpenOrderPage();
    const QList<QByteArray> jar = HttpCookieJar::instance().lines();
    QCOMPARE(jar.size(), 1);
    // A cookie-file line: domain, subdomains, path, secure, expiry, name, value.
    QCOMPARE(jar[0].split('\t').value(3), QByteArray("TRUE"));
    QCOMPARE(jar[0].split('\t').value(5), QByteArray("ASPSESSIONIDQQ"));

    // The same host over plain HTTP: libcurl alone would send it, and take a secure cookie from
    // there, 127.0.0.1 being loopback; nor may a plain cookie of its name replace it.
    QCOMPARE(HttpRequest({.url = plain.url("/echo")}).body, QByteArray("done"));
    QCOMPARE(RawHttpServer::headerValues(plain.requests().value(0), "Cookie"), QByteArrayList());
    const QList<QByteArray> after = HttpCookieJar::instance().lines();
    QVERIFY2(after.contains(jar[0]), after.join('\n').constData());
    QCOMPARE(after.size(), kept ? 2 : 1);
    // Over HTTPS it still goes: the order finds the captcha's session.
    fillOrderForm(m_page.get());
    m_page->SubmitOrder();
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, QStringLiteral("Thank you!"));
    QCOMPARE(HttpCookieJar::instance().lines(), after);
}

void TestHttps::refusedServer_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("caFile"); // "ca": the test authority's file
    QTest::addColumn<QString>("reason"); // pattern of libcurl's text in each warning
    QTest::addRow("authority not trusted without CaFile")
        << "server" << QString()
        << "SSL peer certificate or SSH remote key was not OK: SSL certificate problem: unable to "
           "get local issuer certificate";
    QTest::addRow("certificate for another host name")
        << "other-host"
        << "ca"
        << "SSL peer certificate or SSH remote key was not OK: SSL: no alternative certificate "
           "subject name matches target host name '127\\.0\\.0\\.1'";
    QTest::addRow("CaFile that does not exist")
        << "server"
        << "missing.pem"
        << "Problem with the SSL CA cert \\(path\\? access rights\\?\\).*";
}

void TestHttps::refusedServer()
{
    QFETCH(QString, certificate);
    QFETCH(QString, caFile);
    QFETCH(QString, reason);
    startOrderServer(m_pki.certificate(certificate), caFile == "ca"     ? m_pki.ca("ca")
                                                     : caFile.isEmpty() ? QString()
                                                                        : m_pki.path(caFile));
    LogCapture log;

    // Not as if the server were busy: waiting will not help.
    m_page->OpenOrderPage();
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].text, kNotTrusted);
    QCOMPARE(control<QLabel>("Label14")->text(), kNotTrusted);
    fillOrderForm(m_page.get());
    m_page->SubmitOrder();
    QCOMPARE(control<QLabel>("Label14")->text(), kNotTrusted);
    QLabel statusLine;
    CheckForUpdate(&statusLine);
    QCOMPARE(m_messages.size(), size_t(2));
    QCOMPARE(m_messages[1].title, kNoVersion);

    QCOMPARE(storedOrders(orderStore()), 0);
    QCOMPARE(m_db.QueryCount("select * from manage"), 0);
    // The captcha, the post and the version file, each with its reason.
    const QStringList warnings = log.warnings("corvatin.http");
    QCOMPARE(warnings.size(), 3);
    const QRegularExpression expected(QRegularExpression::anchoredPattern(
        "HTTP \"(GET|POST)\" \"" +
        QRegularExpression::escape(QString::fromLatin1(m_server->base())) +
        "/[^\"]+\": " + reason));
    for (const QString& warning : warnings)
        QVERIFY2(expected.match(warning).hasMatch(), qPrintable(warning));
}

void TestHttps::oldProtocolRefused()
{
    // openssl's own server, offering TLS 1.1 only, with a cipher suite OpenSSL 3 still allows
    // there at security level 0; it serves the version file from its folder.
    QTemporaryDir site;
    QVERIFY(QDir(site.path()).mkpath("old/ver"));
    QFile version(site.filePath("old/ver/qvcap.ini"));
    QVERIFY(version.open(QIODevice::WriteOnly));
    version.write("1.60216");
    version.close();
    ServerProcess server;
    const QStringList tls11 = {"-tls1_1", "-cipher", "AES128-SHA:@SECLEVEL=0"};
    if (!server.start("openssl",
                      QStringList{"s_server", "-accept", "127.0.0.1:0", "-cert",
                                  m_pki.certificate("server"), "-key", m_pki.key(), "-WWW"} +
                          tls11,
                      "ACCEPT 127\\.0\\.0\\.1:(\\d+)\n", site.path()))
        QSKIP(qPrintable("the system's openssl cannot serve TLS 1.1: " + server.output()));
    // The server really speaks TLS 1.1 to a client that allows it.
    QString error;
    const std::optional<QByteArray> served =
        openssl(QStringList{"s_client", "-connect", QString::fromLatin1(server.base().mid(8)),
                            "-CAfile", m_pki.ca("ca"), "-quiet"} +
                    tls11,
                &error, "GET /old/ver/qvcap.ini HTTP/1.0\r\n\r\n");
    if (!served || !served->contains("1.60216"))
        QSKIP(qPrintable("the system's openssl cannot speak TLS 1.1: " + error));

    Settings local;
    local.OrderServerBase = QString::fromLatin1(server.base());
    local.CaFile = m_pki.ca("ca");
    useSettings(local);
    LogCapture log;
    QLabel statusLine;
    CheckForUpdate(&statusLine);
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, kNoVersion);
    const QStringList warnings = log.warnings("corvatin.http");
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains("SSL connect error") && warnings[0].contains("protocol version"),
             qPrintable(warnings[0]));
}

void TestHttps::extraAuthoritiesAddToTheDirectory_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("withCaFile");
    QTest::addColumn<bool>("trusted");
    QTest::addRow("the directory's authority, with an extra file") << "server" << true << true;
    QTest::addRow("the file's authority") << "other-ca-server" << true << true;
    QTest::addRow("the file's authority without the file") << "other-ca-server" << false << false;
}

// The system's directory cannot be changed by a test: a folder of the same kind stands in for
// it at the transfer below the settings.
void TestHttps::extraAuthoritiesAddToTheDirectory()
{
    QFETCH(QString, certificate);
    QFETCH(bool, withCaFile);
    QFETCH(bool, trusted);
    QTemporaryDir directory;
    QVERIFY(QFile::copy(m_pki.ca("ca"), directory.filePath("ca.pem")));
    QString error;
    QVERIFY2(openssl({"rehash", directory.path()}, &error), qPrintable(error));
    startOrderServer(m_pki.certificate(certificate), {});

    HttpTransferRequest request;
    request.origin = m_server->base() + '/';
    request.tls = true;
    request.target = "/old/ver/qvcap.ini";
    request.method = "GET";
    request.caDirectory = QFile::encodeName(directory.path());
    if (withCaFile)
        request.caFile = QFile::encodeName(m_pki.ca("other-ca"));
    const std::atomic<bool> abandoned = false;
    const HttpTransferResult result = performHttpTransfer(request, abandoned);
    QVERIFY2(result.complete == trusted, result.error.constData());
    QCOMPARE(result.body, trusted ? QByteArray("1.60215") : QByteArray());
}

QTEST_MAIN(TestHttps)
#include "tst_https.moc"
