/*
 * Checks that cookies set by a local RawHttpServer's replies go into the HttpCookieJar singleton
 * and come back with later HttpRequest calls. init empties the jar and starts a new server for
 * each test, with fixed replies at the order path and /echo. A test sets a reply carrying
 * Set-Cookie lines, makes one or more requests, then reads the Cookie lines of the server's
 * recorded requests through cookiesOf. captchaThenPost runs the captcha-then-order sequence and
 * returns what the post carried, or a one-item marker list when a step fails, so the failure shows
 * in the comparison.
 */
#include "HttpCookieJar.h"
#include "HttpRequest.h"
#include "RawHttpServer.h"

#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Each test sets its cookies in the captcha reply, and the post to OrderPath is where they must
// come back.
constexpr char CaptchaPath[] = "/Inc/CheckCode/CheckCode.Asp";
constexpr char OrderPath[] = "/ProductBuySave.Asp";

// The cookies of a request's Cookie lines, sorted: the order libcurl writes them in is its own.
QByteArrayList cookiesOf(const QByteArray& request)
{
    QByteArrayList cookies;
    for (const QByteArray& line : RawHttpServer::headerValues(request, "Cookie")) {
        // Splitting only on ';' keeps a value that holds '=' whole: "a=1; b=x=1" gives {"a=1",
        // "b=x=1"}.
        for (const QByteArray& cookie : line.split(';'))
            cookies.append(cookie.trimmed());
    }
    // After sorting, a test can compare against a literal list written in alphabetical order.
    std::sort(cookies.begin(), cookies.end());
    return cookies;
}

} // namespace

// Each slot runs once per row of its _data slot, with init before every run.
class TestHttpCookies : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void sentWithTheOrderPost_data();
    void sentWithTheOrderPost();
    void serverChangesAndDeletesItsCookies();
    void expiresWhileKept();
    void failedReplyLeavesNoCookie();
    void callersOwnCookieLineIsSentInstead();
    void exchangesAtTheSameTimeKeepEachOthersCookies();

private:
    // Fetches the captcha picture, which sets cookies, then posts the order to url.
    QByteArrayList captchaThenPost(const QByteArray& setCookie, const QByteArray& url);

    // Replaced in each init, so every test starts with an empty request log and
    // requests().value(0) is that test's first request.
    std::unique_ptr<RawHttpServer> m_server;
};

void TestHttpCookies::init()
{
    // Cookies from an earlier test would otherwise reach this test's requests.
    HttpCookieJar::instance().clear();
    m_server = std::make_unique<RawHttpServer>();
    QVERIFY(m_server->start());
    m_server->setReply(OrderPath, {RawHttpServer::reply("ok"), {}});
    m_server->setReply("/echo", {RawHttpServer::reply("done"), {}});
}

QByteArrayList TestHttpCookies::captchaThenPost(const QByteArray& setCookie, const QByteArray& url)
{
    // The body only shows that the captcha exchange completed; the Set-Cookie lines are the point.
    m_server->setReply(CaptchaPath, {RawHttpServer::reply("GIF89a", setCookie), {}});
    // A marker list never equals an expected cookie list, so a failed fetch fails the comparison
    // with its reason visible.
    if (HttpRequest({.url = m_server->url(CaptchaPath)}).body != "GIF89a")
        return {"captcha failed"};
    // The count before the post lets the size check confirm that exactly one new request, the
    // post, arrived.
    const int before = int(m_server->requests().size());
    // The reply is discarded; only the request the server recorded is checked.
    HttpRequest({.url = url, .verb = "POST", .body = "CheckCode=1234"}).body;
    const QList<QByteArray> requests = m_server->requests();
    if (requests.size() != before + 1)
        return {"post did not arrive"};
    return cookiesOf(requests.last());
}

void TestHttpCookies::sentWithTheOrderPost_data()
{
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<QByteArray>("host");
    // The post's cookies, sorted as cookiesOf returns them; an empty list means no cookie may be
    // sent.
    QTest::addColumn<QByteArrayList>("sent");

    // The captcha is always fetched from this host, so rows posting elsewhere test host matching.
    const QByteArray here = "127.0.0.1";
    QTest::addRow("session cookie for the whole site")
        << QByteArray("Set-Cookie: ASPSESSIONIDQQ=ABCDEF; path=/\r\n") << here
        << QByteArrayList{"ASPSESSIONIDQQ=ABCDEF"};
    QTest::addRow("no path: the whole host, not only the picture's folder")
        << QByteArray("Set-Cookie: id=1\r\n") << here << QByteArrayList{"id=1"};
    QTest::addRow("two lines, one in lower case, a value with an equals sign")
        << QByteArray("Set-Cookie: a=1\r\nset-cookie: b=x=1; path=/\r\n") << here
        << QByteArrayList{"a=1", "b=x=1"};
    QTest::addRow("another host") << QByteArray("Set-Cookie: id=1; path=/\r\n")
                                  << QByteArray("localhost") << QByteArrayList{};
    QTest::addRow("a header that only mentions the name")
        << QByteArray("X-Set-Cookie: a=1\r\nX-Note: Set-Cookie: b=2\r\n") << here
        << QByteArrayList{};
    QTest::addRow("expiry in the future")
        << QByteArray("Set-Cookie: id=1; expires=Fri, 01 Jan 2100 00:00:00 GMT\r\n") << here
        << QByteArrayList{"id=1"};
    // An expiry already past drops the cookie on arrival, so the post carries nothing.
    QTest::addRow("expiry in the past")
        << QByteArray("Set-Cookie: id=1; expires=Thu, 01-Jan-1998 00:00:00 GMT\r\n") << here
        << QByteArrayList{};
    QTest::addRow("max-age zero") << QByteArray("Set-Cookie: id=1; max-age=0\r\n") << here
                                  << QByteArrayList{};
    // Max-Age 3600 outranks the past expires date, so the cookie is kept.
    QTest::addRow("max-age overrides a past expiry")
        << QByteArray("Set-Cookie: id=1; expires=Thu, 01-Jan-1998 00:00:00 GMT; Max-Age=3600\r\n")
        << here << QByteArrayList{"id=1"};
}

