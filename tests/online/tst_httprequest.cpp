/*
 * Tests HttpRequest against a local RawHttpServer, which records every raw request it receives and
 * answers each path with a preset raw reply. init gives every test a new server and an empty
 * cookie jar; a test calls HttpRequest with designated options (url, verb, headers, body, proxy,
 * user, password, timeout) and checks both the returned HttpReply's body, headers and status and
 * what the server recorded: request line, header values and body. Many tests then send a plain
 * request and count the recorded requests, proving that a rejected request never went out. The
 * failure rows also check the one warning the layer logs under "corvatin.http", captured by
 * LogCapture.
 */
#include "HttpCookieJar.h"
#include "HttpHeaderText.h"
#include "HttpRequest.h"
#include "LogCapture.h"
#include "RawHttpServer.h"

#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Generous bound for a request to reach the test server; nothing here is timed.
constexpr auto Arrival = 10s;

// Returns the first line of a raw request, such as "GET /echo?x=1 HTTP/1.1".
QByteArray requestLine(const QByteArray& request)
{
    return request.left(request.indexOf("\r\n"));
}

// A loopback port nothing listens on: bound, then closed again.
int closedPort()
{
    // Binding to port 0, left zero by the value initialization of address, lets the system pick a
    // free loopback port; getsockname reads which one it picked.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    // The socket is already closed, so a connection to this port finds no listener.
    return ntohs(address.sin_port);
}

} // namespace

// Each slot runs once per row of its _data slot, with init before every run.
class TestHttpRequest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void verbs_data();
    void verbs();
    void unsupportedVerbSendsNothing_data();
    void unsupportedVerbSendsNothing();
    void defaultHeaders_data();
    void defaultHeaders();
    void callerHeadersWin();
    void headerLines_data();
    void headerLines();
    void postHeaders_data();
    void postHeaders();
    void bodyReadWhole_data();
    void bodyReadWhole();
    void errorStatusStillDeliversBody();
    void statusIsHandedToTheCaller_data();
    void statusIsHandedToTheCaller();
    void proxyAndCredentials_data();
    void proxyAndCredentials();
    void unusableRequestsFail_data();
    void unusableRequestsFail();
    void unreachableServerFails();
    void truncatedReplyFails();
    void cookiesSentBackToSameHostOnly();
    void oversizedHeadersKeepNoCookie();
    void eachFailureLogsItsReason_data();
    void eachFailureLogsItsReason();

private:
    // Replaced in each init, so requests() holds only the current test's requests and value(0) is
    // its first.
    std::unique_ptr<RawHttpServer> m_server;
};

void TestHttpRequest::init()
{
    // Clearing the jar keeps Cookie headers out of tests that expect none.
    HttpCookieJar::instance().clear();
    m_server = std::make_unique<RawHttpServer>();
    QVERIFY(m_server->start());
    // /echo answers every test's plain follow-up request.
    m_server->setReply("/echo", {RawHttpServer::reply("done"), {}});
}

// Columns: the verb passed in, the body passed in, the method expected on the request line and the
// body expected to arrive.
void TestHttpRequest::verbs_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("sentBody");

    QTest::addRow("no verb is a GET")
        << QByteArray() << QByteArray() << QByteArray("GET") << QByteArray();
    // A GET carries no body even when one is passed.
    QTest::addRow("GET ignores a body")
        << QByteArray("GET") << QByteArray("a=1") << QByteArray("GET") << QByteArray();
    // The spelling passes through unchanged: "get" arrives as "get", not upper-cased.
    QTest::addRow("lower-case get keeps its spelling")
        << QByteArray("get") << QByteArray() << QByteArray("get") << QByteArray();
    QTest::addRow("POST sends the body") << QByteArray("POST") << QByteArray("a=1&b=2")
                                         << QByteArray("POST") << QByteArray("a=1&b=2");
    QTest::addRow("lower-case post keeps its spelling")
        << QByteArray("post") << QByteArray("a=1") << QByteArray("post") << QByteArray("a=1");
}

