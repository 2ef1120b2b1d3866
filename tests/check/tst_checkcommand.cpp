#include "CatalogueFixture.h"
#include "CheckFixture.h"
#include "SheetFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct CommandRun
{
    int exitCode = -1;
    QByteArray out;
    QString errors;
};

CommandRun runCheck(const QStringList& arguments,
                    const QString& executable = QStringLiteral(CHECK_EXECUTABLE),
                    const QString& standardOutput = QString())
{
    QProcess process;
    if (!standardOutput.isEmpty())
        process.setStandardOutputFile(standardOutput);
    process.start(executable, arguments);
    process.waitForFinished(-1);
    CommandRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

const QStringList kConditions{
    "--voltage",       "12",  "--temperature",         "85",  "--ripple-ma", "200",
    "--frequency-khz", "100", "--series-ohm-per-volt", "0.1", "--level",     "II"};

} // namespace

class TestCheckCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void csvOfTheCatalogue();
    void onlyOneCapacity();
    void badOptions_data();
    void badOptions();
    void helpInBothLanguages();
    void workbook();
    void workbookShowsTheCsvDigits_data();
    void workbookShowsTheCsvDigits();
    void outputFollowsTheExtension_data();
    void outputFollowsTheExtension();
    void saysWhenNothingMatches_data();
    void saysWhenNothingMatches();
    void failedStandardOutput();
    void formulaTextsStayTexts_data();
    void formulaTextsStayTexts();
    void usesTheTeamCatalogueSetting_data();
    void usesTheTeamCatalogueSetting();

private:
    QTemporaryDir m_dir;
    QString m_catalogue;
};

void TestCheckCommand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_catalogue = m_dir.filePath("vornix.dat");
    QVERIFY(createCheckCatalogue(m_catalogue));
}

// 12 V, 200 mA at 100 kHz, 85 ℃, level II (0.6), 0.1 Ω/V, GB. Worked by hand; the voltage
// ratio is DC plus the ripple's peak over the rated voltage. The parts are chips (片式), style
// CWR: λb = 0.00005, and πSR = 3.3 at 0.1 Ω/V.
// - 22 µF 25 V, 0.8 Ω: Xc = 1000/(2π·100·22) = 0.07234 Ω, |Z| = 0.80326 Ω, peak
//   √2·0.2·|Z| = 0.22720 V; S = 12.2272/25 = 0.48909 (limit 0.6 × 25 = 15 V); leakage
//   0.01·22·25 = 5.5 µA: 12 × 0.0055 = 0.066 mW, ripple 200² × 0.8 / 1000 = 32 mW,
//   32.066 mW against 0.9 × 85 = 76.5 mW. πV = (S/0.6)^17 + 1 = 1.03097; πT(85 ℃) = 2.66182,
//   πC = 22^0.23 = 2.03590, πQ(军品级) = 0.1, πE(GB) = 1:
//   0.00005 · 2.66182 · 2.03590 · 1.03097 · 3.3 · 0.1 × 1000 = 0.0922 FIT.
// - 10 µF 20 V, 1 Ω: DC alone is 0.6 exactly (limit 12 V), but |Z| = 1.01259 Ω, peak
//   0.28640 V, S = 12.2864/20 = 0.61432 fails; leakage 2 µA: 0.024 mW + 40 mW.
//   πV = 2.49327, πC = 1.69824: 0.00005 · 2.66182 · 1.69824 · 2.49327 · 3.3 · 0.1 × 1000
//   = 0.186 FIT.
// - 10 µF 16 V: S = 12.28640/16 = 0.76790 fails (limit 9.6 V); leakage 1.6 µA:
//   0.0192 + 40 = 40.019 mW; πV = 67.3147, πQ(七专级) = 1: 15.2145 × 3.3 = 50.2 FIT.
// - the part without an ESR and the unknown series cannot be checked: fail, no rule, no style,
//   and the reason the window gives.
// No part goes reverse (12 V over a peak below 0.3 V); 0.03 of the rated voltage, at most
// 0.5 V, is allowed in reverse at 85 ℃, and the ambient may reach 125 - 20 = 105 ℃.
void TestCheckCommand::csvOfTheCatalogue()
{
    const CommandRun run = runCheck(QStringList(kConditions) << "--catalogue" << m_catalogue);
    QCOMPARE(run.exitCode, 0);
    const QString expected =
        "model,capacity,voltage,case,grade,esr,voltage_ratio,voltage_limit,power_mw,"
        "power_limit_mw,fit,verdict,failed_rule,reverse_volts,reverse_limit,temperature_limit,"
        "style,reason\n"
        "CAK45,22,25,B,军品级,0.8,0.489,15.000,32.066,76.500,0.0922,pass,,0.000,0.500,105.000,"
        "CWR,\n"
        "CAK45,10,20,B,军品级,1,0.614,12.000,40.024,76.500,0.186,fail,voltage,0.000,0.500,"
        "105.000,CWR,不合格：电压降额\n"
        "CAK45,10,16,B,七专级,1,0.768,9.600,40.019,76.500,50.2,fail,voltage,0.000,0.480,"
        "105.000,CWR,不合格：电压降额\n"
        "CAK45,4.7,20,B,民品级,,,,,,,fail,,,,,,无法校核：缺少ESR\n"
        "\"GCA,X\",10,20,B,军品级,1,,,,,,fail,,,,,,无法校核：缺少额定温度与外壳功耗数据\n";
    QCOMPARE(QString::fromUtf8(run.out), expected);
    QVERIFY2(run.errors.contains("2 products could not be checked"), qPrintable(run.errors));
}