void TestHttpCookies::sentWithTheOrderPost()
{
    QFETCH(QByteArray, setCookie);
    QFETCH(QByteArray, host);
    QFETCH(QByteArrayList, sent);
    QCOMPARE(captchaThenPost(setCookie, m_server->url(OrderPath, host)), sent);
}

void TestHttpCookies::serverChangesAndDeletesItsCookies()
{
    // The same host on another port shares the cookies too.
    RawHttpServer other;
    QVERIFY(other.start());
    // The deletion comes first, so the reply's later cookie is stored after it.
    other.setReply("/change", {RawHttpServer::reply("ok", "Set-Cookie: b=; expires=Thu, "
                                                          "01-Jan-1998 00:00:00 GMT\r\n"
                                                          "Set-Cookie: a=3\r\n"),
                               {}});
    m_server->setReply("/set", {RawHttpServer::reply("ok", "Set-Cookie: a=1; path=/\r\n"
                                                           "Set-Cookie: b=2; path=/\r\n"
                                                           "Set-Cookie: c=4; path=/\r\n"),
                                {}});
    // The /set reply stores a=1, b=2 and c=4 for 127.0.0.1.
    QCOMPARE(HttpRequest({.url = m_server->url("/set")}).body, QByteArray("ok"));
    QCOMPARE(HttpRequest({.url = other.url("/change")}).body, QByteArray("ok"));
    // other's first request is /change itself, sent before its reply is read, so it carries all
    // three cookies although its port differs.
    QCOMPARE(cookiesOf(other.requests().value(0)), QByteArrayList({"a=1", "b=2", "c=4"}));
    QCOMPARE(HttpRequest({.url = m_server->url("/echo")}).body, QByteArray("done"));
    // b is gone and a=3 replaced a=1: changes made through other's port reach the cookies sent to
    // m_server's port.
    QCOMPARE(cookiesOf(m_server->requests().last()), QByteArrayList({"a=3", "c=4"}));
}

void TestHttpCookies::expiresWhileKept()
{
    QCOMPARE(captchaThenPost("Set-Cookie: brief=1; Max-Age=2\r\nSet-Cookie: kept=1\r\n",
                             m_server->url(OrderPath)),
             QByteArrayList({"brief=1", "kept=1"}));
    // 3.2 s outlasts brief's Max-Age of 2 s by 1.2 s; kept has no expiry and lasts the session.
    QTest::qWait(3200);
    QCOMPARE(HttpRequest({.url = m_server->url("/echo")}).body, QByteArray("done"));
    QCOMPARE(cookiesOf(m_server->requests().last()), QByteArrayList{"kept=1"});
}

void TestHttpCookies::failedReplyLeavesNoCookie()
{
    // The server promises 100 bytes and hangs up after 10: that reply counts for nothing.
    m_server->setReply("/cut", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n"
                                "Set-Cookie: cut=1\r\n\r\n0123456789",
                                {}});
    // The empty body shows the cut reply was refused as a whole.
    QCOMPARE(HttpRequest({.url = m_server->url("/cut")}).body, QByteArray());
    QCOMPARE(HttpRequest({.url = m_server->url("/echo")}).body, QByteArray("done"));
    // The Set-Cookie line arrived before the cut, yet the next request carries no cookie.
    QCOMPARE(cookiesOf(m_server->requests().last()), QByteArrayList{});
}

void TestHttpCookies::callersOwnCookieLineIsSentInstead()
{
    QCOMPARE(captchaThenPost("Set-Cookie: jar=1\r\n", m_server->url(OrderPath)),
             QByteArrayList{"jar=1"});
    // The caller's own Cookie line takes the place of the jar's, which still holds jar=1.
    QCOMPARE(HttpRequest({.url = m_server->url("/echo"), .headers = "Cookie: mine=2\r\n"}).body,
             QByteArray("done"));
    // Exactly one Cookie line goes out, the caller's, with nothing from the jar merged in.
    QCOMPARE(RawHttpServer::headerValues(m_server->requests().last(), "Cookie"),
             QByteArrayList{"mine=2"});
}

void TestHttpCookies::exchangesAtTheSameTimeKeepEachOthersCookies()
{
    // A request made inside another's wait sets its cookie and ends first; the outer one, which
    // started from a jar without that cookie, must not take it away when it ends.
    m_server->setReply("/slow", {RawHttpServer::reply("slow", "Set-Cookie: slow=1\r\n"), 1500ms});
    m_server->setReply("/quick", {RawHttpServer::reply("quick", "Set-Cookie: quick=1\r\n"), {}});
    QByteArray inner;
    // inner is captured by reference; the comparison after the outer request proves the timer ran
    // before that request returned.
    QTimer::singleShot(200ms, this,
                       [&] { inner = HttpRequest({.url = m_server->url("/quick")}).body; });
    QCOMPARE(HttpRequest({.url = m_server->url("/slow")}).body, QByteArray("slow"));
    QCOMPARE(inner, QByteArray("quick"));
    QCOMPARE(HttpRequest({.url = m_server->url("/echo")}).body, QByteArray("done"));
    // Both cookies survive: the outer exchange ending last did not drop quick=1.
    QCOMPARE(cookiesOf(m_server->requests().last()), QByteArrayList({"quick=1", "slow=1"}));
}

// Runs the test object with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestHttpCookies)
#include "tst_httpcookies.moc"