void TestHttpRequest::verbs()
{
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, sentBody);

    // The query "?x=1" is checked as part of the request line.
    QCOMPARE(HttpRequest({.url = m_server->url("/echo?x=1"), .verb = verb, .body = body}).body,
             QByteArray("done"));
    const QList<QByteArray> requests = m_server->requests();
    // Exactly one request came in, so the call did not retry or send extra requests.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requestLine(requests.first()), method + " /echo?x=1 HTTP/1.1");
    QCOMPARE(RawHttpServer::bodyOf(requests.first()), sentBody);
}

void TestHttpRequest::unsupportedVerbSendsNothing_data()
{
    // Besides verbs outside GET and POST, the rows hold a verb with a trailing blank and one
    // holding CRLF and more request text.
    QTest::addColumn<QByteArray>("verb");
    QTest::addRow("PUT") << QByteArray("PUT");
    QTest::addRow("HEAD") << QByteArray("HEAD");
    QTest::addRow("GET with a blank") << QByteArray("GET ");
    QTest::addRow("method with a line break") << QByteArray("GET /x HTTP/1.1\r\nX:");
}

void TestHttpRequest::unsupportedVerbSendsNothing()
{
    QFETCH(QByteArray, verb);
    const HttpReply reply =
        HttpRequest({.url = m_server->url("/echo"), .verb = verb, .body = "a=1"});
    // A rejected verb gives an empty body and empty headers.
    QCOMPARE(reply.body, QByteArray());
    QCOMPARE(reply.headers, QByteArray());
    // A request that did go out would reach the server before this one.
    QCOMPARE(HttpRequest({.url = m_server->url("/echo?after")}).body, QByteArray("done"));
    const QList<QByteArray> requests = m_server->requests();
    // Only the follow-up arrived, so the rejected request sent nothing.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requestLine(requests.first()), QByteArray("GET /echo?after HTTP/1.1"));
}

void TestHttpRequest::defaultHeaders_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addRow("no caller headers") << QByteArray();
    // Names such as X-Accept only contain a default header's name; they must leave the defaults in
    // place.
    QTest::addRow("caller headers that only mention the names")
        << QByteArray("X-Accept: 1\r\nX-Referer-Note: Referer: x\r\nX-Accept-Language-Hint: 2\r\n");
}

void TestHttpRequest::defaultHeaders()
{
    QFETCH(QByteArray, headers);
    // The query holds percent escapes, which the Referer check below expects back exactly as
    // given.
    const QByteArray url = m_server->url("/echo?q=%D6%D0");
    QCOMPARE(HttpRequest({.url = url, .headers = headers}).body, QByteArray("done"));
    const QByteArray request = m_server->requests().value(0);
    const auto header = [&](const char* name) {
        return RawHttpServer::headerValues(request, name);
    };
    QCOMPARE(header("User-Agent"),
             QByteArrayList{"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"});
    QCOMPARE(header("Accept"),
             QByteArrayList{"image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                            "application/x-shockwave-flash, application/vnd.ms-excel, "
                            "application/vnd.ms-powerpoint, application/msword, */*"});
    // The default Referer is the request's own URL, query included.
    QCOMPARE(header("Referer"), QByteArrayList{url});
    QCOMPARE(header("Accept-Language"), QByteArrayList{"zh-cn"});
    // Host carries the port because the server listens on a port other than 80.
    QCOMPARE(header("Host"), QByteArrayList{"127.0.0.1:" + QByteArray::number(m_server->port())});
    QCOMPARE(header("Cache-Control"), QByteArrayList{"no-cache"});
    // A GET without a body carries neither content header, and the emptied jar gives no Cookie.
    QVERIFY(header("Content-Type").isEmpty());
    QVERIFY(header("Content-Length").isEmpty());
    QVERIFY(header("Cookie").isEmpty());
}

