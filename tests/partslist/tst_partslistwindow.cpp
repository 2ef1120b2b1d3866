#include "CatalogueDb.h"
#include "CataloguePage.h"
#include "CheckProgress.h"
#include "CheckRun.h"
#include "PartsListFile.h"
#include "PartsListFixture.h"
#include "PartsListWindow.h"
#include "ProcessState.h"
#include "RecordWindow.h"
#include "ReportListView.h"
#include "RunDirectory.h"
#include "SaveDialog.h"
#include "Settings.h"
#include "ShowMessage.h"
#include "TestShell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <zip.h>

namespace {

// One file of a zip (a workbook's part) as it is stored; empty when it is not there.
QByteArray zipEntry(const QString& path, const char* name)
{
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    if (!archive)
        return {};
    QByteArray content;
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0) {
        if (zip_file_t* file = zip_fopen(archive, name, 0)) {
            content.resize(qsizetype(stat.size));
            if (zip_fread(file, content.data(), stat.size) != zip_int64_t(stat.size))
                content.clear();
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return content;
}

// Waits for the check going (if any) to end. Bounded only against a hang: the fixture's check
// ends in well under a second even on a loaded machine.
bool checkEnded(const PartsListWindow& window)
{
    return QTest::qWaitFor([&window] { return !window.isChecking(); }, 60000);
}

// Opens a list and waits for its check to end.
bool openAndCheck(PartsListWindow& window, const QString& path)
{
    return window.openList(path) && checkEnded(window);
}

// Presses "校核" and waits for its check to end.
bool runCheck(PartsListWindow& window)
{
    window.findChild<QAbstractButton*>("checkButton")->click();
    return checkEnded(window);
}

} // namespace

// The window from the catalogue page's menu: the command's choices, picking another part,
// the sums, the export and the values kept for next time.
class TestPartsListWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menuItemFollowsTheApplicationCheck();
    void boardCountRefusesZero();
    void checkingAgainKeepsThePicks();
    void sameChoicesAsTheCommand_data();
    void sameChoicesAsTheCommand();
    void pickingAnotherPartChangesTheSums();
    void doubleClickOffersThePassingParts();
    void sortedRowsOpenTheirOwnPosition();
    void aLargeCatalogueSaysHowManyPassed();
    void candidatesWindowIsFramedWithCaseSizes();
    void remembersConditionsAndPreferences();
    void startsFromTheApplicationChecksValues();
    void exportsWorkbookAndChart();
    void notAPartsListIsSaid();
    void chartShowsTheLargestShares();
    void markedLinesAsTheCommandGivesThem();
    void longReferencesKeptWholeInTheExport();
    void listedPartsAsTheCommandGivesThem();
    void cancelKeepsThePositionsOnShow();
    void closingDuringACheck();
    void checkStopsOnCancel();

private:
    void typeDefaults(PartsListWindow& window, const QString& prefer);
    // Makes each check's worker wait, before it reads the catalogue, until the test releases it
    // or the check is cancelled.
    void holdChecks();
    std::atomic<bool> m_released{false};
    QTemporaryDir m_dir;
    QString m_catalogue;
    QString m_list;
    CatalogueDb m_db;
    std::vector<MessageRequest> m_messages;
};

namespace {

// The command's source as the window says it, where no part was picked by hand.
QString sourceText(const QString& key)
{
    return key == "listed" ? "清单指定" : key == "chosen" ? "自动选择" : "";
}

// A row of the window's table, but for its conditions (column 6), which the command does not
// print.
QStringList shownCells(const ReportListView* list, int row)
{
    QStringList shown;
    for (int column = 0; column < list->columnCount(); ++column) {
        if (column != 6)
            shown << list->cellText(row, column);
    }
    return shown;
}

// The command's line as the window shows it: without the verdict's key, the source in words,
// money with two decimals where the command writes the number.
QStringList printedCells(const QStringList& line)
{
    QStringList printed = line.mid(0, 12);
    printed << line[13] << sourceText(line[14]) << line[15];
    for (const int price : {10, 11}) {
        bool number = false;
        const double value = printed[price].toDouble(&number);
        if (number)
            printed[price] = QString::number(value, 'f', 2);
    }
    return printed;
}

} // namespace

void TestPartsListWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setRunDirectory(m_dir.path());
    m_catalogue = m_dir.filePath("vornix.dat");
    QVERIFY(createPartsCatalogue(m_catalogue));
    QVERIFY(m_db.OpenCatalogue(m_catalogue, QString()));
    m_db.BindRecordset();
    m_list = m_dir.filePath("list.csv");
    QFile file(m_list);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kPartsListCsv);
    file.close();
    setMessageWindowRunner([this] {
        m_messages.push_back(processState().messageRequest);
        processState().messageRequest.result = 1;
    });
}

