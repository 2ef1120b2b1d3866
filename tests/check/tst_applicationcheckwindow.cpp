#include "ApplicationCheckWindow.h"
#include "CatalogueCheckReads.h"
#include "CatalogueDb.h"
#include "CataloguePage.h"
#include "CheckFixture.h"
#include "CheckProgress.h"
#include "CheckRun.h"
#include "ProcessState.h"
#include "RecordWindow.h"
#include "ReportListView.h"
#include "RunDirectory.h"
#include "SaveDialog.h"
#include "SheetFiles.h"
#include "ShowMessage.h"
#include "SqliteStatement.h"
#include "TestShell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <sqlite3.h>

namespace {

// The conditions as the command takes them and as the window's boxes hold them.
struct Circuit
{
    QString volts, temperature, rippleMa, kilohertz, ohmsPerVolt, level, environment;
};

QStringList commandArguments(const Circuit& c)
{
    return {"--voltage",       c.volts,       "--temperature",
            c.temperature,     "--ripple-ma", c.rippleMa,
            "--frequency-khz", c.kilohertz,   "--series-ohm-per-volt",
            c.ohmsPerVolt,     "--level",     c.level,
            "--environment",   c.environment};
}

void typeCircuit(ApplicationCheckWindow& window, const Circuit& c)
{
    window.findChild<QLineEdit*>("voltageEdit")->setText(c.volts);
    window.findChild<QLineEdit*>("rippleEdit")->setText(c.rippleMa);
    window.findChild<QLineEdit*>("frequencyEdit")->setText(c.kilohertz);
    window.findChild<QLineEdit*>("temperatureEdit")->setText(c.temperature);
    window.findChild<QLineEdit*>("seriesResistanceEdit")->setText(c.ohmsPerVolt);
    window.findChild<QComboBox*>("levelBox")->setCurrentText(c.level);
    auto* environment = window.findChild<QComboBox*>("environmentBox");
    environment->setCurrentIndex(environment->findData(c.environment));
}

// Waits for the check going (if any) to end. Bounded only against a hang: the fixture's
// check ends in well under a second even on a loaded machine.
bool checkEnded(const ApplicationCheckWindow& window)
{
    return QTest::qWaitFor([&window] { return !window.isChecking(); }, 60000);
}

// Presses "校核" and waits for its check to end.
bool runCheck(ApplicationCheckWindow& window)
{
    window.findChild<QAbstractButton*>("checkButton")->click();
    return checkEnded(window);
}

// model,capacity,voltage,verdict,failed_rule of each line, in order.
QStringList verdictsOfCsv(const QByteArray& csv)
{
    QStringList verdicts;
    const QStringList lines = QString::fromUtf8(csv).split('\n', Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i) {
        // The one quoted model holds a comma; the fields after it are plain.
        QString line = lines[i];
        QString model;
        if (line.startsWith('"')) {
            const int end = line.indexOf('"', 1);
            model = line.mid(1, end - 1);
            line = line.mid(end + 2);
        } else {
            model = line.section(',', 0, 0);
            line = line.section(',', 1);
        }
        const QStringList f = line.split(',');
        verdicts << QStringList{model, f[0], f[1], f[10], f[11]}.join('|');
    }
    return verdicts;
}

QStringList verdictsOfWindow(const ApplicationCheckWindow& window)
{
    QStringList verdicts;
    for (const CheckResult& r : window.results()) {
        const QStringList record = checkRecord(r);
        verdicts << QStringList{record[0], record[1], record[2], record[11], record[12]}.join('|');
    }
    return verdicts;
}

// Exports through the window's button to `path`, and reads the workbook back when there is one.
bool exportTo(ApplicationCheckWindow& window, const QString& path, XlsxSheet* sheet)
{
    setSaveDialogRunner([&](SaveDialogRequest& request) {
        request.fileName = path;
        return true;
    });
    window.findChild<QAbstractButton*>("exportButton")->click();
    setSaveDialogRunner({});
    const QString written = path.endsWith(".xlsx") ? path : path + ".xlsx";
    if (!QFile::exists(written))
        return false;
    QString error;
    const bool read = readXlsxSheet(written, sheet, &error);
    if (!read)
        qWarning() << "cannot read" << written << error;
    return read;
}

} // namespace
Q_DECLARE_METATYPE(Circuit)

class TestApplicationCheckWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sameVerdictsAsTheCommand_data();
    void sameVerdictsAsTheCommand();
    void checksTheListedRowsFromTheMenu();
    void checksTheListedValues();
    void badInput_data();
    void badInput();
    void remembersTheValues();
    void leavesTheSettingsFileAlone();
    void readsValuesKeptInTheSettingsFileBefore();
    void exportsTheTable();
    void exportShowsTheListsDigits_data();
    void exportShowsTheListsDigits();
    void failedExportSaysWhy_data();
    void failedExportSaysWhy();
    void keysWorkAsOnAnyDesktop();
    void titlesSortAndTheFilterShows();
    void offendingFigureIsRed();
    void exportAsksBeforeReplacing_data();
    void exportAsksBeforeReplacing();
    void hugeFailureRatesFitTheirColumn();
    void failedRecheckClearsTheResults();
    void textsFitTheWindow();
    void unreadableCatalogueMessageFitsOneLine();
    void keepsPaintingWhileChecking();
    void cancelKeepsTheResultsOnShow();
    void closingDuringACheck_data();
    void closingDuringACheck();
    void readingStopsOnCancel();

private:
    // Makes each check's worker wait, before it reads the catalogue, until the test releases it
    // or the check is cancelled; it reports 3 of 10 steps done meanwhile.
    void holdChecks();
    QTemporaryDir m_dir;
    std::atomic<bool> m_released{false};
    QString m_catalogue;
    CatalogueDb m_db;
    std::vector<MessageRequest> m_messages;
};

void TestApplicationCheckWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setRunDirectory(m_dir.path());
    m_catalogue = m_dir.filePath("vornix.dat");
    QVERIFY(createCheckCatalogue(m_catalogue));
    QVERIFY(m_db.OpenCatalogue(m_catalogue, QString()));
    setMessageWindowRunner([this] {
        m_messages.push_back(processState().messageRequest);
        processState().messageRequest.result = 1;
    });
}

void TestApplicationCheckWindow::init()
{
    m_messages.clear();
    QFile::remove(m_dir.filePath("corvatin.ini"));
    QFile::remove(m_dir.filePath("corvatin-state.ini"));
}

void TestApplicationCheckWindow::cleanup()
{
    setRecordWindowRunner({});
    setSaveDialogRunner({});
    m_released = true;
    CheckRun::setWorkerHookForTests({});
    CheckRun::waitForAll();
}

void TestApplicationCheckWindow::holdChecks()
{
    m_released = false;
    CheckRun::setWorkerHookForTests([this](CheckProgress& progress) {
        progress.expect(10);
        for (int i = 0; i < 3; ++i)
            progress.step();
        while (!m_released && !progress.isCancelled())
            QThread::msleep(1);
    });
}

void TestApplicationCheckWindow::sameVerdictsAsTheCommand_data()
{
    QTest::addColumn<Circuit>("circuit");
    QTest::addColumn<int>("passing");

    // Level II at 12 V with 200 mA at 100 kHz: DC plus the ripple's peak is 0.489 of the
    // 25 V part's rating and passes; 0.614 of the 20 V part's and 0.768 of the 16 V part's
    // fail on voltage.
    QTest::addRow("12 V at 85 C") << Circuit{"12", "85", "200", "100", "0.1", "II", "GB"} << 1;
    // 110 ℃ is beyond 125 - 20: every checkable part fails on temperature.
    QTest::addRow("110 C") << Circuit{"5", "110", "0", "100", "1", "III", "GF"} << 0;
    // 300 mA at 10 kHz: the ESR is 1.2 × 1 Ω, and 300² × 1.2 / 1000 = 108 mW is over the
    // 85 mW of the case at 25 ℃; the 22 µF part (1.2 × 0.8 Ω) dissipates 86.4 mW, also over.
    QTest::addRow("300 mA at 10 kHz") << Circuit{"2", "25", "300", "10", "0.5", "I", "NS"} << 0;
}

// The window with "整个目录" and the command over the same catalogue and conditions
// list the same products, in the same order, with the same verdicts and rules.
void TestApplicationCheckWindow::sameVerdictsAsTheCommand()
{
    QFETCH(Circuit, circuit);
    QFETCH(int, passing);

    QProcess command;
    command.start(QStringLiteral(CHECK_EXECUTABLE), commandArguments(circuit)
                                                        << "--catalogue" << m_catalogue);
    QVERIFY(command.waitForFinished(-1));
    QCOMPARE(command.exitCode(), 0);
    const QStringList expected = verdictsOfCsv(command.readAllStandardOutput());
    QCOMPARE(expected.size(), 5);

    ApplicationCheckWindow window(m_db, {});
    typeCircuit(window, circuit);
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    QVERIFY(runCheck(window));
    QVERIFY(m_messages.empty());
    QCOMPARE(verdictsOfWindow(window), expected);
    QCOMPARE(expected.filter("|pass|").size(), passing);
    // The list shows them too, the unchecked rows with their reason.
    auto* list = window.findChild<ReportListView*>("resultList");
    QCOMPARE(list->rowCount(), 5);
    QCOMPARE(list->cellText(3, 11), "无法校核：缺少ESR");
    QCOMPARE(list->cellText(4, 11), "无法校核：缺少额定温度与外壳功耗数据");
}

// "应用校核…" follows the price tools in the "del" menu and checks the listed rows only.
void TestApplicationCheckWindow::checksTheListedRowsFromTheMenu()
{
    TestShell shell(m_db);
    CataloguePage page(shell);
    page.showResultRows({{"片式", "CAK45", "10", "16", "B", "1", "七专级", "1.5", "2"},
                         {"片式", "CAK45", "10", "20", "B", "1", "军品级", "2", "1"}});
    const QList<QAction*> actions = page.findChild<QMenu*>("del")->actions();
    int copyFormatted = -1;
    QAction* item = nullptr;
    for (int i = 0; i < actions.size(); ++i) {
        if (actions[i]->text() == "格式复制")
            copyFormatted = i;
        if (actions[i]->text() == "应用校核…")
            item = actions[i];
    }
    QVERIFY(item);
    QCOMPARE(actions.indexOf(item), copyFormatted + 1);

    QStringList shown;
    setRecordWindowRunner([&](QDialog& dialog) {
        auto& window = static_cast<ApplicationCheckWindow&>(dialog);
        // No ripple: 12 V is 0.6 of the 20 V part's rating, at the limit, and 0.75 of the 16 V
        // part's.
        typeCircuit(window, {"12", "85", "0", "100", "0.1", "II", "GB"});
        QVERIFY(runCheck(window));
        auto* list = window.findChild<ReportListView*>("resultList");
        for (int row = 0; row < list->rowCount(); ++row)
            shown << list->cellText(row, 2) + ' ' + list->cellText(row, 11);
        shown << window.findChild<QLabel*>("totalsLabel")->text();
    });
    item->trigger();
    QCOMPARE(shown,
             (QStringList{"20 合格", "16 不合格：电压降额", "合格 1，不合格 1，无法校核 0"}));
}