void TestCheckCommand::onlyOneCapacity()
{
    const CommandRun run =
        runCheck(QStringList(kConditions) << "--catalogue" << m_catalogue << "--class"
                                          << "片式"
                                          << "--capacity"
                                          << "10");
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[1].startsWith("CAK45,10,20,"));
    QVERIFY(lines[2].startsWith("CAK45,10,16,"));
}

void TestCheckCommand::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QStringList noLevel = kConditions;
    noLevel.removeLast();
    noLevel.removeLast();
    QTest::addRow("level missing") << noLevel << "--level is missing";
    QStringList t = kConditions;
    t[t.indexOf("85")] = "201";
    QTest::addRow("temperature above 200") << t << "最高环境温度必须在-55～200℃之间。";
    t = kConditions;
    t[1] = "twelve";
    QTest::addRow("letters for the voltage") << t << "工作电压必须是数字。";
    t = kConditions;
    t[t.indexOf("200")] = "-5";
    QTest::addRow("negative ripple") << t << "纹波电流不能为负数。";
    t = kConditions;
    t << "--environment"
      << "XX";
    QTest::addRow("unknown environment") << t << "使用环境不在所列之中。";
    t = kConditions;
    t << "--capacity"
      << "0";
    QTest::addRow("capacity of nothing") << t << "--capacity needs a positive number";
    t = kConditions;
    t << "--colour";
    QTest::addRow("unknown option") << t << "colour";
    // Beyond any circuit, and where the figures would overflow or turn NaN.
    t = kConditions;
    t[1] = "1e308";
    QTest::addRow("voltage beyond 1000 V") << t << "工作电压不能超过1000V。";
    t = kConditions;
    t[t.indexOf("200")] = "0";
    t[t.indexOf("100")] = "1e-320";
    QTest::addRow("frequency below 1 Hz") << t << "纹波频率必须在0.001～100000kHz之间。";
    t = kConditions;
    t[t.indexOf("200")] = "1e7";
    QTest::addRow("current beyond 100 A") << t << "纹波电流不能超过100000mA。";
    t = kConditions;
    t[t.indexOf("0.1")] = "1e9";
    QTest::addRow("resistance beyond 1000 ohm per volt") << t << "串联电阻不能超过1000Ω/V。";
    t = kConditions;
    t << "--out"
      << "result.txt";
    QTest::addRow("output neither csv nor xlsx")
        << t << "--out needs a file ending in .csv or .xlsx";
    t = kConditions;
    t << "--out"
      << "result";
    QTest::addRow("output without an extension")
        << t << "--out needs a file ending in .csv or .xlsx";
    t = kConditions;
    t << "--server"
      << "host=localhost";
    QTest::addRow("a file and a server") << t << "--catalogue and --server exclude each other";
}