void TestHttpRequest::callerHeadersWin()
{
    // Names match regardless of case, so "accept" and "REFERER" replace the defaults; "X-Last: 1"
    // has no final CRLF and still goes out.
    const QByteArray headers = "accept: text/plain\r\nREFERER: http://elsewhere/\r\n"
                               "Accept-language: en\r\nX-Empty:\r\nX-Last: 1";
    QCOMPARE(HttpRequest({.url = m_server->url("/echo"), .headers = headers}).body,
             QByteArray("done"));
    const QByteArray request = m_server->requests().value(0);
    QCOMPARE(RawHttpServer::headerValues(request, "Accept"), QByteArrayList{"text/plain"});
    QCOMPARE(RawHttpServer::headerValues(request, "Referer"), QByteArrayList{"http://elsewhere/"});
    QCOMPARE(RawHttpServer::headerValues(request, "Accept-Language"), QByteArrayList{"en"});
    // A header with nothing after its colon arrives as one empty value.
    QCOMPARE(RawHttpServer::headerValues(request, "X-Empty"), QByteArrayList{""});
    QCOMPARE(RawHttpServer::headerValues(request, "X-Last"), QByteArrayList{"1"});
}

void TestHttpRequest::headerLines_data()
{
    // splitHeaderLines returns either no value, rejecting the text, or its lines without their
    // CRLF.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArrayList>("lines");

    QTest::addRow("lines ending in CRLF") << QByteArray("Accept: */*\r\nX-A: 1\r\n") << true
                                          << QByteArrayList{"Accept: */*", "X-A: 1"};
    QTest::addRow("last line without its end")
        << QByteArray("X-A: 1\r\nX-B: 2") << true << QByteArrayList{"X-A: 1", "X-B: 2"};
    QTest::addRow("empty") << QByteArray() << true << QByteArrayList{};
    // A lone CR or a NUL inside a line rejects the whole text, not just that line.
    QTest::addRow("carriage return inside a line")
        << QByteArray("X-A: 1\rX-Evil: 2\r\n") << false << QByteArrayList{};
    // The explicit length 11 keeps the NUL in the array; without it construction would stop at the
    // NUL.
    QTest::addRow("NUL inside a line")
        << QByteArray("X-A: 1\0X\r\n", 11) << false << QByteArrayList{};
}

void TestHttpRequest::headerLines()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QFETCH(QByteArrayList, lines);
    const auto split = splitHeaderLines(text);
    QCOMPARE(split.has_value(), accepted);
    // Lines are compared only when the text was accepted.
    if (split)
        QCOMPARE(*split, lines);
}

void TestHttpRequest::postHeaders_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArrayList>("contentType");
    // An empty list means the header must be absent from the request.
    QTest::addColumn<QByteArrayList>("contentLength");

    // The form holds non-ASCII bytes, so Content-Length must count bytes: form.size().
    const QByteArray form = "OrderName=\xd5\xfd\xca\xbd&Products=CA45%2010uF";
    const QByteArrayList formType{"application/x-www-form-urlencoded"};
    QTest::addRow("empty body carries neither")
        << QByteArray() << QByteArray() << QByteArrayList{} << QByteArrayList{};
    QTest::addRow("form body gets both")
        << QByteArray() << form << formType << QByteArrayList{QByteArray::number(form.size())};
    QTest::addRow("caller's content type in lower case is kept")
        << QByteArray("content-type: text/plain; charset=gbk\r\n") << form
        << QByteArrayList{"text/plain; charset=gbk"}
        << QByteArrayList{QByteArray::number(form.size())};
    QTest::addRow("caller's content type in upper case is kept")
        << QByteArray("CONTENT-TYPE: text/xml\r\n") << QByteArray("<a/>")
        << QByteArrayList{"text/xml"} << QByteArrayList{"4"};
    // X-Content-Type only contains the name, so the default form type is still added.
    QTest::addRow("header merely mentioning the name does not count")
        << QByteArray("X-Content-Type: none\r\n") << QByteArray("a=1") << formType
        << QByteArrayList{"3"};
    // The caller's Content-Length 999 is replaced by the body's real length, 3 for "a=1".
    QTest::addRow("caller's wrong length is replaced")
        << QByteArray("Content-Length: 999\r\n") << QByteArray("a=1") << formType
        << QByteArrayList{"3"};
}