// The check takes the list's values, not the texts it draws: "%.13g" shows a third as
// 0.3333333333333, which is not the catalogue's number.
void TestApplicationCheckWindow::checksTheListedValues()
{
    TestShell shell(m_db);
    CataloguePage page(shell);
    const qint64 id = (qint64(1) << 40) + 7;
    CellTable rows(9);
    rows.appendText("片式");
    rows.appendText("CAK45");
    rows.appendReal(1.0 / 3);
    rows.appendReal(20.0 / 3);
    rows.appendText("B");
    rows.appendReal(0.1 + 0.2);
    rows.appendText("七专级");
    rows.appendReal(1.5);
    rows.appendInteger(id);
    page.showResultRows(std::move(rows));
    QCOMPARE(page.resultList()->cellText(0, 2), "0.3333333333333");

    std::vector<CheckProduct> checked;
    setRecordWindowRunner([&](QDialog& dialog) {
        auto& window = static_cast<ApplicationCheckWindow&>(dialog);
        typeCircuit(window, {"2", "85", "0", "100", "0.1", "II", "GB"});
        QVERIFY(runCheck(window));
        for (const CheckResult& r : window.results())
            checked.push_back(r.product);
    });
    page.OpenApplicationCheck();
    QCOMPARE(checked.size(), size_t(1));
    const CheckProduct& p = checked[0];
    QCOMPARE(p.productClass, "片式");
    QCOMPARE(p.model, "CAK45");
    // Exactly: QCOMPARE would let doubles differ in the 13th digit.
    QVERIFY2(p.capacity == 1.0 / 3, qPrintable(QString::number(p.capacity, 'g', 17)));
    QVERIFY(p.voltage && *p.voltage == 20.0 / 3);
    QCOMPARE(p.caseCode, "B");
    QVERIFY(p.esr && *p.esr == 0.1 + 0.2);
    QCOMPARE(p.grade, "七专级");
    QCOMPARE(p.productId, id);
}

void TestApplicationCheckWindow::badInput_data()
{
    QTest::addColumn<Circuit>("circuit");
    QTest::addColumn<QString>("message");

    QTest::addRow("empty voltage")
        << Circuit{"", "85", "200", "100", "0.1", "II", "GB"} << "请输入工作电压。";
    QTest::addRow("letters in the frequency")
        << Circuit{"12", "85", "200", "1OO", "0.1", "II", "GB"} << "纹波频率必须是数字。";
    QTest::addRow("temperature outside -55 to 200")
        << Circuit{"12", "-60", "200", "100", "0.1", "II", "GB"}
        << "最高环境温度必须在-55～200℃之间。";
    QTest::addRow("negative current")
        << Circuit{"12", "85", "-200", "100", "0.1", "II", "GB"} << "纹波电流不能为负数。";
    QTest::addRow("voltage beyond 1000 V")
        << Circuit{"1e308", "85", "200", "100", "0.1", "II", "GB"} << "工作电压不能超过1000V。";
    QTest::addRow("frequency below 1 Hz") << Circuit{"12", "85", "0", "1e-320", "0.1", "II", "GB"}
                                          << "纹波频率必须在0.001～100000kHz之间。";
}

// A fault in the conditions is named in a message; the list stays as it was.
void TestApplicationCheckWindow::badInput()
{
    QFETCH(Circuit, circuit);
    QFETCH(QString, message);

    ApplicationCheckWindow window(m_db, {});
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    typeCircuit(window, circuit);
    QVERIFY(runCheck(window));
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, "输入错误");
    QCOMPARE(m_messages[0].text, message);
    QCOMPARE(window.findChild<ReportListView*>("resultList")->rowCount(), 0);
}

// What was typed for a check comes back in the next window.
void TestApplicationCheckWindow::remembersTheValues()
{
    {
        ApplicationCheckWindow first(m_db, {});
        typeCircuit(first, {"9.5", "70", "150", "20", "0.3", "III", "NU"});
        first.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
        QVERIFY(runCheck(first));
    }
    ApplicationCheckWindow second(m_db, {});
    QCOMPARE(second.findChild<QLineEdit*>("voltageEdit")->text(), "9.5");
    QCOMPARE(second.findChild<QLineEdit*>("rippleEdit")->text(), "150");
    QCOMPARE(second.findChild<QLineEdit*>("frequencyEdit")->text(), "20");
    QCOMPARE(second.findChild<QLineEdit*>("temperatureEdit")->text(), "70");
    QCOMPARE(second.findChild<QLineEdit*>("seriesResistanceEdit")->text(), "0.3");
    QCOMPARE(second.findChild<QComboBox*>("levelBox")->currentText(), "III");
    QCOMPARE(second.findChild<QComboBox*>("environmentBox")->currentData().toString(), "NU");
    QVERIFY(second.findChild<QCheckBox*>("wholeCatalogueBox")->isChecked());
}

// corvatin.ini is the administrator's: its comments, order and a value with commas stay as
// written, byte for byte, however often a check remembers its values.
void TestApplicationCheckWindow::leavesTheSettingsFileAlone()
{
    const QByteArray written = "; written by the administrator\r\n"
                               "[server]\r\n"
                               "OrderServerBase=http://orders.example:8936\r\n"
                               "\r\n"
                               "# the team's catalogue\r\n"
                               "[catalogue]\r\n"
                               "Server=host=a options='-c x=1,2'\r\n"
                               "[check]\r\n"
                               "voltage=5\r\n";
    QFile ini(m_dir.filePath("corvatin.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(written);
    ini.close();

    for (const char* volts : {"9.5", "7"}) {
        ApplicationCheckWindow window(m_db, {});
        typeCircuit(window, {volts, "70", "150", "20", "0.3", "III", "NU"});
        QVERIFY(runCheck(window));
        QVERIFY(m_messages.empty());
        QCOMPARE(window.results().size(), size_t(0)); // nothing listed; the check ran
    }
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), written);
    // The values went to the state file, and the last typed wins over the old one in the ini.
    ApplicationCheckWindow next(m_db, {});
    QCOMPARE(next.findChild<QLineEdit*>("voltageEdit")->text(), "7");
    QVERIFY(QFile::exists(m_dir.filePath("corvatin-state.ini")));
}

