#include "CatalogueDb.h"
#include "HttpCookieJar.h"
#include "HttpRequest.h"
#include "OrderPage.h"
#include "PictureBox.h"
#include "ProcessState.h"
#include "RawHttpServer.h"
#include "Settings.h"
#include "ShowMessage.h"
#include "StreamingServer.h"
#include "TestShell.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <sys/socket.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr char CaptchaPath[] = "/Inc/CheckCode/CheckCode.Asp";
constexpr qsizetype MB = 1024 * 1024;
// Short waiting limit for the servers that never finish; HttpRequest gives up after it.
constexpr auto IdleLimit = 800ms;
// Waiting limit for exchanges that end on their own, long enough for a loaded machine.
constexpr auto LongLimit = 30s;
// Bounds a hang where the exchange must give up at IdleLimit: generous for a loaded machine,
// yet shorter than any of the slow servers would keep it going.
constexpr auto GivenUpWithin = 20s;
// More than any server sends that is still served in full: a client without the cap takes it
// all and returns it, instead of filling memory until its waiting limit.
constexpr qsizetype Flood = 256 * MB;

bool sendAll(int socket, QByteArrayView bytes)
{
    return StreamingServer::sendAll(socket, bytes);
}

// Waits in small steps so that the server's end is not held up.
void pause(std::chrono::milliseconds time, const std::atomic<bool>& stopping)
{
    for (auto waited = 0ms; waited < time && !stopping; waited += 20ms)
        std::this_thread::sleep_for(20ms);
}

// Sends body bytes until told to stop, the client goes away or limit bytes went out.
void stream(int socket, const std::atomic<bool>& stopping, qsizetype limit, bool chunked)
{
    const QByteArray block(64 * 1024, 'x');
    const QByteArray chunk = QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n";
    for (qsizetype sent = 0; sent < limit && !stopping; sent += block.size()) {
        if (!sendAll(socket, chunked ? chunk : block))
            return;
    }
    if (chunked)
        sendAll(socket, "0\r\n\r\n");
}

using Behaviour = StreamingServer::Behaviour;