void TestHttpRequest::postHeaders()
{
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(QByteArrayList, contentType);
    QFETCH(QByteArrayList, contentLength);

    QCOMPARE(HttpRequest(
                 {.url = m_server->url("/echo"), .verb = "POST", .headers = headers, .body = body})
                 .body,
             QByteArray("done"));
    const QByteArray request = m_server->requests().value(0);
    QCOMPARE(RawHttpServer::headerValues(request, "Content-Type"), contentType);
    QCOMPARE(RawHttpServer::headerValues(request, "Content-Length"), contentLength);
    // No Expect header goes out, so a POST never waits for an interim reply.
    QVERIFY(RawHttpServer::headerValues(request, "Expect").isEmpty());
    QCOMPARE(RawHttpServer::bodyOf(request), body);
}

void TestHttpRequest::bodyReadWhole_data()
{
    QTest::addColumn<int>("size");
    // The sizes sit at, just past and far beyond a 512-byte read, so a body ending exactly on a
    // read boundary and one byte past it must both come back whole.
    QTest::addRow("one byte") << 1;
    QTest::addRow("exactly one read chunk") << 512;
    QTest::addRow("one byte over a chunk") << 513;
    QTest::addRow("many chunks") << 300000;
}

void TestHttpRequest::bodyReadWhole()
{
    QFETCH(int, size);
    QByteArray body(size, '\0');
    // Bytes vary with position, so a lost, repeated or shifted piece fails the comparison: byte 1
    // is 7, byte 256 is 1793 kept modulo 256, which is 1.
    for (int i = 0; i < size; ++i)
        body[i] = char(i * 7 + i / 256);
    m_server->setReply("/blob", {RawHttpServer::reply(body), {}});
    QCOMPARE(HttpRequest({.url = m_server->url("/blob")}).body, body);
}

void TestHttpRequest::errorStatusStillDeliversBody()
{
    m_server->setReply(
        "/down",
        {RawHttpServer::reply("<h1>Service Unavailable</h1>", {}, "503 Service Unavailable"), {}});
    // A 503 status is not a failure for the body: the page still comes back.
    const HttpReply reply = HttpRequest({.url = m_server->url("/down")});
    QCOMPARE(reply.body, QByteArray("<h1>Service Unavailable</h1>"));
    const QByteArray& headers = reply.headers;
    QVERIFY(headers.startsWith("HTTP/1.1 503 Service Unavailable\r\n"));
    // 28 is the length of "<h1>Service Unavailable</h1>": 4 + 19 + 5 bytes.
    QVERIFY(headers.contains("\r\nContent-Length: 28\r\n"));
    // The headers come back raw, from the status line to the final CRLF.
    QVERIFY(headers.endsWith("\r\n"));
}

void TestHttpRequest::statusIsHandedToTheCaller_data()
{
    QTest::addColumn<QByteArray>("reply"); // empty: nothing listens
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("accepted") << RawHttpServer::reply("ok") << 200 << QByteArray("ok");
    QTest::addRow("too large, no body")
        << RawHttpServer::reply({}, {}, "413 Payload Too Large") << 413 << QByteArray();
    QTest::addRow("server error with a page")
        << RawHttpServer::reply("oops", {}, "500 Internal Server Error") << 500
        << QByteArray("oops");
    // The status line came; the body did not, so there is none.
    QTest::addRow("cut off: status without body")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab") << 200 << QByteArray();
    // With nothing listening no status line ever comes, so the status is 0.
    QTest::addRow("no server") << QByteArray() << 0 << QByteArray();
}

void TestHttpRequest::statusIsHandedToTheCaller()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // An empty reply column sends the request to a closed port, so the reply set below for /x is
    // never fetched.
    const QByteArray url = reply.isEmpty()
                               ? "http://127.0.0.1:" + QByteArray::number(closedPort()) + "/x"
                               : m_server->url("/x");
    m_server->setReply("/x", {reply, {}});
    // A POST is used so that status handling is checked on the order-style request.
    const HttpReply answer = HttpRequest({.url = url, .verb = "POST", .body = "a=1"});
    QCOMPARE(answer.body, body);
    QCOMPARE(answer.status, status);
}