// A first run after an update still shows what earlier versions kept in corvatin.ini.
void TestApplicationCheckWindow::readsValuesKeptInTheSettingsFileBefore()
{
    QFile ini(m_dir.filePath("corvatin.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[check]\nvoltage=6.3\nlevel=I\nenvironment=SF\n");
    ini.close();
    ApplicationCheckWindow window(m_db, {});
    QCOMPARE(window.findChild<QLineEdit*>("voltageEdit")->text(), "6.3");
    QCOMPARE(window.findChild<QLineEdit*>("temperatureEdit")->text(),
             "85"); // not kept: the default
    QCOMPARE(window.findChild<QComboBox*>("levelBox")->currentText(), "I");
    QCOMPARE(window.findChild<QComboBox*>("environmentBox")->currentData().toString(), "SF");
}

// The table goes into a workbook under the check's conditions, with the list's titles and
// cells.
void TestApplicationCheckWindow::exportsTheTable()
{
    ApplicationCheckWindow window(m_db, {});
    typeCircuit(window, {"12", "85", "200", "100", "0.1", "II", "GB"});
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    QVERIFY(runCheck(window));
    // Typed after the check: the workbook holds the conditions of the results on show.
    window.findChild<QLineEdit*>("voltageEdit")->setText("30");

    const QString path = m_dir.filePath("check");
    XlsxSheet sheet;
    QVERIFY(exportTo(window, path, &sheet));
    QVERIFY(m_messages.empty());
    QCOMPARE(window.findChild<QLabel*>("messageLabel")->text(), "导出完成");

    // The conditions, labelled as in the window, then an empty row.
    const QStringList labels{"voltageLabel",     "rippleLabel",           "frequencyLabel",
                             "temperatureLabel", "seriesResistanceLabel", "levelLabel",
                             "environmentLabel"};
    const QStringList values{"12", "200", "100", "85", "0.1", "II", "GB 地面良好"};
    for (int i = 0; i < labels.size(); ++i) {
        const QString row = QString::number(i + 1);
        QString shown = window.findChild<QLabel*>(labels[i])->text();
        shown.chop(1); // the colon
        QCOMPARE(sheet.cells.value("A" + row), shown);
        QCOMPARE(sheet.cells.value("B" + row), values[i]);
        QCOMPARE(sheet.numberCells.contains("B" + row), i < 5);
    }
    QVERIFY(!sheet.cells.contains("A8"));
    QCOMPARE(sheet.cells.value("A9"), "电容型号");
    QCOMPARE(sheet.cells.value("F9"), "电压比");
    QCOMPARE(sheet.cells.value("G9"), "电压比限值");
    QCOMPARE(sheet.cells.value("O9"), "类型");
    QCOMPARE(sheet.cells.value("P9"), "结论");
    QCOMPARE(sheet.cells.value("O10"), "CWR");
    QVERIFY(sheet.boldCells.contains("A9"));
    // Row 10 is the 22 µF part with the widest margin; row 11 the 20 V part, whose ripple
    // takes it over the limit; row 12 the 16 V part.
    QCOMPARE(sheet.cells.value("B10"), "22");
    QCOMPARE(sheet.cells.value("F11"), "0.614");
    QCOMPARE(sheet.cells.value("G11"), "0.600");
    // Power in three significant figures, as the list shows it.
    QCOMPARE(sheet.cells.value("L11"), "40.0");
    QCOMPARE(sheet.cells.value("M11"), "76.5");
    QCOMPARE(sheet.cells.value("P12"), "不合格：电压降额");
}

void TestApplicationCheckWindow::exportShowsTheListsDigits_data()
{
    QTest::addColumn<Circuit>("circuit");
    QTest::addRow("ordinary failure rates") << Circuit{"12", "85", "200", "100", "0.1", "II", "GB"};
    QTest::addRow("failure rates in the billions")
        << Circuit{"60", "85", "0", "100", "0.1", "II", "GB"};
}

// Every exported cell shows what the list does, the numbers as numbers: the capacity, rated
// voltage, failure rate, and each "used/limit" pair as two number cells.
void TestApplicationCheckWindow::exportShowsTheListsDigits()
{
    QFETCH(Circuit, circuit);
    ApplicationCheckWindow window(m_db, {});
    typeCircuit(window, circuit);
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    QVERIFY(runCheck(window));
    XlsxSheet sheet;
    QVERIFY(exportTo(window, m_dir.filePath("digits.xlsx"), &sheet));

    auto* list = window.findChild<ReportListView*>("resultList");
    QVERIFY(list->rowCount() >= 5);
    int numbers = 0, pairs = 0;
    for (int r = 0; r < list->rowCount(); ++r) {
        const CheckResult& result = window.results()[size_t(r)];
        const bool checked = result.verdict != CheckVerdict::NotCheckable;
        const auto cellName = [r](int column) {
            return QString(QChar('A' + column)) + QString::number(r + 10);
        };
        // The sheet writes an exponent as 3.6E+10 (or 3.6E-4) where the list has 3.6e10.
        const auto shown = [&](int column) {
            return sheet.cells.value(cellName(column)).replace("E+", "e").replace("E-", "e-");
        };
        const auto isNumber = [&](int column) {
            return sheet.numberCells.contains(cellName(column));
        };
        for (int c = 0; c < list->columnCount(); ++c) {
            const QString listed = list->cellText(r, c);
            if (c >= 5 && c <= 8) {
                // A pair: columns F and G, H and I, J and K, L and M.
                const int used = 5 + 2 * (c - 5);
                const bool reverseNotApplied = c == 7 && checked && !result.goesReverse;
                if (!checked || reverseNotApplied) {
                    QCOMPARE(shown(used), listed);
                    QCOMPARE(shown(used + 1), QString());
                    QVERIFY(!isNumber(used) && !isNumber(used + 1));
                } else {
                    QCOMPARE(shown(used) + '/' + shown(used + 1), listed);
                    QVERIFY2(isNumber(used) && isNumber(used + 1), qPrintable(cellName(used)));
                    ++pairs;
                }
                continue;
            }
            const int exported = c < 5 ? c : c + 4;
            QCOMPARE(shown(exported), listed);
            const bool number = c == 1 || c == 2 || (c == 9 && checked);
            QVERIFY2(isNumber(exported) == (number && !listed.isEmpty()),
                     qPrintable(cellName(exported)));
            numbers += isNumber(exported);
        }
    }
    QVERIFY(numbers > 2 * list->rowCount());
    // Each checked row has its voltage, temperature and power pairs at least.
    const auto checkedRows =
        std::count_if(window.results().begin(), window.results().end(),
                      [](const CheckResult& r) { return r.verdict != CheckVerdict::NotCheckable; });
    QVERIFY(checkedRows > 0);
    QVERIFY(pairs >= 3 * checkedRows);
}

void TestApplicationCheckWindow::failedExportSaysWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::addRow("no such folder") << "no such folder/check.xlsx"
                                    << "文件夹不存在";
    QTest::addRow("a folder of that name") << "taken.xlsx"
                                           << "已有同名的文件夹";
}