void TestPartsListWindow::init()
{
    m_messages.clear();
    QFile::remove(m_dir.filePath("corvatin-state.ini"));
}

void TestPartsListWindow::cleanup()
{
    setRecordWindowRunner({});
    setSaveDialogRunner({});
    m_released = true;
    CheckRun::setWorkerHookForTests({});
    CheckRun::waitForAll();
}

void TestPartsListWindow::holdChecks()
{
    m_released = false;
    CheckRun::setWorkerHookForTests([this](CheckProgress& progress) {
        while (!m_released && !progress.isCancelled())
            QThread::msleep(1);
    });
}

void TestPartsListWindow::typeDefaults(PartsListWindow& window, const QString& prefer)
{
    // As the command's --voltage 5 --temperature 25 with its other defaults.
    window.findChild<QLineEdit*>("voltageEdit")->setText("5");
    window.findChild<QLineEdit*>("rippleEdit")->setText("0");
    window.findChild<QLineEdit*>("frequencyEdit")->setText("100");
    window.findChild<QLineEdit*>("temperatureEdit")->setText("25");
    window.findChild<QLineEdit*>("seriesResistanceEdit")->setText("0.1");
    auto* preference = window.findChild<QComboBox*>("preferBox");
    preference->setCurrentIndex(preference->findData(prefer));
}

void TestPartsListWindow::menuItemFollowsTheApplicationCheck()
{
    TestShell shell(m_db);
    CataloguePage page(shell);
    const QList<QAction*> actions = page.findChild<QMenu*>("del")->actions();
    int check = -1;
    QAction* item = nullptr;
    for (int i = 0; i < actions.size(); ++i) {
        if (actions[i]->text() == "应用校核…")
            check = i;
        if (actions[i]->text() == "清单校核…")
            item = actions[i];
    }
    QVERIFY(item);
    QCOMPARE(actions.indexOf(item), check + 1);
    QString title;
    setRecordWindowRunner([&](QDialog& dialog) {
        title = dialog.findChild<QLabel*>("titleLabel")->text();
        QVERIFY(qobject_cast<PartsListWindow*>(&dialog));
    });
    item->trigger();
    QCOMPARE(title, "清单校核");
}

void TestPartsListWindow::sameChoicesAsTheCommand_data()
{
    QTest::addColumn<QString>("prefer");
    QTest::addRow("fit") << "fit";
    QTest::addRow("price") << "price";
}

void TestPartsListWindow::sameChoicesAsTheCommand()
{
    QFETCH(QString, prefer);
    QProcess process;
    process.start(CHECK_EXECUTABLE, {"--catalogue", m_catalogue, "--parts-list", m_list,
                                     "--voltage", "5", "--temperature", "25", "--prefer", prefer});
    QVERIFY(process.waitForFinished(-1));
    QCOMPARE(process.exitCode(), 0);
    const CellRows command = readCsvCells(process.readAllStandardOutput());
    QCOMPARE(command.size(), 7u);

    PartsListWindow window(m_db);
    typeDefaults(window, prefer);
    QVERIFY(openAndCheck(window, m_list));
    QVERIFY(m_messages.empty());
    auto* list = window.findChild<ReportListView*>("positionList");
    QCOMPARE(list->rowCount(), 6);
    for (int row = 0; row < 6; ++row) {
        const QStringList& line = command[size_t(row) + 1];
        // reference, model, grade, FIT and reason, in the window's columns 0, 7, 8, 10, 13.
        QCOMPARE(
            (QStringList{list->cellText(row, 0), list->cellText(row, 7), list->cellText(row, 8),
                         list->cellText(row, 10), list->cellText(row, 13)}),
            (QStringList{line[0], line[6], line[7], line[9], line[13]}));
    }
}

void TestPartsListWindow::pickingAnotherPartChangesTheSums()
{
    PartsListWindow window(m_db);
    typeDefaults(window, "price");
    window.findChild<QLineEdit*>("boardCountEdit")->setText("4");
    QVERIFY(openAndCheck(window, m_list));
    auto* totals = window.findChild<QLabel*>("totalsLabel");
    // See tst_partslistcheck: 10.00 a board, 40.00 for four, one part without a price.
    QVERIFY2(totals->text().contains("单板价格 10.00 元，4 块板 40.00 元（1 个位置缺少价格"),
             qPrintable(totals->text()));
    const PositionChoice& first = window.positions()[0];
    int dearer = -1;
    for (std::size_t i = 0; i < first.passing.size(); ++i) {
        if (first.passing[i].result.product.productId == 1)
            dearer = int(i);
    }
    QVERIFY(dearer > 0);
    window.pickCandidate(0, dearer);
    auto* list = window.findChild<ReportListView*>("positionList");
    QCOMPARE(list->cellText(0, 8), "军品级");
    QCOMPARE(list->cellText(0, 12), "10.00");
    QVERIFY2(totals->text().contains("单板价格 19.00 元，4 块板 76.00 元"),
             qPrintable(totals->text()));
    // The count of boards changes the sum without a new check.
    window.findChild<QLineEdit*>("boardCountEdit")->setText("2");
    QVERIFY2(totals->text().contains("2 块板 38.00 元"), qPrintable(totals->text()));
    QCOMPARE(window.positions()[0].chosen, dearer);
}

