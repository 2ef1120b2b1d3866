#include "UrlParts.h"

#include <QTest>

class TestUrlParts : public QObject
{
    Q_OBJECT

private slots:
    void parts_data();
    void parts();
    void unreadable_data();
    void unreadable();
    void rebuiltReadsTheSame_data();
    void rebuiltReadsTheSame();
};

void TestUrlParts::parts_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("scheme");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<bool>("userInfo");

    QTest::addRow("mixed-case host, port and query")
        << QByteArray("http://Orders.Example.COM:8080/ProductBuySave.Asp?a=1&b=2")
        << QByteArray("http") << QByteArray("orders.example.com") << 8080
        << QByteArray("/ProductBuySave.Asp?a=1&b=2")
        << QByteArray("http://orders.example.com:8080/") << false;
    QTest::addRow("https on a port of its own")
        << QByteArray("https://127.0.0.1:8443/Inc/CheckCode/CheckCode.Asp") << QByteArray("https")
        << QByteArray("127.0.0.1") << 8443 << QByteArray("/Inc/CheckCode/CheckCode.Asp")
        << QByteArray("https://127.0.0.1:8443/") << false;
    QTest::addRow("https naming its default port")
        << QByteArray("https://example.com:443/x") << QByteArray("https")
        << QByteArray("example.com") << 443 << QByteArray("/x")
        << QByteArray("https://example.com/") << false;
    QTest::addRow("scheme in upper case")
        << QByteArray("HTTPS://example.com/x") << QByteArray("https") << QByteArray("example.com")
        << 443 << QByteArray("/x") << QByteArray("https://example.com/") << false;
    QTest::addRow("ends right after the host")
        << QByteArray("http://example.com") << QByteArray("http") << QByteArray("example.com") << 80
        << QByteArray("/") << QByteArray("http://example.com/") << false;
    // As before libcurl parsed addresses: no scheme means plain HTTP, never HTTPS.
    QTest::addRow("no scheme is http")
        << QByteArray("Example.com/old/ver/qvcap.ini") << QByteArray("http")
        << QByteArray("example.com") << 80 << QByteArray("/old/ver/qvcap.ini")
        << QByteArray("http://example.com/") << false;
    QTest::addRow("no scheme, with a port")
        << QByteArray("127.0.0.1:8936/x") << QByteArray("http") << QByteArray("127.0.0.1") << 8936
        << QByteArray("/x") << QByteArray("http://127.0.0.1:8936/") << false;
    QTest::addRow("slash in the query only")
        << QByteArray("http://example.com?next=/a") << QByteArray("http")
        << QByteArray("example.com") << 80 << QByteArray("/?next=/a")
        << QByteArray("http://example.com/") << false;
    // The request target goes out byte for byte: no dot segments resolved, nothing encoded or
    // decoded; the fragment is the reader's, not the server's.
    QTest::addRow("path and query kept as written")
        << QByteArray("http://h/a/../b/%zz?x=%C1%A2&y=\xD5\xC5#part") << QByteArray("http")
        << QByteArray("h") << 80 << QByteArray("/a/../b/%zz?x=%C1%A2&y=\xD5\xC5")
        << QByteArray("http://h/") << false;
    QTest::addRow("empty query kept")
        << QByteArray("http://h/x?") << QByteArray("http") << QByteArray("h") << 80
        << QByteArray("/x?") << QByteArray("http://h/") << false;
    QTest::addRow("user and password left out of the origin")
        << QByteArray("http://buyer:s3cret@127.0.0.1:81/echo") << QByteArray("http")
        << QByteArray("127.0.0.1") << 81 << QByteArray("/echo")
        << QByteArray("http://127.0.0.1:81/") << true;
    QTest::addRow("another scheme is read as such")
        << QByteArray("ftp://h/x") << QByteArray("ftp") << QByteArray("h") << 21 << QByteArray("/x")
        << QByteArray("ftp://h/") << false;
    // libcurl decodes a host before it reads it as an address, but reads "0" as 0.0.0.0 only
    // when written out; the host must be the one the rebuilt address gives.
    QTest::addRow("encoded host that is an address")
        << QByteArray("http://%30/x") << QByteArray("http") << QByteArray("0.0.0.0") << 80
        << QByteArray("/x") << QByteArray("http://0.0.0.0/") << false;
    QTest::addRow("address with an encoded part")
        << QByteArray("http://1.%30:81/") << QByteArray("http") << QByteArray("1.0.0.0") << 81
        << QByteArray("/") << QByteArray("http://1.0.0.0:81/") << false;
    // Decoded once: the percent sign left stays part of the host, written encoded.
    QTest::addRow("percent before an encoded digit")
        << QByteArray("http://%%330/x") << QByteArray("http") << QByteArray("%30") << 80
        << QByteArray("/x") << QByteArray("http://%2530/") << false;
    // Decoded first, then lowered: the host the exchange checks and connects to is one.
    QTest::addRow("encoded capitals in the host")
        << QByteArray("http://%4A%4b.Example/") << QByteArray("http") << QByteArray("jk.example")
        << 80 << QByteArray("/") << QByteArray("http://jk.example/") << false;
    QTest::addRow("encoded name") << QByteArray("http://%65xample.com/") << QByteArray("http")
                                  << QByteArray("example.com") << 80 << QByteArray("/")
                                  << QByteArray("http://example.com/") << false;
}