const Behaviour floodBody = [](int socket, const QByteArray&, const std::atomic<bool>& stopping) {
    if (sendAll(socket, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"))
        stream(socket, stopping, Flood, false);
};

const Behaviour floodChunks = [](int socket, const QByteArray&, const std::atomic<bool>& stopping) {
    if (sendAll(socket, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
        stream(socket, stopping, Flood, true);
};

const Behaviour resetMidBody = [](int socket, const QByteArray&,
                                  const std::atomic<bool>& stopping) {
    sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
    sendAll(socket, QByteArray(3000, 'x'));
    pause(100ms, stopping);
    // Closing with a zero linger time resets the connection instead of ending it.
    const linger reset{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
};

const Behaviour neverReplies = [](int, const QByteArray&, const std::atomic<bool>& stopping) {
    pause(60s, stopping);
};

const Behaviour dripBody = [](int socket, const QByteArray&, const std::atomic<bool>& stopping) {
    sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
    while (!stopping && sendAll(socket, "x"))
        pause(1s, stopping);
};

const Behaviour dripHeaders = [](int socket, const QByteArray&, const std::atomic<bool>& stopping) {
    for (const char c : QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")) {
        if (stopping || !sendAll(socket, QByteArrayView(&c, 1)))
            return;
        pause(1s, stopping);
    }
};

// A 50 MB picture: a BMP header that announces its size, then the pixels.
QByteArray bigBmpHeader()
{
    const qint32 width = 5000, height = 2621;
    QByteArray header(54, '\0');
    auto put32 = [&header](int at, qint32 value) { qToLittleEndian(value, header.data() + at); };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, 54 + width * height * 4);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    header[26] = 1;
    header[28] = 32;
    return header;
}

const Behaviour bigPictureAnnounced = [](int socket, const QByteArray&,
                                         const std::atomic<bool>& stopping) {
    if (sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Type: image/bmp\r\nContent-Length: " +
                            QByteArray::number(50 * MB) + "\r\n\r\n" + bigBmpHeader()))
        stream(socket, stopping, 50 * MB - 54, false);
};

const Behaviour bigPictureChunked = [](int socket, const QByteArray&,
                                       const std::atomic<bool>& stopping) {
    if (sendAll(socket,
                "HTTP/1.1 200 OK\r\nContent-Type: image/bmp\r\nTransfer-Encoding: chunked\r\n\r\n"))
        stream(socket, stopping, 50 * MB, true);
};

// The peak memory of the process, in bytes, since the last resetPeakMemory().
qint64 peakMemory()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Resets the peak; says why it cannot be watched, empty where it can.
QString resetPeakMemory()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // AddressSanitizer holds freed memory back to catch late uses, ThreadSanitizer keeps shadow
    // memory beside every byte: the peak says nothing about what the program keeps. The normal
    // build checks the bound.
    return "peak memory not checked: a sanitizer build's peak says nothing";
#else
    QFile clear("/proc/self/clear_refs");
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return "peak memory not checked: /proc/self/clear_refs cannot be written (" +
               clear.errorString() + ")";
    if (peakMemory() < 0)
        return "peak memory not checked: no VmHWM in /proc/self/status";
    return {};
#endif
}

// How much the process's peak memory grew since the watch was made. Where the peak cannot be
// watched, the test checks it last and skips it loudly: `unwatched` says why.
struct PeakMemoryWatch
{
    const QString unwatched = resetPeakMemory();
    const qint64 before = peakMemory();
    qint64 growthInMb() const { return (peakMemory() - before) / MB; }
};

// A body of `size` bytes that shows where each byte came from.
QByteArray patternedBody(qsizetype size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char('a' + i % 23);
    return body;
}

QByteArray chunked(const QByteArray& body)
{
    constexpr qsizetype Piece = 100000;
    QByteArray wire = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (qsizetype at = 0; at < body.size(); at += Piece) {
        const QByteArray piece = body.mid(at, Piece);
        wire += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return wire + "0\r\n\r\n";
}

QByteArray headerLines(int count, const QByteArray& line)
{
    QByteArray lines;
    lines.reserve(count * (line.size() + 2));
    for (int i = 0; i < count; ++i)
        lines += line + "\r\n";
    return lines;
}

} // namespace

class TestHostileServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void streamingServer_data();
    void streamingServer();
    void cannedReply_data();
    void cannedReply();
    void bodyAtItsCap_data();
    void bodyAtItsCap();
    void cookieForAnotherHost_data();
    void cookieForAnotherHost();
    void captchaThatIsNoPicture_data();
    void captchaThatIsNoPicture();
    void captchaOfFiftyMegabytes();

private:
    // Checks that the HTTP layer still answers a plain request after a hostile one.
    void checkStillWorks();

    RawHttpServer m_server;
};

void TestHostileServer::init()
{
    HttpCookieJar::instance().clear();
    if (m_server.port() == 0) {
        QVERIFY(m_server.start());
        m_server.setReply("/fine", {RawHttpServer::reply("fine"), {}});
    }
}

void TestHostileServer::checkStillWorks()
{
    QCOMPARE(HttpRequest({.url = m_server.url("/fine")}).body, QByteArray("fine"));
}

void TestHostileServer::streamingServer_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<bool>("waitsForTheLimit");

    QTest::addRow("256 MB body, no length announced") << floodBody << false;
    QTest::addRow("256 MB in chunks") << floodChunks << false;
    QTest::addRow("reset in the middle of the body") << resetMidBody << false;
    QTest::addRow("reply that never comes") << neverReplies << true;
    QTest::addRow("body of one byte a second") << dripBody << true;
    QTest::addRow("headers of one byte a second") << dripHeaders << true;
    QTest::addRow("50 MB picture, length announced") << bigPictureAnnounced << false;
    QTest::addRow("50 MB picture in chunks") << bigPictureChunked << false;
}

void TestHostileServer::streamingServer()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(bool, waitsForTheLimit);

    StreamingServer server(behaviour);
    QVERIFY(server.start());
    const PeakMemoryWatch memory;
    QElapsedTimer clock;
    clock.start();
    const auto limit = waitsForTheLimit ? std::chrono::milliseconds(IdleLimit) : LongLimit;
    const QByteArray body = HttpRequest({.url = server.url(CaptchaPath), .timeout = limit}).body;
    const auto took = std::chrono::milliseconds(clock.elapsed());

    QCOMPARE(body, QByteArray());
    // Bounds a hang only, with room for a loaded machine: a server that keeps the exchange going
    // is given up at the limit, and one that sends too much, resets or announces too much is
    // given up long before it.
    if (waitsForTheLimit)
        QVERIFY2(took < GivenUpWithin, qPrintable(QString::number(took.count())));
    else
        QVERIFY2(took < LongLimit, qPrintable(QString::number(took.count())));
    checkStillWorks();
    // The body stops at its cap of 8 MB: far less kept than the server sent.
    if (!memory.unwatched.isEmpty())
        QSKIP(qPrintable(memory.unwatched));
    QVERIFY2(memory.growthInMb() < 16, qPrintable(QString::number(memory.growthInMb())));
}