void TestHttpRequest::proxyAndCredentials_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<bool>("viaProxy");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<QByteArrayList>("authorization");

    // In the absolute URL sent to a proxy the host is lower-cased, "Orders.Example" becoming
    // "orders.example", while path and query stay as given.
    QTest::addRow("proxy gets the whole address")
        << QByteArray("http://Orders.Example/echo?a=1") << true << QByteArray() << QByteArray()
        << QByteArray("GET http://orders.example/echo?a=1 HTTP/1.1") << QByteArrayList{};
    QTest::addRow("proxy, address with its port")
        << QByteArray("http://orders.example:8080/echo") << true << QByteArray() << QByteArray()
        << QByteArray("GET http://orders.example:8080/echo HTTP/1.1") << QByteArrayList{};
    // Basic credentials are the base64 of "user:password".
    QTest::addRow("user and password")
        << QByteArray() << false << QByteArray("buyer") << QByteArray("s3cret")
        << QByteArray("GET /echo HTTP/1.1")
        << QByteArrayList{"Basic " + QByteArray("buyer:s3cret").toBase64()};
    // A user and password of only blanks send no Authorization header.
    QTest::addRow("blank user is none")
        << QByteArray() << false << QByteArray("   ") << QByteArray("   ")
        << QByteArray("GET /echo HTTP/1.1") << QByteArrayList{};
}

void TestHttpRequest::proxyAndCredentials()
{
    QFETCH(QByteArray, url);
    QFETCH(bool, viaProxy);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, requestLine);
    QFETCH(QByteArrayList, authorization);

    // As a proxy the test server answers for any host; a blank proxy means none.
    const QByteArray proxy =
        viaProxy ? "127.0.0.1:" + QByteArray::number(m_server->port()) : QByteArray("  ");
    // An empty url column means a direct request to the server's /echo.
    if (url.isEmpty())
        url = m_server->url("/echo");
    QCOMPARE(HttpRequest({.url = url, .proxy = proxy, .user = user, .password = password}).body,
             QByteArray("done"));
    const QByteArray request = m_server->requests().value(0);
    // The global-scope qualifier reaches the helper function, which the local QByteArray named
    // requestLine hides.
    QCOMPARE(::requestLine(request), requestLine);
    QCOMPARE(RawHttpServer::headerValues(request, "Authorization"), authorization);
}

void TestHttpRequest::unusableRequestsFail_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("headers");

    // Each row breaks the URL or headers so that the request is refused before anything goes out.
    QTest::addRow("line break in the URL")
        << QByteArray("/echo\r\nX-Evil: 1") << QByteArray("127.0.0.1") << QByteArray();
    QTest::addRow("blank in the URL")
        << QByteArray("/echo x") << QByteArray("127.0.0.1") << QByteArray();
    QTest::addRow("user name in the host")
        << QByteArray("/echo") << QByteArray("user@127.0.0.1") << QByteArray();
    QTest::addRow("empty host") << QByteArray("/echo") << QByteArray("") << QByteArray();
    QTest::addRow("lone carriage return in the headers")
        << QByteArray("/echo") << QByteArray("127.0.0.1") << QByteArray("X-A: 1\rX-B: 2\r\n");
}

void TestHttpRequest::unusableRequestsFail()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, headers);
    QCOMPARE(HttpRequest({.url = m_server->url(path, host), .headers = headers}).body,
             QByteArray());
    // The follow-up shows the server still answers and gives the count below a known request.
    QCOMPARE(HttpRequest({.url = m_server->url("/echo?after")}).body, QByteArray("done"));
    // Only the follow-up arrived, so the unusable request was never sent.
    QCOMPARE(m_server->requests().size(), 1);
}

void TestHttpRequest::unreachableServerFails()
{
    const QByteArray port = QByteArray::number(closedPort());
    const HttpReply reply = HttpRequest({.url = "http://127.0.0.1:" + port + "/x"});
    QCOMPARE(reply.body, QByteArray());
    QCOMPARE(reply.headers, QByteArray());
    QCOMPARE(reply.status, 0);
    // 99999 lies outside the port range and port 0 cannot be connected to; both give an empty
    // body.
    QCOMPARE(HttpRequest({.url = "http://127.0.0.1:99999/x"}).body, QByteArray());
    QCOMPARE(HttpRequest({.url = "http://127.0.0.1:0/x"}).body, QByteArray());
}