void TestCheckCommand::badOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const CommandRun run = runCheck(arguments << "--catalogue" << m_catalogue);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
}

void TestCheckCommand::helpInBothLanguages()
{
    const CommandRun run = runCheck({"--help"});
    QCOMPARE(run.exitCode, 0);
    const QString help = QString::fromUtf8(run.out);
    for (const char* text : {"--voltage", "工作电压", "DC working voltage", "--level", "降额等级",
                             "derating level", "--out", "--environment"})
        QVERIFY2(help.contains(QString::fromUtf8(text)), text);
}

// With --out the same table goes into a workbook, under the conditions labelled as the
// window labels them.
void TestCheckCommand::workbook()
{
    const QString path = m_dir.filePath("check.xlsx");
    const CommandRun run =
        runCheck(QStringList(kConditions) << "--catalogue" << m_catalogue << "--out" << path);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.isEmpty());
    XlsxSheet sheet;
    QString error;
    QVERIFY2(readXlsxSheet(path, &sheet, &error), qPrintable(error));
    const QStringList conditions{"工作电压(V DC)", "12",         "纹波电流(mA rms)", "200",
                                 "纹波频率(kHz)",  "100",        "最高环境温度(℃)",  "85",
                                 "串联电阻(Ω/V)",  "0.1",        "降额等级",         "II",
                                 "使用环境",       "GB 地面良好"};
    for (int i = 0; i < conditions.size() / 2; ++i) {
        const QString row = QString::number(i + 1);
        QCOMPARE(sheet.cells.value("A" + row), conditions[2 * i]);
        QCOMPARE(sheet.cells.value("B" + row), conditions[2 * i + 1]);
        QCOMPARE(sheet.numberCells.contains("B" + row), i < 5);
    }
    QVERIFY(!sheet.cells.contains("A8"));
    QCOMPARE(sheet.cells.value("A9"), "model");
    QCOMPARE(sheet.cells.value("M9"), "failed_rule");
    QCOMPARE(sheet.cells.value("B10"), "22");
    QCOMPARE(sheet.cells.value("K11"), "0.186");
    QCOMPARE(sheet.cells.value("R11"), "不合格：电压降额");
    QCOMPARE(sheet.cells.value("Q10"), "CWR");
    QCOMPARE(sheet.cells.value("M12"), "voltage");
    QCOMPARE(sheet.cells.value("A14"), "GCA,X");
    QCOMPARE(sheet.cells.value("Q9"), "style");
    QCOMPARE(sheet.cells.value("P10"), "105.000");
}

void TestCheckCommand::workbookShowsTheCsvDigits_data()
{
    QTest::addColumn<QString>("volts");
    QTest::addRow("ordinary failure rates") << "12";
    // 40 V on the 16 V part: a failure rate past a billion, in exponent form.
    QTest::addRow("failure rates in the billions") << "40";
}