// A file that cannot be written is named in a message that says why and what to do, in
// Chinese, and nothing says done.
void TestApplicationCheckWindow::failedExportSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QVERIFY(QDir(m_dir.path()).mkpath("taken.xlsx"));
    ApplicationCheckWindow window(m_db, {});
    typeCircuit(window, {"12", "85", "200", "100", "0.1", "II", "GB"});
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    QVERIFY(runCheck(window));
    XlsxSheet sheet;
    QVERIFY(exportTo(window, m_dir.filePath("done.xlsx"), &sheet));
    QCOMPARE(window.findChild<QLabel*>("messageLabel")->text(), "导出完成");
    m_messages.clear();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^application check: cannot write"));
    exportTo(window, m_dir.filePath(name), &sheet);
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].title, "导出失败");
    QCOMPARE(m_messages[0].text, QStringLiteral("无法写入“%1”：%2，请另选位置。")
                                     .arg(QDir::toNativeSeparators(m_dir.filePath(name)), reason));
    QCOMPARE(window.findChild<QLabel*>("messageLabel")->text(), QString());
}

// Enter in a box runs the check; Tab reaches the picture buttons, and Enter on one presses it
// rather than running the check; Esc closes the window.
void TestApplicationCheckWindow::keysWorkAsOnAnyDesktop()
{
    ApplicationCheckWindow window(m_db, {});
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    typeCircuit(window, {"12", "85", "200", "100", "0.1", "II", "GB"});
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    auto* voltage = window.findChild<QLineEdit*>("voltageEdit");
    voltage->setFocus();
    QTest::keyClick(voltage, Qt::Key_Return);
    QVERIFY(checkEnded(window));
    QVERIFY(!window.results().empty());

    QStringList reached;
    for (int step = 0; step < 30; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    for (const char* button : {"checkButton", "exportButton", "closeButton"})
        QVERIFY2(reached.contains(button), qPrintable(reached.join(',')));
    QVERIFY(!reached.contains("minimiseButton"));

    // On the export button Enter exports (here to nowhere: the dialog is cancelled).
    bool asked = false;
    setSaveDialogRunner([&asked](SaveDialogRequest&) { return !(asked = true); });
    auto* exportButton = window.findChild<QWidget*>("exportButton");
    exportButton->setFocus();
    QTest::keyClick(exportButton, Qt::Key_Return);
    QVERIFY(asked);

    QTest::keyClick(voltage, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

// A click on a title sorts by that column, numbers as numbers, a second click the other way;
// the filter shows passing or failing rows only. The list's rows keep their numbers.
void TestApplicationCheckWindow::titlesSortAndTheFilterShows()
{
    ApplicationCheckWindow window(m_db, {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    typeCircuit(window, {"12", "85", "0", "100", "0.1", "II", "GB"});
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    QVERIFY(runCheck(window));
    auto* list = window.findChild<ReportListView*>("resultList");
    const QAbstractItemModel* shown = list->model();
    const auto column = [shown](int c) {
        QStringList texts;
        for (int r = 0; r < shown->rowCount(); ++r)
            texts << shown->index(r, c).data().toString();
        return texts;
    };
    const QStringList given = column(0);
    QVERIFY(given.size() > 3);

    QHeaderView* titles = list->horizontalHeader();
    const auto clickTitle = [titles](int c) {
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(c) + 5, titles->height() / 2));
    };
    const auto volts = [&column] {
        QList<double> values;
        for (const QString& text : column(2))
            values << text.toDouble();
        return values;
    };
    clickTitle(2);
    QList<double> ascending = volts();
    QVERIFY(std::is_sorted(ascending.begin(), ascending.end()));
    QVERIFY(ascending.first() < ascending.last()); // 6.3 before 10: numbers, not texts
    clickTitle(2);
    QList<double> descending = volts();
    QVERIFY(std::is_sorted(descending.rbegin(), descending.rend()));
    // The list's own rows are as given: the model's first row is still the check's first.
    QCOMPARE(list->cellText(0, 0), given.first());

    auto* filter = window.findChild<QComboBox*>("verdictFilter");
    filter->setCurrentIndex(1);
    QVERIFY(shown->rowCount() > 0);
    for (const QString& verdict : column(11))
        QCOMPARE(verdict, "合格");
    filter->setCurrentIndex(2);
    QVERIFY(shown->rowCount() > 0);
    for (const QString& verdict : column(11))
        QVERIFY2(verdict.startsWith("不合格"), qPrintable(verdict));
    filter->setCurrentIndex(0);
    QCOMPARE(shown->rowCount(), int(window.results().size()));
}

// A failing row shows the figure that broke its limit in red, its other figures as any row's;
// sorted and filtered rows keep their marks.
void TestApplicationCheckWindow::offendingFigureIsRed()
{
    ApplicationCheckWindow window(m_db, {});
    // 12 V at 85 ℃ with 200 mA of ripple: some parts fail on voltage, others on power.
    typeCircuit(window, {"12", "85", "200", "100", "0.1", "II", "GB"});
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    QVERIFY(runCheck(window));
    auto* list = window.findChild<ReportListView*>("resultList");
    window.findChild<QComboBox*>("verdictFilter")->setCurrentIndex(2);
    list->sortByColumn(2, Qt::DescendingOrder);
    const QAbstractItemModel* shown = list->model();
    QVERIFY(shown->rowCount() > 0);

    const std::map<QString, int> columnOfRule{
        {"电压降额", 5}, {"温度", 6}, {"反向电压", 7}, {"功耗", 8}};
    std::set<int> redColumns;
    for (int r = 0; r < shown->rowCount(); ++r) {
        const QString verdict = shown->index(r, 11).data().toString();
        int expected = -1;
        for (const auto& [rule, column] : columnOfRule)
            expected = verdict.endsWith(rule) ? column : expected;
        QVERIFY2(expected >= 0, qPrintable(verdict));
        for (int c = 0; c < shown->columnCount(); ++c) {
            const QVariant colour = shown->index(r, c).data(Qt::ForegroundRole);
            const bool red = colour.isValid() && colour.value<QColor>() == QColor(0xC0, 0, 0);
            QVERIFY2(red == (c == expected),
                     qPrintable(QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(verdict)));
        }
        redColumns.insert(expected);
    }
    // Passing rows have no red.
    window.findChild<QComboBox*>("verdictFilter")->setCurrentIndex(1);
    for (int r = 0; r < shown->rowCount(); ++r) {
        for (int c = 0; c < shown->columnCount(); ++c)
            QVERIFY(!shown->index(r, c).data(Qt::ForegroundRole).isValid());
    }
    QVERIFY(!redColumns.empty());
}

void TestApplicationCheckWindow::exportAsksBeforeReplacing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::addRow("replace") << 1 << true;
    QTest::addRow("keep") << 0 << false;
}

// Exporting again to a file that is there asks first; keeping it leaves its bytes alone.
void TestApplicationCheckWindow::exportAsksBeforeReplacing()
{
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    const QString path = m_dir.filePath(QStringLiteral("again-%1.xlsx").arg(answer));
    QFile before(path);
    QVERIFY(before.open(QIODevice::WriteOnly));
    before.write("someone's own workbook");
    before.close();
    setMessageWindowRunner([this, answer] {
        m_messages.push_back(processState().messageRequest);
        processState().messageRequest.result = answer;
    });
    const auto restore = qScopeGuard([this] {
        setMessageWindowRunner([this] {
            m_messages.push_back(processState().messageRequest);
            processState().messageRequest.result = 1;
        });
    });
    ApplicationCheckWindow window(m_db, {});
    typeCircuit(window, {"12", "85", "200", "100", "0.1", "II", "GB"});
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    QVERIFY(runCheck(window));
    XlsxSheet sheet;
    QCOMPARE(exportTo(window, path, &sheet), replaced);
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].text,
             QStringLiteral("“%1”已存在，要替换它吗？").arg(QFileInfo(path).fileName()));
    QCOMPARE(m_messages[0].iconKind, int(QuestionIcon));
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll() == "someone's own workbook", !replaced);
    QCOMPARE(window.findChild<QLabel*>("messageLabel")->text(), replaced ? "导出完成" : "");
}