// A title click sorts the positions (numbers as numbers); a double-click then opens the
// position on the row clicked, not the one that was there before the sort.
void TestPartsListWindow::sortedRowsOpenTheirOwnPosition()
{
    PartsListWindow window(m_db);
    typeDefaults(window, "fit");
    QVERIFY(openAndCheck(window, m_list));
    window.show();
    auto* positions = window.findChild<ReportListView*>("positionList");
    QHeaderView* titles = positions->horizontalHeader();
    const int referenceColumn = 0;
    QTest::mouseClick(
        titles->viewport(), Qt::LeftButton, {},
        QPoint(titles->sectionViewportPosition(referenceColumn) + 5, titles->height() / 2));
    if (titles->sortIndicatorOrder() == Qt::AscendingOrder)
        QTest::mouseClick(
            titles->viewport(), Qt::LeftButton, {},
            QPoint(titles->sectionViewportPosition(referenceColumn) + 5, titles->height() / 2));
    // A row that now shows another position than the list's row of that number, one with parts
    // to offer.
    int row = -1;
    QString shown;
    for (int r = 0; row < 0 && r < positions->model()->rowCount(); ++r) {
        shown = positions->model()->index(r, referenceColumn).data().toString();
        for (const PositionChoice& p : window.positions()) {
            if (p.line.reference == shown && !p.passing.empty() &&
                shown != window.positions()[size_t(r)].line.reference)
                row = r;
        }
    }
    QVERIFY2(row >= 0, "the sort moved no position with parts to offer");

    QString title;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        title = dialog->windowTitle();
        QTest::keyClick(dialog->findChild<ReportListView*>("candidates"), Qt::Key_Escape);
    });
    const QRect cell = positions->visualRect(positions->model()->index(row, 1));
    QTest::mouseClick(positions->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(positions->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY2(title.startsWith(shown + " 的合格产品"), qPrintable(title));
}

void TestPartsListWindow::doubleClickOffersThePassingParts()
{
    PartsListWindow window(m_db);
    typeDefaults(window, "price");
    QVERIFY(openAndCheck(window, m_list));
    window.show();
    auto* positions = window.findChild<ReportListView*>("positionList");
    const PositionChoice& first = window.positions()[0];
    const int cheapest = first.chosen;
    int dearer = -1;
    for (std::size_t i = 0; i < first.passing.size(); ++i) {
        if (first.passing[i].result.product.productId == 1)
            dearer = int(i);
    }
    QVERIFY(dearer > 0);

    // The user double-clicks the first position; in the window that opens, moves to a row
    // and presses a key.
    auto chooseWith = [&](int row, int key) {
        QStringList offered;
        QString title;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            title = dialog->windowTitle();
            auto* list = dialog->findChild<ReportListView*>("candidates");
            QVERIFY(list);
            for (int r = 0; r < list->rowCount(); ++r)
                offered << list->cellText(r, 0) + ' ' + list->cellText(r, 6);
            QCOMPARE(list->currentRow(), window.positions()[0].chosen);
            list->setCurrentRow(row);
            QTest::keyClick(list, Qt::Key(key));
            if (dialog->isVisible()) // a key the window leaves alone
                QTest::keyClick(list, Qt::Key_Escape);
        });
        // A double click is a click and then a double-click event, as a mouse gives them.
        const QRect cell = positions->visualRect(positions->model()->index(0, 1));
        QTest::mouseClick(positions->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(positions->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(title, "C1,C2 的合格产品");
        QCOMPARE(offered.size(), int(window.positions()[0].passing.size()));
    };
    // Esc leaves the choice as it was; Enter takes the part under the cursor.
    chooseWith(dearer, Qt::Key_Escape);
    QCOMPARE(window.positions()[0].chosen, cheapest);
    chooseWith(dearer, Qt::Key_Return);
    QCOMPARE(window.positions()[0].chosen, dearer);
    QCOMPARE(positions->cellText(0, 8), "军品级");
    QCOMPARE(positions->cellText(0, 12), "10.00");
}

// With more passing parts than a position keeps, the window lists the kept ones and its title
// says how many passed.
void TestPartsListWindow::aLargeCatalogueSaysHowManyPassed()
{
    const QString path = m_dir.filePath("many.dat");
    QFile::remove(path);
    QVERIFY(createPartsCatalogueWithMore(path, 150, "i"));
    CatalogueDb many;
    QVERIFY(many.OpenCatalogue(path, QString()));
    many.BindRecordset();
    PartsListWindow window(many);
    typeDefaults(window, "price");
    QVERIFY(openAndCheck(window, m_list));
    window.show();
    const int passed = window.positions()[0].passingCount;
    QCOMPARE(passed, 155); // C1,C2 takes any case: the fixture's five 10 µF parts and these
    QString title;
    int offered = 0;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        title = dialog->windowTitle();
        offered = dialog->findChild<ReportListView*>("candidates")->rowCount();
        dialog->close();
    });
    auto* positions = window.findChild<ReportListView*>("positionList");
    const QRect cell = positions->visualRect(positions->model()->index(0, 1));
    QTest::mouseClick(positions->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(positions->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(title, "C1,C2 的合格产品（共 155 个，列出最优的 100 个）");
    QCOMPARE(offered, 100);
}

// The candidates' window has the check windows' frame, and gives each part's case with its
// outline from the catalogue's sizes table. Its close button leaves the choice as it was.
void TestPartsListWindow::candidatesWindowIsFramedWithCaseSizes()
{
    PartsListWindow window(m_db);
    typeDefaults(window, "price");
    QVERIFY(openAndCheck(window, m_list));
    window.show();
    const PositionChoice& first = window.positions()[0];
    const int chosen = first.chosen;
    // The fixture's outlines of CAK45's cases, length × width × height.
    const QHash<QString, QString> outlines{{"B", "B  3.4×2.6×1.8"},
                                           {"C", "C  5.8×3.2×2.5"},
                                           {"E", "E  7.3×4.3×2.8"},
                                           {"H", "H  7.3×4.3×4.1"}};
    QStringList expected;
    for (const Candidate& c : first.passing)
        expected << outlines.value(c.result.product.caseCode, "?");
    bool opened = false;
    bool frameless = false;
    bool closedByItsButton = false;
    QString title;
    QStringList sizes;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        opened = true;
        frameless = dialog->windowFlags().testFlag(Qt::FramelessWindowHint);
        if (auto* titleLabel = dialog->findChild<QLabel*>("titleLabel"))
            title = titleLabel->text();
        if (auto* list = dialog->findChild<ReportListView*>("candidates")) {
            for (int r = 0; r < list->rowCount(); ++r)
                sizes << list->cellText(r, 2);
            list->setCurrentRow(list->rowCount() - 1);
        }
        if (auto* close = dialog->findChild<QAbstractButton*>("closeButton"))
            close->click();
        closedByItsButton = !dialog->isVisible();
        if (dialog->isVisible())
            dialog->close();
    });
    auto* positions = window.findChild<ReportListView*>("positionList");
    const QRect cell = positions->visualRect(positions->model()->index(0, 1));
    QTest::mouseClick(positions->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(positions->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(opened);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(frameless);
    QCOMPARE(title, "C1,C2 的合格产品");
    QVERIFY(closedByItsButton);
    QVERIFY(expected.size() > 1);
    QCOMPARE(sizes, expected);
    QCOMPARE(window.positions()[0].chosen, chosen);
}

void TestPartsListWindow::remembersConditionsAndPreferences()
{
    {
        PartsListWindow window(m_db);
        typeDefaults(window, "size");
        window.findChild<QComboBox*>("lowestGradeBox")->setCurrentText("七专级");
        window.findChild<QLineEdit*>("boardCountEdit")->setText("25");
        QVERIFY(runCheck(window));
    }
    PartsListWindow again(m_db);
    QCOMPARE(again.findChild<QLineEdit*>("voltageEdit")->text(), "5");
    QCOMPARE(again.findChild<QLineEdit*>("temperatureEdit")->text(), "25");
    QCOMPARE(again.findChild<QComboBox*>("preferBox")->currentData().toString(), "size");
    QCOMPARE(again.findChild<QComboBox*>("lowestGradeBox")->currentText(), "七专级");
    QCOMPARE(again.findChild<QLineEdit*>("boardCountEdit")->text(), "25");
    QVERIFY(!QFile::exists(m_dir.filePath("corvatin.ini")));
}

// Where the state file holds none of this window's own, the application check's values are
// its defaults; its own win where there are both, and a count of no boards is one board.
void TestPartsListWindow::startsFromTheApplicationChecksValues()
{
    {
        QSettings state(statePath(), QSettings::IniFormat);
        state.setValue("check/voltage", "9");
        state.setValue("check/temperature", "70");
        state.setValue("check/level", "III");
        state.setValue("check/environment", "NU");
        state.setValue("partsList/temperature", "40");
        state.setValue("partsList/boards", "0");
    }
    PartsListWindow window(m_db);
    QCOMPARE(window.findChild<QLineEdit*>("voltageEdit")->text(), "9");
    QCOMPARE(window.findChild<QLineEdit*>("temperatureEdit")->text(), "40");
    QCOMPARE(window.findChild<QLineEdit*>("frequencyEdit")->text(), "100"); // kept by neither
    QCOMPARE(window.findChild<QComboBox*>("levelBox")->currentText(), "III");
    QCOMPARE(window.findChild<QComboBox*>("environmentBox")->currentData().toString(), "NU");
    QCOMPARE(window.findChild<QComboBox*>("preferBox")->currentData().toString(), "fit");
    QCOMPARE(window.findChild<QLineEdit*>("boardCountEdit")->text(), "1");
}

void TestPartsListWindow::exportsWorkbookAndChart()
{
    PartsListWindow window(m_db);
    typeDefaults(window, "price");
    QVERIFY(openAndCheck(window, m_list));
    const QString path = m_dir.filePath("board");
    setSaveDialogRunner([&](SaveDialogRequest& request) {
        request.fileName = path;
        return true;
    });
    window.ExportResults();
    QCOMPARE(window.findChild<QLabel*>("messageLabel")->text(), "导出完成");
    CellRows rows;
    QString reason;
    QVERIFY2(readXlsxCells(path + ".xlsx", &rows, &reason), qPrintable(reason));
    std::map<QString, QString> totals;
    int positionRows = 0;
    for (const QStringList& row : rows) {
        if (row.size() == 2)
            totals[row[0]] = row[1];
        positionRows += row.size() > 7 && row[0].startsWith("C");
    }
    QCOMPARE(positionRows, 6);
    QCOMPARE(totals["位置"], "6");
    QCOMPARE(totals["板数"], "1");
    QCOMPARE(totals["单板价格(元)"], "10");

    // The totals are number cells (no t="s" or t="str"), and the chart is the workbook's own,
    // drawn from the cells of its sheet, with a slice for each position that has a share.
    const QByteArray sheet = zipEntry(path + ".xlsx", "xl/worksheets/sheet1.xml");
    const QRegularExpression priceCell(QStringLiteral(R"re(<c r="B(\d+)"[^>]*><v>10</v></c>)re"));
    QVERIFY2(priceCell.match(QString::fromUtf8(sheet)).hasMatch(), sheet.left(600).constData());
    QVERIFY(!QFile::exists(path + ".png"));
    const QString chart = QString::fromUtf8(zipEntry(path + ".xlsx", "xl/charts/chart1.xml"));
    QVERIFY(chart.contains("<c:pieChart>"));
    const int slices = int(std::count_if(
        window.positions().begin(), window.positions().end(),
        [](const PositionChoice& p) { return p.choice() && p.choice()->result.fit > 0; }));
    QVERIFY(slices > 1);
    QVERIFY2(chart.contains(QStringLiteral("'失效率占比'!$B$2:$B$%1").arg(slices + 1)),
             qPrintable(chart.left(800)));
    QCOMPARE(chart.count("<c:dPt>"), slices);
}

void TestPartsListWindow::notAPartsListIsSaid()
{
    const QString path = m_dir.filePath("prices.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("name,price\napple,3\n");
    file.close();
    PartsListWindow window(m_db);
    QVERIFY(!window.openList(path));
    QCOMPARE(m_messages.size(), 1u);
    QCOMPARE(m_messages[0].text, "不是元件清单：找不到“容量”（Value）列。");
    QVERIFY(window.positions().empty());
}

// A pie of a slice per position says nothing past a few, and a list of thousands took minutes to
// lay out slice by slice: the ten largest shares, in the list's order, and the rest as one.
void TestPartsListWindow::chartShowsTheLargestShares()
{
    const QString path = m_dir.filePath("shares.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Every line takes the same part: each share is its quantity of the 78 parts.
    QByteArray csv = "Reference,Value,Footprint,Qty\n";
    for (int i : {5, 1, 7, 12, 3, 9, 2, 11, 4, 10, 6, 8})
        csv += QStringLiteral("C%1,10uF,B,%1\n").arg(i).toUtf8();
    file.write(csv);
    file.close();
    PartsListWindow window(m_db);
    typeDefaults(window, "fit");
    QVERIFY(openAndCheck(window, path));
    QCOMPARE(window.positions().size(), 12u);
    auto* series =
        qobject_cast<QPieSeries*>(window.findChild<QChartView*>()->chart()->series().value(0));
    QVERIFY(series);
    QStringList labels;
    for (const QPieSlice* slice : series->slices())
        labels << slice->label();
    auto label = [](const char* name, int parts) {
        return QStringLiteral("%1 %2%").arg(QString::fromUtf8(name),
                                            QString::number(parts * 100.0 / 78, 'f', 1));
    };
    QCOMPARE(labels,
             QStringList({label("C5", 5), label("C7", 7), label("C12", 12), label("C3", 3),
                          label("C9", 9), label("C11", 11), label("C4", 4), label("C10", 10),
                          label("C6", 6), label("C8", 8), label("其余", 3)}));
    QCOMPARE(series->sum(), 78 * series->slices().front()->value() / 5);
    // Each slice a colour of its own: a theme's few colours repeat after five or six.
    QSet<QRgb> colours;
    for (QPieSlice* slice : series->slices())
        colours.insert(slice->color().rgb());
    QCOMPARE(colours.size(), series->slices().size());
    // The legend beside the pie has every entry, with its share.
    const QString legend = window.findChild<QLabel*>("chartLegend")->text();
    for (const char* entry : {"C5", "C8", "其余"})
        QVERIFY2(legend.contains(QStringLiteral(">%1&nbsp;").arg(QString::fromUtf8(entry))),
                 qPrintable(legend));
    QCOMPARE(legend.count("<tr>"), 11);
    QVERIFY(legend.contains(">15.4%<")); // C12: 12 of 78
}

// A list with lines not to be placed: the window gives the command's lines whole, those lines
// greyed, and its sums say how many are not placed.
void TestPartsListWindow::markedLinesAsTheCommandGivesThem()
{
    const QString path = m_dir.filePath("marked.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kMarkedListCsv);
    file.close();
    QProcess process;
    process.start(CHECK_EXECUTABLE, {"--catalogue", m_catalogue, "--parts-list", path, "--voltage",
                                     "5", "--temperature", "25", "--prefer", "fit"});
    QVERIFY(process.waitForFinished(-1));
    QCOMPARE(process.exitCode(), 0);
    const CellRows command = readCsvCells(process.readAllStandardOutput());

    PartsListWindow window(m_db);
    typeDefaults(window, "fit");
    QVERIFY(openAndCheck(window, path));
    auto* list = window.findChild<ReportListView*>("positionList");
    QCOMPARE(list->rowCount(), int(command.size()) - 1);
    const QColor grey(0x90, 0x90, 0x90);
    for (int row = 0; row < list->rowCount(); ++row) {
        const QStringList& line = command[size_t(row) + 1];
        QCOMPARE(shownCells(list, row), printedCells(line));
        const QVariant color =
            list->model()->data(list->model()->index(row, 0), Qt::ForegroundRole);
        if (line[12] == "not_fitted")
            QCOMPARE(color.value<QColor>(), grey);
        else if (line[13].startsWith("数量与位号数不符"))
            QCOMPARE(color.value<QColor>(), QColor(0xC0, 0x60, 0x00));
        else
            QVERIFY(!color.isValid());
    }
    QCOMPARE(command[2][12], "not_fitted");
    QCOMPARE(command[4][13], "数量与位号数不符：位号 3 个，数量 2");
    auto* totals = window.findChild<QLabel*>("totalsLabel");
    QVERIFY2(
        totals->text().contains("位置 2：已选 2，无合格产品 0，无法识别 0；其他元件 0 行未校核。"
                                "不贴装 2 个位置，未计入。"),
        qPrintable(totals->text()));
}

// The export keeps a line of more references than a cell holds whole, as the command does.
void TestPartsListWindow::longReferencesKeptWholeInTheExport()
{
    QStringList references;
    for (int i = 1; i <= 7000; ++i)
        references << QStringLiteral("C%1").arg(i);
    const QString all = references.join(u',');
    const QString list = m_dir.filePath("long.csv");
    QFile file(list);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Reference,Value,Footprint\n\"" + all.toUtf8() + "\",10uF,B\n");
    file.close();
    PartsListWindow window(m_db);
    typeDefaults(window, "fit");
    QVERIFY(openAndCheck(window, list));
    const QString path = m_dir.filePath("long-export");
    setSaveDialogRunner([&](SaveDialogRequest& request) {
        request.fileName = path;
        return true;
    });
    window.ExportResults();
    CellRows rows;
    QString reason;
    QVERIFY2(readXlsxCells(path + ".xlsx", &rows, &reason), qPrintable(reason));
    const auto titles = std::find_if(rows.begin(), rows.end(), [](const QStringList& row) {
        return !row.isEmpty() && row[0] == "位号";
    });
    QVERIFY(titles != rows.end());
    QCOMPARE(titles->mid(14), (QStringList{"来源", "替代型号", "位号（续）"}));
    const QStringList& line = *(titles + 1);
    QCOMPARE(line[0] + line.mid(16).join(QString()), all);
}

// The board count takes whole numbers from one up: a 0 typed is refused at the box, and a box
// left empty goes back to one board.
void TestPartsListWindow::boardCountRefusesZero()
{
    PartsListWindow window(m_db);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* boards = window.findChild<QLineEdit*>("boardCountEdit");
    boards->setFocus();
    boards->selectAll();
    QTest::keyClick(boards, Qt::Key_Backspace);
    QTest::keyClicks(boards, "0");
    QCOMPARE(boards->text(), QString());
    QTest::keyClicks(boards, "30");
    QCOMPARE(boards->text(), "30");
    boards->clear();
    QTest::keyClick(boards, Qt::Key_Tab);
    QCOMPARE(boards->text(), "1");
}

// A part picked by hand stays picked through another check while it passes; when it no longer
// does, the position goes back to the automatic choice and the window says which.
void TestPartsListWindow::checkingAgainKeepsThePicks()
{
    PartsListWindow window(m_db);
    typeDefaults(window, "price");
    QVERIFY(openAndCheck(window, m_list));
    const auto chosenId = [&window] {
        const Candidate* c = window.positions()[0].choice();
        return c ? c->result.product.productId : -1;
    };
    const qint64 automatic = chosenId();
    int dearer = -1;
    for (std::size_t i = 0; i < window.positions()[0].passing.size(); ++i) {
        if (window.positions()[0].passing[i].result.product.productId == 1)
            dearer = int(i);
    }
    QVERIFY(dearer >= 0 && automatic != 1);
    window.pickCandidate(0, dearer);
    auto* said = window.findChild<QLabel*>("messageLabel");
    QVERIFY(runCheck(window));
    QCOMPARE(chosenId(), 1);
    QCOMPARE(said->text(), QString());

    // 12 V is more than the 16 V part takes at level II.
    window.findChild<QLineEdit*>("voltageEdit")->setText("12");
    QVERIFY(runCheck(window));
    QVERIFY(chosenId() != 1);
    QCOMPARE(said->text(),
             window.positions()[0].line.reference + "手选的产品已不合格，改为自动选择");

    // Dropped is forgotten: back at 5 V the automatic choice stands.
    window.findChild<QLineEdit*>("voltageEdit")->setText("5");
    QVERIFY(runCheck(window));
    QCOMPARE(chosenId(), automatic);
}

// "取消" stops the check at once: the positions of the one before stay on show with their sums,
// and the window says so. The window's events go on meanwhile.
void TestPartsListWindow::cancelKeepsThePositionsOnShow()
{
    PartsListWindow window(m_db);
    typeDefaults(window, "fit");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(openAndCheck(window, m_list));
    auto* list = window.findChild<ReportListView*>("positionList");
    auto* totals = window.findChild<QLabel*>("totalsLabel");
    auto* said = window.findChild<QLabel*>("cancelNoteLabel");
    auto* bar = window.findChild<QProgressBar*>("progressBar");
    auto* cancel = window.findChild<QAbstractButton*>("cancelButton");
    const int rows = list->rowCount();
    QVERIFY(rows > 0);
    QStringList shown;
    for (int row = 0; row < rows; ++row)
        shown << list->cellText(row, 0) + ' ' + list->cellText(row, 7);
    const QString sums = totals->text();
    QVERIFY(!sums.isEmpty());
    QVERIFY(!bar->isVisible());

    // A check under other conditions, cancelled: none of its choices reach the window.
    holdChecks();
    window.findChild<QLineEdit*>("voltageEdit")->setText("30");
    window.findChild<QAbstractButton*>("checkButton")->click();
    QVERIFY(window.isChecking());
    bool fired = false;
    QTimer::singleShot(0, &window, [&fired] { fired = true; });
    QTRY_VERIFY(fired);
    QVERIFY(bar->isVisible());
    QVERIFY(cancel->isVisible());
    cancel->click();
    QVERIFY(!window.isChecking());
    QVERIFY(!bar->isVisible());
    QCOMPARE(said->text(), "校核已取消，显示的是上次的结果。");
    QVERIFY2(said->fontMetrics().horizontalAdvance(said->text()) <= said->contentsRect().width(),
             qPrintable(said->text()));
    QTRY_COMPARE(CheckRun::workersRunning(), 0);
    QApplication::processEvents();
    QCOMPARE(list->rowCount(), rows);
    QStringList after;
    for (int row = 0; row < rows; ++row)
        after << list->cellText(row, 0) + ' ' + list->cellText(row, 7);
    QCOMPARE(after, shown);
    QCOMPARE(totals->text(), sums);
    QVERIFY(m_messages.empty());

    // The next check runs as ever, and clears the word.
    CheckRun::setWorkerHookForTests({});
    window.findChild<QLineEdit*>("voltageEdit")->setText("5");
    QVERIFY(runCheck(window));
    QCOMPARE(said->text(), QString());
    QCOMPARE(list->rowCount(), rows);
}

// Closing the window during a check ends it: the window goes at once, and its worker ends
// without reaching the window.
void TestPartsListWindow::closingDuringACheck()
{
    auto* window = new PartsListWindow(m_db);
    QScopeGuard deleteWindow([&window] { delete window; });
    typeDefaults(*window, "fit");
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    holdChecks();
    QVERIFY(window->openList(m_list));
    QVERIFY(window->isChecking());
    QTest::keyClick(window->findChild<QLineEdit*>("voltageEdit"), Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QVERIFY(!window->isChecking());
    delete window;
    window = nullptr;
    QTRY_COMPARE(CheckRun::workersRunning(), 0);
    QApplication::processEvents();
    QVERIFY(m_messages.empty());
}

// The check counts its positions and stops at a cancel.
void TestPartsListWindow::checkStopsOnCancel()
{
    PartsList list;
    QString error;
    QVERIFY2(readPartsList(m_list, &list, &error), qPrintable(error));
    ChoiceOptions options;
    CheckProgress progress;
    std::vector<PositionChoice> positions;
    QVERIFY2(checkPartsList(m_db, list, options, &positions, &error, &progress), qPrintable(error));
    QCOMPARE(progress.total.load(), qint64(list.lines.size()));
    QCOMPARE(progress.done.load(), qint64(list.lines.size()));

    CheckProgress cancelled;
    cancelled.cancelled = true;
    QVERIFY(!checkPartsList(m_db, list, options, &positions, &error, &cancelled));
    QCOMPARE(cancelled.done.load(), 0);
}

QTEST_MAIN(TestPartsListWindow)
#include "tst_partslistwindow.moc"

// A list that names its parts: the window says which are the list's own and offers the
// alternative to a failing one, as the command prints them; a pick by hand is said, and the
// listed part it replaced stays in the reason.
void TestPartsListWindow::listedPartsAsTheCommandGivesThem()
{
    const QString path = m_dir.filePath("listed.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kListedListCsv);
    file.close();
    QProcess process;
    process.start(CHECK_EXECUTABLE, {"--catalogue", m_catalogue, "--parts-list", path, "--voltage",
                                     "5", "--temperature", "25", "--prefer", "fit"});
    QVERIFY(process.waitForFinished(-1));
    QCOMPARE(process.exitCode(), 0);
    const CellRows command = readCsvCells(process.readAllStandardOutput());
    QCOMPARE(command.size(), 6u);

    PartsListWindow window(m_db);
    typeDefaults(window, "fit");
    QVERIFY(openAndCheck(window, path));
    auto* list = window.findChild<ReportListView*>("positionList");
    QCOMPARE(list->model()->headerData(14, Qt::Horizontal).toString(), "来源");
    QCOMPARE(list->model()->headerData(15, Qt::Horizontal).toString(), "替代型号");
    QCOMPARE(list->rowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        QCOMPARE(shownCells(list, row), printedCells(command[size_t(row) + 1]));
    }
    // C3's listed 6.3 V part fails; C4 names another maker's part.
    QCOMPARE(list->cellText(2, 14), "清单指定");
    QCOMPARE(list->cellText(2, 15), "CAK45 16V B 工业级");
    QCOMPARE(list->cellText(3, 14), "自动选择");

    // Taking the alternative by hand: the line is the pick's, and says what the list named.
    const PositionChoice& c3 = window.positions()[2];
    QCOMPARE(c3.passing.size(), 1u);
    window.pickCandidate(2, 0);
    QCOMPARE(list->cellText(2, 7), "CAK45");
    QCOMPARE(list->cellText(2, 4), "16");
    QCOMPARE(list->cellText(2, 14), "手动选择");
    QCOMPARE(list->cellText(2, 15), "");
    QVERIFY2(list->cellText(2, 13).startsWith(
                 "已改选，清单指定 CAK45 6.3V B 工业级（不合格：电压降额）"),
             qPrintable(list->cellText(2, 13)));
    auto* totals = window.findChild<QLabel*>("totalsLabel");
    QVERIFY2(totals->text().contains("位置 5：已选 5，无合格产品 0"), qPrintable(totals->text()));

    // C3,C4's listed CAK45-C-16V-476-K is not the best passing part: the candidates' window
    // opens on it, not on the best.
    const QString codes = m_dir.filePath("codes.csv");
    QFile codesFile(codes);
    QVERIFY(codesFile.open(QIODevice::WriteOnly));
    codesFile.write(kOrderingCodesCsv);
    codesFile.close();
    QVERIFY(openAndCheck(window, codes));
    const PositionChoice& c3c4 = window.positions()[2];
    QVERIFY(c3c4.isListed());
    QCOMPARE(c3c4.listed->result.product.productId, 12);
    int own = -1;
    for (std::size_t i = 0; i < c3c4.passing.size(); ++i) {
        if (c3c4.passing[i].result.product.productId == 12)
            own = int(i);
    }
    QVERIFY(own > 0);
    window.show();
    int current = -2;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        auto* candidates = dialog->findChild<ReportListView*>("candidates");
        QVERIFY(candidates);
        current = candidates->currentRow();
        QTest::keyClick(candidates, Qt::Key_Escape);
    });
    const QRect cell = list->visualRect(list->model()->index(2, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(current, own);
    QCOMPARE(list->cellText(2, 14), "清单指定");
}