// Each cell of the workbook shows the CSV's field; the catalogue's and the check's figures
// are numbers, the rest texts.
void TestCheckCommand::workbookShowsTheCsvDigits()
{
    QFETCH(QString, volts);
    QStringList arguments = kConditions;
    arguments[1] = volts;
    arguments << "--catalogue" << m_catalogue;
    const CommandRun csv = runCheck(arguments);
    QCOMPARE(csv.exitCode, 0);
    const QString path = m_dir.filePath("digits.xlsx");
    QCOMPARE(runCheck(QStringList(arguments) << "--out" << path).exitCode, 0);
    XlsxSheet sheet;
    QString error;
    QVERIFY2(readXlsxSheet(path, &sheet, &error), qPrintable(error));

    const QStringList lines = QString::fromUtf8(csv.out).split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 6);
    const QList<int> textColumns{0, 3, 4, 11, 12, 16, 17};
    bool exponent = false;
    for (int r = 1; r < lines.size(); ++r) {
        // The one quoted model, "GCA,X", is a text either way.
        QStringList fields = lines[r].startsWith('"')
                                 ? lines[r].mid(lines[r].indexOf('"', 1) + 2).split(',')
                                 : lines[r].split(',').mid(1);
        fields.prepend(QString());
        for (int c = 1; c < fields.size(); ++c) {
            const QString cell = QString(QChar('A' + c)) + QString::number(r + 9);
            const QString shown = sheet.cells.value(cell);
            // The sheet writes 3.6E+10 where the CSV has 3.6e+10, and a failure rate's 1.54E+9
            // where it has 1.54e9.
            QCOMPARE(QString(shown).replace("E+", c == 10 ? "e" : "e+"), fields[c]);
            exponent = exponent || shown.contains("E+");
            QVERIFY2(sheet.numberCells.contains(cell) ==
                         (!fields[c].isEmpty() && !textColumns.contains(c)),
                     qPrintable(cell));
        }
    }
    QCOMPARE(exponent, volts == "40");
}

void TestCheckCommand::outputFollowsTheExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("workbook");

    QTest::addRow("csv") << "result.csv" << false;
    QTest::addRow("CSV in capitals") << "RESULT.CSV" << false;
    QTest::addRow("xlsx") << "result.xlsx" << true;
    QTest::addRow("XLSX in capitals") << "Result.XLSX" << true;
}

// The file holds what its name says: the same CSV as standard output, or a workbook.
void TestCheckCommand::outputFollowsTheExtension()
{
    QFETCH(QString, name);
    QFETCH(bool, workbook);

    const QString path = m_dir.filePath(name);
    QFile::remove(path);
    const CommandRun toFile =
        runCheck(QStringList(kConditions) << "--catalogue" << m_catalogue << "--out" << path);
    QCOMPARE(toFile.exitCode, 0);
    QVERIFY(toFile.out.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // A workbook is a zip archive; CSV is plain text.
    QCOMPARE(written.startsWith("PK\x03\x04"), workbook);
    if (!workbook) {
        const CommandRun toOutput =
            runCheck(QStringList(kConditions) << "--catalogue" << m_catalogue);
        QCOMPARE(written, toOutput.out);
    }
}

void TestCheckCommand::saysWhenNothingMatches_data()
{
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<QString>("message");

    QTest::addRow("unknown class")
        << QStringList{"--class", "不存在"} << "no product matches --class \"不存在\"";
    QTest::addRow("class with a trailing blank")
        << QStringList{"--class", "片式 "} << "no product matches --class \"片式 \"";
    QTest::addRow("capacity nobody makes") << QStringList{"--class", "片式", "--capacity", "3.3"}
                                           << "no product matches --class \"片式\" --capacity 3.3";
}

// A filter that matches nothing gives the header alone, and says so rather than look like an
// empty catalogue.
void TestCheckCommand::saysWhenNothingMatches()
{
    QFETCH(QStringList, filter);
    QFETCH(QString, message);

    const CommandRun run =
        runCheck(QStringList(kConditions) << "--catalogue" << m_catalogue << filter);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.count('\n'), 1);
    QVERIFY(run.out.startsWith("model,"));
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
}