// 60 V on the 25 V part is a stress of 2.4: πV = (2.4 / 0.6)^17 + 1 ≈ 1.7e10, a failure rate
// in the billions that three decimals would push out of its column.
void TestApplicationCheckWindow::hugeFailureRatesFitTheirColumn()
{
    ApplicationCheckWindow window(m_db, {});
    typeCircuit(window, {"60", "85", "0", "100", "0.1", "II", "GB"});
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    QVERIFY(runCheck(window));
    QVERIFY(m_messages.empty());
    auto* list = window.findChild<ReportListView*>("resultList");
    QCOMPARE(list->rowCount(), int(window.results().size()));
    int huge = 0;
    for (int row = 0; row < list->rowCount(); ++row) {
        const CheckResult& r = window.results()[size_t(row)];
        if (r.verdict == CheckVerdict::NotCheckable || r.fit < 1e6)
            continue;
        ++huge;
        const QString shown = list->cellText(row, 9);
        QVERIFY2(shown.size() <= 8 && !shown.contains('+'), qPrintable(shown));
        bool isNumber = false;
        const double value = shown.toDouble(&isNumber);
        QVERIFY2(isNumber, qPrintable(shown));
        QVERIFY2(std::abs(value - r.fit) <= r.fit * 0.05, qPrintable(shown));
    }
    QVERIFY(huge >= 3); // every checkable part of the fixture
}