void TestHostileServer::cannedReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("cookies");

    QTest::addRow("10 MB of headers")
        << RawHttpServer::reply("small",
                                headerLines(10 * 1024, "X-Filler: " + QByteArray(1000, 'f')))
        << QByteArray() << 0;
    QTest::addRow("120 KB of short header lines")
        << RawHttpServer::reply("small", headerLines(2000, "X-Filler: " + QByteArray(50, 'f')))
        << QByteArray() << 0;
    QTest::addRow("one header line of 1 MB")
        << RawHttpServer::reply("small", "X-Filler: " + QByteArray(MB, 'f') + "\r\n")
        << QByteArray() << 0;
    // Headers longer than the raw-header buffer: the body comes, the cookies do not.
    QTest::addRow("1,000 Set-Cookie lines")
        << RawHttpServer::reply("ok", headerLines(1000, "Set-Cookie: session=ABCDEFGHIJ; path=/"))
        << QByteArray("ok") << 0;
    QTest::addRow("1,000 different cookies") << RawHttpServer::reply("ok", [] {
        QByteArray lines;
        for (int i = 0; i < 1000; ++i)
            lines += "Set-Cookie: c" + QByteArray::number(i) + "=v\r\n";
        return lines;
    }()) << QByteArray("ok") << 0;
    QTest::addRow("chunk size that is no number")
        << QByteArray(
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n")
        << QByteArray() << 0;
    QTest::addRow("chunk size beyond any length")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "FFFFFFFFFFFFFFFFFFFF\r\nhello\r\n0\r\n\r\n")
        << QByteArray() << 0;
    QTest::addRow("chunks cut before their end")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nhello")
        << QByteArray() << 0;
    QTest::addRow("body shorter than announced")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello") << QByteArray() << 0;
    QTest::addRow("no status line") << QByteArray("hello") << QByteArray() << 0;
    QTest::addRow("cookie with the reply")
        << RawHttpServer::reply("ok", "Set-Cookie: a=1\r\n") << QByteArray("ok") << 1;
}

void TestHostileServer::cannedReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, body);
    QFETCH(int, cookies);

    m_server.setReply("/hostile", {reply, {}});
    const PeakMemoryWatch memory;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(HttpRequest({.url = m_server.url("/hostile"), .timeout = LongLimit}).body, body);
    // Bounds a hang only: every reply here ends the exchange by itself, long before the limit.
    QVERIFY(clock.elapsed() < std::chrono::milliseconds(LongLimit).count());
    QCOMPARE(HttpCookieJar::instance().lines().size(), cookies);
    checkStillWorks();
    if (!memory.unwatched.isEmpty())
        QSKIP(qPrintable(memory.unwatched));
    QVERIFY2(memory.growthInMb() < 16, qPrintable(QString::number(memory.growthInMb())));
}

void TestHostileServer::bodyAtItsCap_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("inChunks");
    QTest::addColumn<bool>("taken");
    // The body's cap, 8 MB, is 8 × 1,024 × 1,024 = 8,388,608 bytes.
    QTest::addRow("8 MB, length announced") << qsizetype(8388608) << false << true;
    QTest::addRow("8 MB and 1 byte, length announced") << qsizetype(8388609) << false << false;
    QTest::addRow("8 MB in chunks") << qsizetype(8388608) << true << true;
    QTest::addRow("8 MB and 1 byte in chunks") << qsizetype(8388609) << true << false;
}

void TestHostileServer::bodyAtItsCap()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, inChunks);
    QFETCH(bool, taken);
    const QByteArray sent = patternedBody(size);
    m_server.setReply("/big", {inChunks ? chunked(sent) : RawHttpServer::reply(sent), {}});
    const QByteArray body = HttpRequest({.url = m_server.url("/big"), .timeout = LongLimit}).body;
    // A reply beyond the cap is no reply at all, not its first 8 MB.
    QCOMPARE(body.size(), taken ? size : 0);
    if (taken)
        QVERIFY(body == sent);
    checkStillWorks();
}