// Results that never reached standard output are a failure, not a success.
void TestCheckCommand::failedStandardOutput()
{
    if (!QFile::exists("/dev/full"))
        QSKIP("no /dev/full here");
    const CommandRun run = runCheck(QStringList(kConditions) << "--catalogue" << m_catalogue,
                                    QStringLiteral(CHECK_EXECUTABLE), "/dev/full");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("cannot write the results to standard output"),
             qPrintable(run.errors));
}

void TestCheckCommand::formulaTextsStayTexts_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("csvField");

    QTest::addRow("equals") << "=HYPERLINK(\"http://x\")"
                            << "\"'=HYPERLINK(\"\"http://x\"\")\"";
    QTest::addRow("plus") << "+1+1"
                          << "'+1+1";
    QTest::addRow("minus") << "-2+3"
                           << "'-2+3";
    QTest::addRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    QTest::addRow("sign inside") << "CA=45"
                                 << "CA=45";
}

// A model that reads as a formula is a text in the CSV (an apostrophe in front) and a text
// cell in the workbook, never a formula.
void TestCheckCommand::formulaTextsStayTexts()
{
    QFETCH(QString, model);
    QFETCH(QString, csvField);

    const QString catalogue = m_dir.filePath("formula.dat");
    QFile::remove(catalogue);
    QVERIFY(createCatalogue(catalogue, {{1, "片式", model, 10, 20, "B", 1.0, "军品级", 2.0}}));
    const CommandRun run = runCheck(QStringList(kConditions) << "--catalogue" << catalogue);
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].startsWith(csvField + ",10,20,"), qPrintable(lines[1]));

    const QString book = m_dir.filePath("formula.xlsx");
    QFile::remove(book);
    QCOMPARE(runCheck(QStringList(kConditions) << "--catalogue" << catalogue << "--out" << book)
                 .exitCode,
             0);
    XlsxSheet sheet;
    QString error;
    QVERIFY2(readXlsxSheet(book, &sheet, &error), qPrintable(error));
    QCOMPARE(sheet.cells.value("A10"), model);
    const QByteArray xml = unzipMember(book, "xl/worksheets/sheet1.xml");
    QVERIFY(!xml.isEmpty());
    QVERIFY(!xml.contains("<f>"));
}

void TestCheckCommand::usesTheTeamCatalogueSetting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::addRow("the setting") << QStringList() << 1
                                 << "cannot open the team's catalogue on the server of "
                                    "[catalogue] Server in";
    QTest::addRow("--server over the setting")
        << QStringList{"--server", "host=127.0.0.1 port=2 connect_timeout=5"} << 1
        << "cannot open the team's catalogue on the server of --server";
}

// corvatin.ini beside the command names a team's server that cannot be reached: the command
// fails and says so, rather than check the catalogue file that lies beside it.
void TestCheckCommand::usesTheTeamCatalogueSetting()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir runDir;
    QVERIFY(runDir.isValid());
    const QString executable = runDir.filePath("corvatin-check");
    QVERIFY(QFile::copy(QStringLiteral(CHECK_EXECUTABLE), executable));
    QVERIFY(QDir(runDir.path()).mkdir("db"));
    QVERIFY(QFile::copy(m_catalogue, runDir.filePath("db/vornix.dat")));
    QFile ini(runDir.filePath("corvatin.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Nothing listens on port 1 of this machine: refused at once.
    ini.write("[catalogue]\nServer=host=127.0.0.1 port=1 dbname=catalogue connect_timeout=5\n");
    ini.close();

    const CommandRun run = runCheck(QStringList(kConditions) << arguments, executable);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));

    // --catalogue still checks a file of one's choice.
    const CommandRun file =
        runCheck(QStringList(kConditions) << "--catalogue" << m_catalogue, executable);
    QCOMPARE(file.exitCode, 0);
    QCOMPARE(file.out.count('\n'), 6);
}

QTEST_GUILESS_MAIN(TestCheckCommand)
#include "tst_checkcommand.moc"
