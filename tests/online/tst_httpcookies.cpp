#include "HttpCookieStore.h"
#include "HttpHeaderText.h"

#include <QTest>

using CookieLines = QList<std::pair<QByteArray, QByteArray>>;

class TestHttpCookies : public QObject
{
    Q_OBJECT

private slots:
    void setCookieLines_data();
    void setCookieLines();
    void headerLines_data();
    void headerLines();
    void sentBack_data();
    void sentBack();
    void replacedAndDeleted();
};

void TestHttpCookies::setCookieLines_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QByteArrayList>("datas");

    QTest::addRow("two lines, one in lower case, attributes kept")
        << QByteArray("HTTP/1.1 200 OK\r\nSet-Cookie: ASPSESSIONIDQQ=ABC; path=/\r\n"
                      "set-cookie: pref=a=b; expires=Wed, 21-Oct-2037 07:28:00 GMT\r\n")
        << QByteArrayList{"ASPSESSIONIDQQ", "pref"}
        << QByteArrayList{"ABC; path=/", "a=b; expires=Wed, 21-Oct-2037 07:28:00 GMT"};
    QTest::addRow("a header that only mentions the name")
        << QByteArray("HTTP/1.1 200 OK\r\nX-Set-Cookie: a=1\r\nX-Note: Set-Cookie: b=2\r\n")
        << QByteArrayList{} << QByteArrayList{};
    QTest::addRow("no blank after the colon") << QByteArray("HTTP/1.1 200 OK\r\nSet-Cookie:a=1\r\n")
                                              << QByteArrayList{"a"} << QByteArrayList{"1"};
    QTest::addRow("cookie without a name or an equals sign")
        << QByteArray("HTTP/1.1 200 OK\r\nSet-Cookie: =1\r\nSet-Cookie: flag\r\n")
        << QByteArrayList{} << QByteArrayList{};
}

void TestHttpCookies::setCookieLines()
{
    QFETCH(QByteArray, headers);
    QFETCH(QByteArrayList, names);
    QFETCH(QByteArrayList, datas);
    const CookieLines cookies = ::setCookieLines(headers);
    QCOMPARE(cookies.size(), names.size());
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        QCOMPARE(cookies.at(i).first, names.at(i));
        QCOMPARE(cookies.at(i).second, datas.at(i));
    }
}

void TestHttpCookies::headerLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArrayList>("lines");

    QTest::addRow("lines ending in CRLF") << QByteArray("Accept: */*\r\nX-A: 1\r\n") << true
                                          << QByteArrayList{"Accept: */*", "X-A: 1"};
    QTest::addRow("last line without its end")
        << QByteArray("X-A: 1\r\nX-B: 2") << true << QByteArrayList{"X-A: 1", "X-B: 2"};
    QTest::addRow("empty") << QByteArray() << true << QByteArrayList{};
    QTest::addRow("carriage return inside a line")
        << QByteArray("X-A: 1\rX-Evil: 2\r\n") << false << QByteArrayList{};
    QTest::addRow("NUL inside a line")
        << QByteArray("X-A: 1\0X\r\n", 11) << false << QByteArrayList{};
}

void TestHttpCookies::headerLines()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QFETCH(QByteArrayList, lines);
    const auto split = splitHeaderLines(text);
    QCOMPARE(split.has_value(), accepted);
    if (split)
        QCOMPARE(*split, lines);
}

void TestHttpCookies::sentBack_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("requestHost");
    QTest::addColumn<QByteArray>("requestPath");
    QTest::addColumn<QByteArray>("header");

    const QByteArray host = "127.0.0.1";
    QTest::addRow("no path attribute holds for the whole host")
        << QByteArray("1") << host << QByteArray("/any/where?x=1") << QByteArray("id=1");
    QTest::addRow("path attribute, request below it")
        << QByteArray("1; path=/Inc") << host << QByteArray("/Inc/CheckCode/CheckCode.Asp")
        << QByteArray("id=1");
    QTest::addRow("path attribute, request on a sibling")
        << QByteArray("1; Path=/Inc") << host << QByteArray("/Include/x") << QByteArray();
    QTest::addRow("path attribute, query does not count")
        << QByteArray("1; path=/a") << host << QByteArray("/b?/a") << QByteArray();
    QTest::addRow("other host") << QByteArray("1") << QByteArray("localhost") << QByteArray("/")
                                << QByteArray();
    QTest::addRow("expiry in the future") << QByteArray("1; expires=Fri, 01 Jan 2100 00:00:00 GMT")
                                          << host << QByteArray("/") << QByteArray("id=1");
    QTest::addRow("expiry in the past") << QByteArray("1; expires=Thu, 01-Jan-1998 00:00:00 GMT")
                                        << host << QByteArray("/") << QByteArray();
    QTest::addRow("max-age zero") << QByteArray("1; max-age=0") << host << QByteArray("/")
                                  << QByteArray();
    QTest::addRow("max-age overrides a past expiry")
        << QByteArray("1; expires=Thu, 01-Jan-1998 00:00:00 GMT; Max-Age=3600") << host
        << QByteArray("/") << QByteArray("id=1");
    QTest::addRow("secure cookie never goes over plain HTTP")
        << QByteArray("1; secure") << host << QByteArray("/") << QByteArray();
}

void TestHttpCookies::sentBack()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, requestHost);
    QFETCH(QByteArray, requestPath);
    QFETCH(QByteArray, header);
    HttpCookieStore store;
    store.setCookie("127.0.0.1", "id", data);
    QCOMPARE(store.cookieHeader(requestHost, requestPath), header);
}

void TestHttpCookies::replacedAndDeleted()
{
    HttpCookieStore store;
    store.setCookie("example.com", "a", "1");
    store.setCookie("example.com", "b", "2; path=/deep");
    store.setCookie("example.com", "a", "3");
    // The more specific path comes first; a namesake on the same path replaces the old value.
    QCOMPARE(store.cookieHeader("example.com", "/deep/x"), QByteArray("b=2; a=3"));
    store.setCookie("example.com", "a", "gone; expires=Thu, 01-Jan-1998 00:00:00 GMT");
    QCOMPARE(store.cookieHeader("example.com", "/deep/x"), QByteArray("b=2"));
    store.clear();
    QCOMPARE(store.cookieHeader("example.com", "/deep/x"), QByteArray());
}

QTEST_GUILESS_MAIN(TestHttpCookies)
#include "tst_httpcookies.moc"
