#include "UrlParts.h"

#include <QTest>

class TestUrlParts : public QObject
{
    Q_OBJECT

private slots:
    void parts_data();
    void parts();
    void hostWithPort_data();
    void hostWithPort();
};

void TestUrlParts::parts_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("port");

    QTest::addRow("mixed-case host, port and query")
        << QByteArray("http://Orders.Example.COM:8080/ProductBuySave.Asp?a=1&b=2")
        << QByteArray("orders.example.com") << QByteArray("/ProductBuySave.Asp?a=1&b=2") << 8080;
    QTest::addRow("ends right after the host")
        << QByteArray("http://example.com") << QByteArray("example.com") << QByteArray("/") << 80;
    QTest::addRow("no scheme") << QByteArray("Example.com/old/ver/qvcap.ini")
                               << QByteArray("example.com") << QByteArray("/old/ver/qvcap.ini")
                               << 80;
    QTest::addRow("loopback with port")
        << QByteArray("http://127.0.0.1:5080/Inc/CheckCode/CheckCode.Asp")
        << QByteArray("127.0.0.1") << QByteArray("/Inc/CheckCode/CheckCode.Asp") << 5080;
    QTest::addRow("port that is not a number")
        << QByteArray("http://example.com:web/x") << QByteArray("example.com") << QByteArray("/x")
        << 0;
    QTest::addRow("empty port") << QByteArray("http://example.com:/x") << QByteArray("example.com")
                                << QByteArray("/x") << 0;
    QTest::addRow("port with a sign") << QByteArray("http://example.com:+81/x")
                                      << QByteArray("example.com") << QByteArray("/x") << 0;
    // The host's letters also occur in "http://": the path must not start inside the scheme.
    QTest::addRow("host made of scheme letters")
        << QByteArray("http://tt/a/b") << QByteArray("tt") << QByteArray("/a/b") << 80;
    QTest::addRow("scheme in upper case is not recognised")
        << QByteArray("HTTP://example.com/x") << QByteArray("http") << QByteArray("//example.com/x")
        << 0;
    QTest::addRow("slash in the query only")
        << QByteArray("http://example.com?next=/a") << QByteArray("example.com?next=")
        << QByteArray("/a") << 80;
}

void TestUrlParts::parts()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, path);
    QFETCH(int, port);
    QCOMPARE(UrlHost(url, false), host);
    QCOMPARE(UrlPath(url), path);
    QCOMPARE(UrlPort(url), port);
}

void TestUrlParts::hostWithPort_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("host");
    QTest::addRow("port kept, host lower-cased")
        << QByteArray("http://Example.COM:8080/a") << QByteArray("example.com:8080");
    QTest::addRow("no port") << QByteArray("http://example.com/a") << QByteArray("example.com");
    QTest::addRow("no scheme") << QByteArray("example.com:81") << QByteArray("example.com:81");
}

void TestUrlParts::hostWithPort()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, host);
    QCOMPARE(UrlHost(url, true), host);
}

QTEST_GUILESS_MAIN(TestUrlParts)
#include "tst_urlparts.moc"
