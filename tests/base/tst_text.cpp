#include "Gbk.h"
#include "Numbers.h"
#include "RunDirectory.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestText : public QObject
{
    Q_OBJECT

private slots:
    void gbkRoundTrip();
    void gbkLength_data();
    void gbkLength();
    void formatReal_data();
    void formatReal();
    void parseReal_data();
    void parseReal();
    void parseRealStrict_data();
    void parseRealStrict();
    void truncateToInt_data();
    void truncateToInt();
    void runPath();
};

void TestText::gbkRoundTrip()
{
    const QString text = QStringLiteral("电容速查 CAK45 μF Ω ×");
    const QByteArray bytes = toGbk(text);
    // 电 is 0xB5 0xE7 in code page 936.
    QCOMPARE(bytes.left(2), QByteArray("\xB5\xE7"));
    QCOMPARE(fromGbk(bytes), text);
}

void TestText::gbkLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addRow("empty") << QString() << 0;
    QTest::addRow("ascii") << QStringLiteral("CAK45 10uF") << 10;
    QTest::addRow("chinese") << QStringLiteral("数据库连接错误") << 14;
    QTest::addRow("mixed") << QStringLiteral("壳号A") << 5;
    QTest::addRow("full-width digits") << QStringLiteral("１２．５") << 8;
    QTest::addRow("line break") << QStringLiteral("a\r\nb") << 4;
}

void TestText::gbkLength()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QCOMPARE(::gbkLength(text), length);
}

void TestText::formatReal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addRow("whole") << 10.0 << "10";
    QTest::addRow("one decimal") << 6.3 << "6.3";
    QTest::addRow("below one") << 0.47 << "0.47";
    QTest::addRow("thousands") << 1500.0 << "1500";
    QTest::addRow("small exponent") << 1e-5 << "1e-05";
    QTest::addRow("just above exponent form") << 0.0001 << "0.0001";
    QTest::addRow("13 digits") << 1234567890123.0 << "1234567890123";
    QTest::addRow("14 digits") << 12345678901234.0 << "1.234567890123e+13";
    QTest::addRow("rounded to 13 digits") << 0.1 + 0.2 << "0.3";
    QTest::addRow("negative") << -2.5 << "-2.5";
    QTest::addRow("15 digits rounded away") << 1.00000000000001 << "1";
    QTest::addRow("13 digits with a fraction") << 123456.7890123 << "123456.7890123";
    QTest::addRow("14 digits with a fraction") << 123456.78901234 << "123456.7890123";
    QTest::addRow("negative small") << -0.00012 << "-0.00012";
    QTest::addRow("negative zero") << -0.0 << "-0";
    QTest::addRow("zero") << 0.0 << "0";
}

void TestText::formatReal()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(::formatReal(value), text);
}

void TestText::parseReal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addRow("plain") << "12.5" << 12.5;
    QTest::addRow("full-width") << QStringLiteral("１２．５") << 12.5;
    QTest::addRow("full-width sign and blank") << QStringLiteral("　－３") << -3.0;
    QTest::addRow("leading blanks") << " \t 7" << 7.0;
    QTest::addRow("trailing text") << "4.7uF" << 4.7;
    QTest::addRow("exponent") << "1e3" << 1000.0;
    QTest::addRow("negative exponent") << "2.5E-2" << 0.025;
    QTest::addRow("incomplete exponent") << "3e" << 3.0;
    QTest::addRow("exponent sign only") << "3e+" << 3.0;
    QTest::addRow("point first") << ".5" << 0.5;
    QTest::addRow("point last") << "5." << 5.0;
    QTest::addRow("sign only") << "-" << 0.0;
    QTest::addRow("point only") << "." << 0.0;
    QTest::addRow("empty") << "" << 0.0;
    QTest::addRow("letters") << "abc" << 0.0;
    QTest::addRow("no hex") << "0x10" << 0.0;
    QTest::addRow("no words") << "inf" << 0.0;
    QTest::addRow("blank inside") << "1 2" << 1.0;
    QTest::addRow("chinese after") << QStringLiteral("35伏") << 35.0;
    QTest::addRow("underflow") << "1e-400" << 0.0;
}

void TestText::parseReal()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(::parseReal(text), value);
}

void TestText::parseRealStrict_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::addRow("plain") << "4.7" << true << 4.7;
    QTest::addRow("surrounding blanks") << "  25 " << true << 25.0;
    QTest::addRow("full-width") << QStringLiteral("１２．５") << true << 12.5;
    QTest::addRow("ideographic blank around") << QStringLiteral("　６．３　") << true << 6.3;
    QTest::addRow("exponent") << "1e-5" << true << 1e-5;
    QTest::addRow("trailing text") << "4.7uF" << false << 0.0;
    QTest::addRow("blank inside") << "1 2" << false << 0.0;
    QTest::addRow("empty") << "" << false << 0.0;
    QTest::addRow("blanks only") << "   " << false << 0.0;
    QTest::addRow("sign only") << "-" << false << 0.0;
    QTest::addRow("point only") << "." << false << 0.0;
    QTest::addRow("incomplete exponent") << "3e" << false << 0.0;
    QTest::addRow("overflow") << "1e999" << false << 0.0;
    QTest::addRow("apostrophe") << "5' or '1'='1" << false << 0.0;
}

void TestText::parseRealStrict()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double result = -1;
    QCOMPARE(::parseRealStrict(text, &result), ok);
    QCOMPARE(result, ok ? value : -1.0); // untouched on failure
}

void TestText::truncateToInt_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("result");
    QTest::addRow("positive") << 2.9 << 2;
    QTest::addRow("negative") << -2.9 << -2;
    QTest::addRow("whole") << 7.0 << 7;
    QTest::addRow("too large") << 1e12 << std::numeric_limits<int>::max();
    QTest::addRow("too small") << -1e12 << std::numeric_limits<int>::min();
    QTest::addRow("nan") << std::nan("") << 0;
}

void TestText::truncateToInt()
{
    QFETCH(double, value);
    QFETCH(int, result);
    QCOMPARE(::truncateToInt(value), result);
}

void TestText::runPath()
{
    setRunDirectory(QStringLiteral("/tmp/corvatin-run/"));
    QCOMPARE(runDirectory(), QStringLiteral("/tmp/corvatin-run"));
    QCOMPARE(::runPath(QStringLiteral("\\db\\vornix.dat")),
             QStringLiteral("/tmp/corvatin-run/db/vornix.dat"));
    QCOMPARE(::runPath(QStringLiteral("config.ini")),
             QStringLiteral("/tmp/corvatin-run/config.ini"));
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