// A hundred thousand of the fixture's products, passing, failing and not checkable: the
// summary's counts and every cell fit on screen, none cut at the window's right edge.
void TestApplicationCheckWindow::textsFitTheWindow()
{
    std::vector<CheckProduct> products;
    QString error;
    QVERIFY2(readCheckProducts(m_db.connection(), QString(), std::nullopt, &products, &error),
             qPrintable(error));
    QVERIFY(!products.empty());
    std::vector<CheckProduct> listed;
    while (listed.size() < 100000)
        listed.insert(listed.end(), products.begin(), products.end());
    ApplicationCheckWindow window(m_db, std::move(listed));
    typeCircuit(window, {"12", "85", "200", "100", "0.1", "II", "GB"});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(runCheck(window));
    QVERIFY(m_messages.empty());
    std::set<CheckVerdict> verdicts;
    for (const CheckResult& r : window.results())
        verdicts.insert(r.verdict);
    QCOMPARE(verdicts.size(), size_t(3));

    auto* summary = window.findChild<QLabel*>("totalsLabel");
    QVERIFY(summary->text().count(QRegularExpression("\\d{5}")) == 3);
    QVERIFY2(summary->fontMetrics().horizontalAdvance(summary->text()) <=
                 summary->contentsRect().width(),
             qPrintable(summary->text()));

    auto* list = window.findChild<ReportListView*>("resultList");
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    // A cell's text has a few pixels of margin on each side.
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    int right = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
        const int width = list->columnWidth(c);
        right += width;
        QSet<QString> texts{list->columnTitle(c)};
        for (int r = 0; r < list->rowCount(); ++r)
            texts.insert(list->cellText(r, c));
        for (const QString& text : texts) {
            const bool fits = list->fontMetrics().horizontalAdvance(text) + margin <= width;
            // Only a not-checkable row's reason may run longer: it ends in "…" and its tip
            // holds it whole.
            QVERIFY2(fits || (c == 11 && text.startsWith("无法校核：")),
                     qPrintable(QString("%1 in %2 px").arg(text).arg(width)));
        }
    }
    const int last = list->rowCount() - 1;
    QCOMPARE(list->model()->index(last, 11).data(Qt::ToolTipRole).toString(),
             verdictText(window.results().back()));
    QVERIFY2(
        right <= list->viewport()->width(),
        qPrintable(QString("%1 px of columns in %2").arg(right).arg(list->viewport()->width())));
}

// A catalogue that cannot be read says so on one line of the message window, which gives its
// text the window's width less 120 pixels.
void TestApplicationCheckWindow::unreadableCatalogueMessageFitsOneLine()
{
    // The fixture with a rule table of the wrong shape.
    const QString broken = m_dir.filePath("broken.dat");
    QFile::remove(broken);
    QVERIFY(QFile::copy(m_catalogue, broken));
    {
        SqliteConnection file;
        QVERIFY(file.open(broken, SQLITE_OPEN_READWRITE));
        QVERIFY(file.exec("DROP TABLE esrFrequency"));
        QVERIFY(file.exec("CREATE TABLE esrFrequency (x)"));
    }
    CatalogueDb db;
    QVERIFY(db.OpenCatalogue(broken, QString()));
    ApplicationCheckWindow window(db, {});
    typeCircuit(window, {"12", "85", "200", "100", "0.1", "II", "GB"});
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    QVERIFY(runCheck(window));
    QCOMPARE(m_messages.size(), size_t(1));
    const MessageRequest& message = m_messages[0];
    QCOMPARE(message.text, "无法读取产品目录。");
    QVERIFY2(QFontMetrics(QApplication::font()).horizontalAdvance(message.text) <=
                 message.width - 120,
             qPrintable(QString::number(message.width)));
}

// A check refused after one that ran leaves no results that would pass for the new conditions'.
void TestApplicationCheckWindow::failedRecheckClearsTheResults()
{
    ApplicationCheckWindow window(m_db, {});
    typeCircuit(window, {"12", "85", "200", "100", "0.1", "II", "GB"});
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    QVERIFY(runCheck(window));
    auto* list = window.findChild<ReportListView*>("resultList");
    QCOMPARE(list->rowCount(), 5);

    window.findChild<QLineEdit*>("voltageEdit")->setText(QString());
    QVERIFY(runCheck(window));
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(list->rowCount(), 0);
    QVERIFY(window.results().empty());
    QCOMPARE(window.findChild<QLabel*>("totalsLabel")->text(), QString());
}