void TestHttpRequest::truncatedReplyFails()
{
    // The server promises 100 bytes and hangs up after 10: half a picture is no picture.
    m_server->setReply("/cut", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", {}});
    // A Content-Length of 100 with only 10 bytes sent makes the whole body empty, not its first 10
    // bytes.
    QCOMPARE(HttpRequest({.url = m_server->url("/cut")}).body, QByteArray());
}

void TestHttpRequest::cookiesSentBackToSameHostOnly()
{
    m_server->setReply("/login",
                       {RawHttpServer::reply("ok", "Set-Cookie: ASPSESSIONIDQQ=ABC; path=/\r\n"
                                                   "set-cookie: pref=x=1\r\n"),
                        {}});
    QCOMPARE(HttpRequest({.url = m_server->url("/login")}).body, QByteArray("ok"));
    QCOMPARE(HttpRequest({.url = m_server->url("/echo")}).body, QByteArray("done"));
    QCOMPARE(HttpRequest({.url = m_server->url("/echo", "localhost")}).body, QByteArray("done"));

    const QList<QByteArray> requests = m_server->requests();
    QCOMPARE(requests.size(), 3);
    // The /login request carries no cookie: the jar was empty when it went out.
    QVERIFY(RawHttpServer::headerValues(requests.at(0), "Cookie").isEmpty());
    // Both cookies go in one Cookie line separated by "; ", and pref keeps its value "x=1" with
    // its '='.
    QCOMPARE(RawHttpServer::headerValues(requests.at(1), "Cookie"),
             QByteArrayList{"ASPSESSIONIDQQ=ABC; pref=x=1"});
    QVERIFY(RawHttpServer::headerValues(requests.at(2), "Cookie").isEmpty());
}

void TestHttpRequest::oversizedHeadersKeepNoCookie()
{
    // About 1 KB of padding makes the headers longer than the raw-header buffer.
    const QByteArray padding = "X-Padding: " + QByteArray(1000, 'p') + "\r\n";
    m_server->setReply("/big",
                       {RawHttpServer::reply("body", "Set-Cookie: big=1\r\n" + padding), {}});
    // The body still arrives, but the headers come back empty and their Set-Cookie is not stored.
    const HttpReply reply = HttpRequest({.url = m_server->url("/big")});
    QCOMPARE(reply.body, QByteArray("body"));
    QCOMPARE(reply.headers, QByteArray());
    QCOMPARE(HttpRequest({.url = m_server->url("/echo")}).body, QByteArray("done"));
    // value(1) is the /echo request, which must carry no Cookie.
    QVERIFY(RawHttpServer::headerValues(m_server->requests().value(1), "Cookie").isEmpty());
}

void TestHttpRequest::eachFailureLogsItsReason_data()
{
    QTest::addColumn<QByteArray>("url"); // a path on the test server, or a whole address
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("timeout"); // milliseconds; 0: the default
    QTest::addColumn<QByteArray>("body");
    // The pattern is matched against the whole warning, so it must describe it from start to end.
    QTest::addColumn<QString>("warning"); // a pattern for the whole text; empty: none

    // Computed once, so the row's URL and its escaped pattern name the same port.
    const QByteArray unreachable = "http://127.0.0.1:" + QByteArray::number(closedPort()) + "/x";
    QTest::addRow("a full answer logs nothing")
        << QByteArray("/t") << QByteArray() << RawHttpServer::reply("fine") << 0
        << QByteArray("fine") << QString();
    QTest::addRow("nothing listens")
        << unreachable << QByteArray() << QByteArray() << 0 << QByteArray()
        << "HTTP \"GET\" \"" + QRegularExpression::escape(QString::fromLatin1(unreachable)) +
               "\": Couldn't connect to server: .+";
    // The status line did arrive, so the warning adds status 200 after the transfer error.
    QTest::addRow("reply cut short")
        << QByteArray("/t") << QByteArray("POST")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789") << 0
        << QByteArray()
        << "HTTP \"POST\" \"http://127\\.0\\.0\\.1:\\d+/t\": Transferred a partial file.* "
           "\\(HTTP status 200\\)";
    // 70,000 bytes of padding push the headers past 65,536 bytes, and the body is dropped with
    // them.
    QTest::addRow("headers past the cap")
        << QByteArray("/t") << QByteArray()
        << RawHttpServer::reply("x", "X-Padding: " + QByteArray(70000, 'p') + "\r\n") << 0
        << QByteArray()
        << "HTTP \"GET\" \".+/t\": the reply headers went past 65536 bytes \\(HTTP status 200\\)";
    QTest::addRow("the server refuses, its page still comes")
        << QByteArray("/t") << QByteArray()
        << RawHttpServer::reply("<h1>Service Unavailable</h1>", {}, "503 Service Unavailable") << 0
        << QByteArray("<h1>Service Unavailable</h1>")
        << "HTTP \"GET\" \".+/t\": the server refused the request with HTTP status 503";
    // A 200 with an empty body is reported as a failure in its own right.
    QTest::addRow("an answer without a body")
        << QByteArray("/t") << QByteArray() << RawHttpServer::reply("") << 0 << QByteArray()
        << "HTTP \"GET\" \".+/t\": the reply has no body \\(HTTP status 200\\)";
    // 300 ms is the timeout; /slow's reply is held 10 minutes, so none comes within it.
    QTest::addRow("no reply in time")
        << QByteArray("/slow") << QByteArray() << RawHttpServer::reply("late") << 300
        << QByteArray()
        << "HTTP \"GET\" \".+/slow\": no reply came while there was no user input for 300 ms";
    QTest::addRow("a method the layer does not send")
        << QByteArray("/t") << QByteArray("PUT") << RawHttpServer::reply("fine") << 0
        << QByteArray() << "HTTP \"PUT\" \".+/t\": the method is not supported";
    // The closed port means nothing could answer even if the scheme were tried.
    QTest::addRow("a scheme other than http and https")
        << "ftp://127.0.0.1:" + QByteArray::number(closedPort()) + "/t" << QByteArray()
        << QByteArray() << 0 << QByteArray()
        << "HTTP \"GET\" \"ftp://.+/t\": the address's scheme is neither http nor https";
    // Port 99999 is beyond 65535, so the address is refused while it is read, before any
    // connection.
    QTest::addRow("an address libcurl cannot read")
        << QByteArray("https://127.0.0.1:99999/t") << QByteArray() << QByteArray() << 0
        << QByteArray()
        << "HTTP \"GET\" \"https://127\\.0\\.0\\.1:99999/t\": the address cannot be read: "
           "Port number was not a decimal number between 0 and 65535";
    // The address's line break shows as an escape, not as a break in the log.
    QTest::addRow("a line break in the address")
        << QByteArray("/t\r\nX-Evil: 1") << QByteArray() << RawHttpServer::reply("fine") << 0
        << QByteArray()
        << "HTTP \"GET\" \".+/t\\\\r\\\\nX-Evil: 1\": the address holds blanks or control "
           "characters";
}

void TestHttpRequest::eachFailureLogsItsReason()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, reply);
    QFETCH(int, timeout);
    QFETCH(QByteArray, body);
    QFETCH(QString, warning);

    // Every row's reply is served at /t; rows naming another path or a whole address leave it
    // unused.
    m_server->setReply("/t", {reply, {}});
    // Held back until the server stops at the end of the test.
    m_server->setReply("/slow", {reply, std::chrono::minutes(10)});
    // A path beginning with '/' becomes an address on the test server; anything else is used as
    // given.
    if (url.startsWith('/'))
        url = m_server->url(url);
    LogCapture log;
    // A timeout of 0 ms is passed through and stands for the layer's default.
    QCOMPARE(
        HttpRequest({.url = url, .verb = verb, .timeout = std::chrono::milliseconds(timeout)}).body,
        body);
    // Only warnings of the HTTP layer's category count here.
    const QStringList logged = log.warnings("corvatin.http");
    if (warning.isEmpty()) {
        QCOMPARE(logged, QStringList());
    } else {
        QCOMPARE(logged.size(), 1);
        // anchoredPattern makes the pattern match the whole warning, not only part of it.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(warning))
                     .match(logged[0])
                     .hasMatch(),
                 qPrintable(logged[0]));
    }
    QCOMPARE(log.warnings().size(), logged.size()); // nothing in other categories
}

// Runs the test object with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"