void TestHostileServer::cookieForAnotherHost_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addRow("another domain") << QByteArray("; domain=example.com");
    QTest::addRow("a top-level domain") << QByteArray("; domain=.com");
    QTest::addRow("another address") << QByteArray("; domain=127.0.0.2");
    QTest::addRow("part of the address") << QByteArray("; domain=0.0.1");
}

void TestHostileServer::cookieForAnotherHost()
{
    QFETCH(QByteArray, attributes);
    m_server.setReply("/set", {RawHttpServer::reply("ok", "Set-Cookie: foreign=1" + attributes +
                                                              "\r\nSet-Cookie: own=2\r\n"),
                               {}});
    m_server.setReply("/echo", {RawHttpServer::reply("echo"), {}});
    QCOMPARE(HttpRequest({.url = m_server.url("/set")}).body, QByteArray("ok"));

    const QList<QByteArray> jar = HttpCookieJar::instance().lines();
    QCOMPARE(jar.size(), 1);
    QVERIFY(jar.first().startsWith("127.0.0.1\t"));
    QVERIFY(jar.first().endsWith("\town\t2"));
    // Neither the server itself nor another name for it gets the foreign cookie.
    for (const QByteArray& host : {QByteArray("127.0.0.1"), QByteArray("localhost")}) {
        const int seen = int(m_server.requests().size());
        QCOMPARE(HttpRequest({.url = m_server.url("/echo", host)}).body, QByteArray("echo"));
        const QByteArray request = m_server.requests().value(seen);
        QVERIFY(!request.contains("foreign"));
    }
}

void TestHostileServer::captchaThatIsNoPicture_data()
{
    QTest::addColumn<QByteArray>("reply");

    QTest::addRow("error page") << QByteArray(
        "<html><body>500 Internal Server Error</body></html>");
    static const char randomBytes[] = "\x00\xff\x13\x37\x80\x81garbage";
    QTest::addRow("random bytes") << QByteArray(randomBytes, sizeof randomBytes - 1);
    QTest::addRow("picture that claims 30000 x 30000 pixels") << [] {
        QByteArray header = bigBmpHeader();
        qToLittleEndian(qint32(30000), header.data() + 18);
        qToLittleEndian(qint32(30000), header.data() + 22);
        return header + QByteArray(1000, '\0');
    }();
    QTest::addRow("cut-off picture") << QByteArray("GIF89a\x48\x00\x10\x00\xf7\x00", 12);
}

void TestHostileServer::captchaThatIsNoPicture()
{
    QFETCH(QByteArray, reply);
    m_server.setReply(CaptchaPath,
                      {RawHttpServer::reply(reply, "Content-Type: image/bmp\r\n"), {}});
    Settings local;
    local.OrderServerBase = QStringLiteral("http://127.0.0.1:%1").arg(m_server.port());
    useSettings(local);
    std::vector<MessageRequest> messages;
    setMessageWindowRunner([&messages] { messages.push_back(processState().messageRequest); });

    CatalogueDb db;
    TestShell shell(db);
    OrderPage page(shell);
    page.FetchCaptcha();
    setMessageWindowRunner({});

    // The server answered: a picture that cannot be shown is no connection failure.
    QVERIFY(messages.empty());
    QVERIFY(page.findChild<PictureBox*>("PicBOX3")->picture().isNull());
}

void TestHostileServer::captchaOfFiftyMegabytes()
{
    StreamingServer server(bigPictureAnnounced);
    QVERIFY(server.start());
    Settings local;
    local.OrderServerBase = QString::fromLatin1(server.url({}));
    useSettings(local);
    std::vector<MessageRequest> messages;
    setMessageWindowRunner([&messages] { messages.push_back(processState().messageRequest); });

    CatalogueDb db;
    TestShell shell(db);
    OrderPage page(shell);
    const PeakMemoryWatch memory;
    page.FetchCaptcha();
    setMessageWindowRunner({});

    // Refused like no answer at all, without holding the picture.
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].text, QStringLiteral("暂时无法与服务器连接，请稍候再试。"));
    QVERIFY(page.findChild<PictureBox*>("PicBOX3")->picture().isNull());
    if (!memory.unwatched.isEmpty())
        QSKIP(qPrintable(memory.unwatched));
    QVERIFY2(memory.growthInMb() < 16, qPrintable(QString::number(memory.growthInMb())));
}

QTEST_MAIN(TestHostileServer)
#include "tst_hostileserver.moc"