// While a check runs the window's events go on (a timer fires, the bar moves) and its results
// come when it is done.
void TestApplicationCheckWindow::keepsPaintingWhileChecking()
{
    ApplicationCheckWindow window(m_db, {});
    typeCircuit(window, {"12", "85", "200", "100", "0.1", "II", "GB"});
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* bar = window.findChild<QProgressBar*>("progressBar");
    auto* cancel = window.findChild<QAbstractButton*>("cancelButton");
    QVERIFY(!bar->isVisible());
    QVERIFY(!cancel->isVisible());

    holdChecks();
    window.findChild<QAbstractButton*>("checkButton")->click();
    QVERIFY(window.isChecking());
    bool fired = false;
    QTimer::singleShot(0, &window, [&fired] { fired = true; });
    QTRY_VERIFY(fired);
    QTRY_COMPARE(bar->value(), 3);
    QCOMPARE(bar->maximum(), 10);
    QVERIFY(bar->isVisible());
    QVERIFY(cancel->isVisible());
    QVERIFY(window.isChecking());
    QVERIFY(window.results().empty());

    m_released = true;
    QVERIFY(checkEnded(window));
    QCOMPARE(window.findChild<ReportListView*>("resultList")->rowCount(), 5);
    QCOMPARE(window.results().size(), size_t(5));
    QVERIFY(!bar->isVisible());
    QVERIFY(!cancel->isVisible());
    QVERIFY(m_messages.empty());
}

// "取消" stops the check at once; the results of the one before stay on show, and the window
// says so on the summary's line.
void TestApplicationCheckWindow::cancelKeepsTheResultsOnShow()
{
    ApplicationCheckWindow window(m_db, {});
    typeCircuit(window, {"12", "85", "200", "100", "0.1", "II", "GB"});
    window.findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* summary = window.findChild<QLabel*>("totalsLabel");
    auto* cancel = window.findChild<QAbstractButton*>("cancelButton");

    // Cancelled with nothing on show, it says only that.
    holdChecks();
    window.findChild<QAbstractButton*>("checkButton")->click();
    QVERIFY(window.isChecking());
    cancel->click();
    QVERIFY(!window.isChecking());
    QCOMPARE(summary->text(), "校核已取消。");
    QVERIFY(window.results().empty());

    CheckRun::setWorkerHookForTests({});
    QVERIFY(runCheck(window));
    auto* list = window.findChild<ReportListView*>("resultList");
    QCOMPARE(list->rowCount(), 5);
    QStringList shown;
    for (int row = 0; row < list->rowCount(); ++row)
        shown << list->cellText(row, 0) + ' ' + list->cellText(row, 11);
    const QStringList verdicts = verdictsOfWindow(window);

    // At 2 V every checkable part would pass: a cancelled check shows none of that.
    holdChecks();
    window.findChild<QLineEdit*>("voltageEdit")->setText("2");
    window.findChild<QAbstractButton*>("checkButton")->click();
    QVERIFY(window.isChecking());
    cancel->click();
    QVERIFY(!window.isChecking());
    QVERIFY(!cancel->isVisible());
    QCOMPARE(summary->text(), "校核已取消，显示的是上次的结果。");
    QVERIFY2(summary->fontMetrics().horizontalAdvance(summary->text()) <=
                 summary->contentsRect().width(),
             qPrintable(summary->text()));
    // The worker saw the cancel and ended, and nothing it did reached the window.
    QTRY_COMPARE(CheckRun::workersRunning(), 0);
    QApplication::processEvents();
    QCOMPARE(verdictsOfWindow(window), verdicts);
    QStringList after;
    for (int row = 0; row < list->rowCount(); ++row)
        after << list->cellText(row, 0) + ' ' + list->cellText(row, 11);
    QCOMPARE(after, shown);
    QVERIFY(m_messages.empty());
}

void TestApplicationCheckWindow::closingDuringACheck_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("Esc") << "Esc";
    QTest::addRow("the title bar's close button") << "closeButton";
    QTest::addRow("the window destroyed") << "delete";
}

// Closing the window during a check ends it: the window goes at once, and its worker ends
// without reaching the window (AddressSanitizer would see it reach a deleted one).
void TestApplicationCheckWindow::closingDuringACheck()
{
    QFETCH(QString, how);
    auto* window = new ApplicationCheckWindow(m_db, {});
    QScopeGuard deleteWindow([&window] { delete window; });
    typeCircuit(*window, {"12", "85", "200", "100", "0.1", "II", "GB"});
    window->findChild<QCheckBox*>("wholeCatalogueBox")->setChecked(true);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    holdChecks();
    window->findChild<QAbstractButton*>("checkButton")->click();
    QVERIFY(window->isChecking());
    QCOMPARE(CheckRun::workersRunning(), 1);

    if (how == "Esc") {
        QTest::keyClick(window->findChild<QLineEdit*>("voltageEdit"), Qt::Key_Escape);
    } else if (how == "closeButton") {
        window->findChild<QAbstractButton*>("closeButton")->click();
    }
    if (how != "delete") {
        QVERIFY(!window->isVisible());
        QVERIFY(!window->isChecking());
    }
    delete window;
    window = nullptr;
    QTRY_COMPARE(CheckRun::workersRunning(), 0);
    // The worker's end, queued for the window's run, finds nobody.
    QApplication::processEvents();
    QVERIFY(m_messages.empty());
}

// The whole catalogue's read counts its rows and stops at a cancel.
void TestApplicationCheckWindow::readingStopsOnCancel()
{
    CheckProgress progress;
    std::vector<CheckResult> results;
    QString error;
    QVERIFY(
        readCheckResults(m_db.connection(), QString(), std::nullopt, &results, &error, &progress));
    QCOMPARE(results.size(), size_t(5));
    QCOMPARE(progress.done.load(), 5);
    QCOMPARE(countCheckProducts(m_db.connection(), QString(), std::nullopt), 5);

    CheckProgress cancelled;
    cancelled.cancelled = true;
    results.clear();
    QVERIFY(!readCheckResults(m_db.connection(), QString(), std::nullopt, &results, &error,
                              &cancelled));
    QVERIFY(results.empty());
    QCOMPARE(cancelled.done.load(), 0);
}

QTEST_MAIN(TestApplicationCheckWindow)
#include "tst_applicationcheckwindow.moc"