void TestUrlParts::parts()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, scheme);
    QFETCH(QByteArray, host);
    QFETCH(int, port);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, origin);
    QFETCH(bool, userInfo);
    const std::optional<UrlParts> parts = parseUrl(url);
    QVERIFY(parts);
    QCOMPARE(parts->scheme, scheme);
    QCOMPARE(parts->host, host);
    QCOMPARE(parts->port, port);
    QCOMPARE(parts->target, target);
    QCOMPARE(parts->origin, origin);
    QCOMPARE(parts->userInfo, userInfo);
}

void TestUrlParts::unreadable_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addRow("port that is not a number") << QByteArray("http://example.com:web/x");
    QTest::addRow("port with a sign") << QByteArray("http://example.com:+81/x");
    QTest::addRow("port past 65535") << QByteArray("https://127.0.0.1:99999/x");
    QTest::addRow("no host") << QByteArray("http://:80/x");
    QTest::addRow("empty") << QByteArray();
}

void TestUrlParts::unreadable()
{
    QFETCH(QByteArray, url);
    QByteArray error;
    QVERIFY(!parseUrl(url, &error));
    QVERIFY(!error.isEmpty());
}

void TestUrlParts::rebuiltReadsTheSame_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addRow("encoded zero") << QByteArray("http://%30/x");
    // A percent sign before an encoded one: each reading decodes one level more.
    QTest::addRow("percent before an encoded digit") << QByteArray("http://%%330/x");
    QTest::addRow("two levels with a port") << QByteArray("http://1.%%330:81/a?b");
    QTest::addRow("many percent signs before an encoded one")
        << QByteArray("http://%%%%%%%%%%3330/x");
    QTest::addRow("plain") << QByteArray("http://example.com:8936/order?x=1");
}

// The address rebuilt from what was read is read back the same: the exchange and every later
// reading mean one host.
void TestUrlParts::rebuiltReadsTheSame()
{
    QFETCH(QByteArray, url);
    const std::optional<UrlParts> parts = parseUrl(url);
    QVERIFY(parts);
    const std::optional<UrlParts> again = parseUrl(parts->origin.chopped(1) + parts->target);
    QVERIFY(again);
    QCOMPARE(again->host, parts->host);
    QCOMPARE(again->port, parts->port);
    QCOMPARE(again->target, parts->target);
    QCOMPARE(again->origin, parts->origin);
}

QTEST_GUILESS_MAIN(TestUrlParts)
#include "tst_urlparts.moc"
