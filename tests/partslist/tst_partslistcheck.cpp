#include "CatalogueDb.h"
#include "CatalogueFixture.h"
#include "CatalogueQueries.h"
#include "CsvText.h"
#include "PartsListCheck.h"
#include "PartsListFile.h"
#include "PartsListFixture.h"
#include "SqliteStatement.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

Q_DECLARE_METATYPE(Preference)

// Choosing a part for each position of a list, the board's sums, and the command that prints
// them.
class TestPartsListCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choices_data();
    void choices();
    void reasons();
    void totalsByHand();
    void manyPassingPartsKeepTheBest();
    void candidatesReadThroughTheCapacityIndex();
    void commandGivesTheLibrarysChoices_data();
    void commandGivesTheLibrarysChoices();
    void notPlacedPositions();
    void quantities_data();
    void quantities();
    void caseLettersAreSizes_data();
    void caseLettersAreSizes();
    void longReferencesKeptWholeInTheWorkbook();
    void commandRefuses_data();
    void commandRefuses();
    void longListsInBoundedMemory_data();
    void longListsInBoundedMemory();
    void listedParts_data();
    void listedParts();
    void commandAddsSourceAndAlternativeLast();

private:
    std::vector<PositionChoice> check(const ChoiceOptions& options);
    QTemporaryDir m_dir;
    QString m_catalogue;
    QString m_list;
    PartsList m_parts;
};

namespace {

// 5 V DC, no ripple, 25 ℃: every part rated 16 V or more passes.
ChoiceOptions defaults(Preference prefer = Preference::Fit)
{
    ChoiceOptions options;
    options.conditions.workingVolts = 5;
    options.conditions.rippleMilliamps = 0;
    options.conditions.rippleKilohertz = 100;
    options.conditions.ambientCelsius = 25;
    options.conditions.seriesOhmsPerVolt = 0.1;
    options.conditions.level = 1;
    options.conditions.environment = 0;
    options.prefer = prefer;
    return options;
}

// The list checked against a catalogue file, as the command does it.
bool checkList(const QString& catalogue, const PartsList& list, const ChoiceOptions& options,
               std::vector<PositionChoice>* positions, QString* error)
{
    CatalogueDb db;
    std::lock_guard hold(db);
    if (!db.OpenCatalogue(catalogue, QString())) {
        *error = QStringLiteral("cannot open ") + catalogue;
        return false;
    }
    db.BindRecordset();
    return checkPartsList(db, list, options, positions, error);
}

qint64 chosenId(const PositionChoice& p)
{
    return p.choice() ? p.choice()->result.product.productId : 0;
}

} // namespace

void TestPartsListCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_catalogue = m_dir.filePath("catalogue.dat");
    QVERIFY(createPartsCatalogue(m_catalogue));
    m_list = m_dir.filePath("list.csv");
    QFile file(m_list);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kPartsListCsv);
    file.close();
    QString message;
    QVERIFY2(readPartsList(m_list, &m_parts, &message), qPrintable(message));
    QCOMPARE(m_parts.lines.size(), 6u);
    QCOMPARE(m_parts.otherParts, 1);
}

std::vector<PositionChoice> TestPartsListCheck::check(const ChoiceOptions& options)
{
    std::vector<PositionChoice> positions;
    QString error;
    if (!checkList(m_catalogue, m_parts, options, &positions, &error))
        qFatal("check failed: %s", qPrintable(error));
    return positions;
}

void TestPartsListCheck::choices_data()
{
    QTest::addColumn<Preference>("prefer");
    QTest::addColumn<int>("lowestGrade");
    QTest::addColumn<bool>("smaller");
    // The product chosen for C1,C2 (no footprint), C12 (6032) and C13 (7343-31); 0 for none.
    QTest::addColumn<QList<qint64>>("chosen");

    // Lowest FIT is the 军品级 part (πQ 0.1), lowest price the tall 50 V H case at 0.50.
    QTest::addRow("by FIT") << Preference::Fit << 0 << false << QList<qint64>{1, 3, 4};
    QTest::addRow("by price") << Preference::Price << 0 << false << QList<qint64>{6, 3, 4};
    // Two B parts are the smallest; FIT settles between them.
    QTest::addRow("by size") << Preference::Size << 0 << false << QList<qint64>{1, 3, 4};
    QTest::addRow("only 军品级") << Preference::Price << 3 << false << QList<qint64>{1, 0, 0};
    QTest::addRow("七专级 and up") << Preference::Fit << 2 << false << QList<qint64>{1, 0, 4};
    // Under a 7343-31 outline B, C and E fit, not the 4.1 mm high H; under 6032 B and C.
    QTest::addRow("smaller cases by size")
        << Preference::Size << 0 << true << QList<qint64>{1, 1, 1};
    QTest::addRow("smaller cases by price")
        << Preference::Price << 0 << true << QList<qint64>{6, 2, 2};
}

void TestPartsListCheck::choices()
{
    QFETCH(Preference, prefer);
    QFETCH(int, lowestGrade);
    QFETCH(bool, smaller);
    QFETCH(QList<qint64>, chosen);
    ChoiceOptions options = defaults(prefer);
    options.lowestGrade = lowestGrade;
    options.smallerCases = smaller;
    const std::vector<PositionChoice> positions = check(options);
    QCOMPARE(positions.size(), 6u);
    QCOMPARE(
        (QList<qint64>{chosenId(positions[0]), chosenId(positions[3]), chosenId(positions[4])}),
        chosen);
    // Every passing candidate is offered, best first, whatever is chosen.
    for (const PositionChoice& p : positions) {
        for (std::size_t i = 1; i < p.passing.size(); ++i)
            QVERIFY(p.passing[i - 1].result.product.productId !=
                    p.passing[i].result.product.productId);
        for (const Candidate& c : p.passing)
            QCOMPARE(c.result.verdict, CheckVerdict::Pass);
    }
}

void TestPartsListCheck::reasons()
{
    ChoiceOptions options = defaults();
    options.lowestGrade = 3;
    const std::vector<PositionChoice> positions = check(options);
    // C10: its own 12 V on the only 22 µF part, rated 6.3 V.
    QCOMPARE(positions[1].conditions.workingVolts, 12.0);
    QCOMPARE(positions[1].reason, "无合格产品：最接近的CAK45 B 6.3V不满足电压降额");
    QVERIFY(positions[1].nearestMiss);
    QCOMPARE(positions[1].nearestMiss->result.product.productId, 5);
    QCOMPARE(positions[2].reason, "目录中无此容量的产品");
    QCOMPARE(positions[3].reason, "无军品级及以上等级的产品");
    QCOMPARE(positions[5].line.reason, "无法识别容量");
    QCOMPARE(positionVerdictKey(positions[0]), "pass");
    QCOMPARE(positionVerdictKey(positions[1]), "fail");
    QCOMPARE(positionVerdictKey(positions[5]), "unreadable");

    // A 7343-43 outline of a 10 µF part would take H; one of 3216 nothing at all.
    PartsList list;
    QString message;
    QVERIFY(readPartsListRows({{"Ref", "Value", "Case"}, {"C1", "10uF", "3216"}}, &list, &message));
    std::vector<PositionChoice> none;
    QString error;
    QVERIFY2(checkList(m_catalogue, list, defaults(), &none, &error), qPrintable(error));
    QCOMPARE(none[0].reason, "无额定电压与封装相符的产品");
}

void TestPartsListCheck::totalsByHand()
{
    // By price: C1,C2 take product 6 at 0.50 × 2 = 1.00; C12 product 3 has no price (counted
    // as missing, not as free); C13 product 4 at 3.00 × 3 = 9.00. Board: 10.00.
    // C10 finds no passing part, C11 none of its capacitance, C14 is unreadable.
    std::vector<PositionChoice> positions = check(defaults(Preference::Price));
    BoardTotals t = boardTotals(positions);
    QCOMPARE(t.positions, 6);
    QCOMPARE(t.chosen, 3);
    QCOMPARE(t.failed, 2);
    QCOMPARE(t.unreadable, 1);
    QCOMPARE(t.boardPrice, 10.0);
    QCOMPARE(t.missingPrices, 1);
    const double fit6 = positions[0].choice()->result.fit;
    const double fit3 = positions[3].choice()->result.fit;
    const double fit4 = positions[4].choice()->result.fit;
    QCOMPARE(t.fit, 2 * fit6 + fit3 + 3 * fit4);
    QCOMPARE(t.mtbfHours, 1e9 / t.fit);
    QCOMPARE(positionRecord(positions[3]).at(13), "缺少价格");
    QCOMPARE(positionRecord(positions[4]).mid(10, 2), (QStringList{"3", "9"}));

    // The user picks the dearer 军品级 part for C1,C2: 5.00 × 2 in place of 1.00.
    const auto picked =
        std::find_if(positions[0].passing.begin(), positions[0].passing.end(),
                     [](const Candidate& c) { return c.result.product.productId == 1; });
    QVERIFY(picked != positions[0].passing.end());
    positions[0].chosen = int(picked - positions[0].passing.begin());
    t = boardTotals(positions);
    QCOMPARE(t.boardPrice, 19.0);
    QCOMPARE(t.fit, 2 * picked->result.fit + fit3 + 3 * fit4);
}

// A position with more passing parts than are kept: the ones kept are the best of all of them,
// in order, however the parts come from the catalogue.
void TestPartsListCheck::manyPassingPartsKeepTheBest()
{
    const QString path = m_dir.filePath("many.dat");
    QFile::remove(path);
    // 500 more 10 µF B-case parts, their prices all different and shuffled against the ids
    // (i × 7 mod 500 takes each value once), a tenth of them missing.
    QVERIFY(createPartsCatalogueWithMore(
        path, 500, "CASE WHEN i % 10 = 0 THEN 0 ELSE 10.5 + (i * 7) % 500 END"));
    PartsList list;
    list.lines.resize(1);
    list.lines[0].reference = QStringLiteral("C1");
    list.lines[0].microfarads = 10;
    list.lines[0].footprint.caseCode = QStringLiteral("B");
    std::vector<PositionChoice> positions;
    QString error;
    QVERIFY2(checkList(path, list, defaults(Preference::Price), &positions, &error),
             qPrintable(error));
    const PositionChoice& p = positions[0];
    QCOMPARE(p.passingCount, 502); // with the fixture's two B-case parts of 10 µF
    QCOMPARE(p.passing.size(), kPassingKept);

    // The hundred cheapest of every passing part, from the catalogue itself.
    SqliteConnection file;
    QVERIFY(file.open(path, SQLITE_OPEN_READONLY));
    SqliteStatement best(file, "SELECT productId FROM products WHERE capacity = 10 AND "
                               "sizes = 'B' AND price > 0 ORDER BY price LIMIT 100");
    QList<qint64> expected;
    while (best.step() == SqliteStatement::Step::Row)
        expected << best.columnInteger(0);
    QList<qint64> kept;
    for (const Candidate& c : p.passing)
        kept << c.result.product.productId;
    QCOMPARE(kept.size(), 100);
    QCOMPARE(kept, expected);
    QCOMPARE(p.choice()->result.product.productId, 2);
}

void TestPartsListCheck::candidatesReadThroughTheCapacityIndex()
{
    SqliteConnection db;
    QVERIFY(db.open(m_catalogue, SQLITE_OPEN_READONLY));
    SqliteStatement plan(db, QByteArray("EXPLAIN QUERY PLAN ") +
                                 CatalogueQueries::kPartsListCandidates.embedded);
    QVERIFY(plan.isValid());
    QString details;
    while (plan.step() == SqliteStatement::Step::Row)
        details += plan.columnText(3) + u'\n';
    QVERIFY2(details.contains("USING INDEX products_capacity (capacity>? AND capacity<?)"),
             qPrintable(details));
}

namespace {

struct CommandRun
{
    int exitCode = -1;
    QStringList out;
    QString errors;
};

// The command; with bytes, its address space bounded, as `ulimit -v` bounds it: a list that
// costs memory by its cells rather than its positions ends in std::bad_alloc. The bound is left
// out under the sanitizers, whose shadow memory alone takes terabytes of address space.
CommandRun runCommand(const QStringList& arguments, rlim_t bytes = 0)
{
    QProcess process;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    if (bytes > 0) {
        process.setChildProcessModifier([bytes] {
            const rlimit limit{bytes, bytes};
            setrlimit(RLIMIT_AS, &limit);
        });
    }
#else
    Q_UNUSED(bytes)
#endif
    process.start(CHECK_EXECUTABLE, arguments);
    process.waitForFinished(-1);
    CommandRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

void TestPartsListCheck::commandGivesTheLibrarysChoices_data()
{
    QTest::addColumn<QString>("prefer");
    QTest::addColumn<Preference>("preference");
    QTest::addRow("fit") << "fit" << Preference::Fit;
    QTest::addRow("price") << "price" << Preference::Price;
}

void TestPartsListCheck::commandGivesTheLibrarysChoices()
{
    QFETCH(QString, prefer);
    QFETCH(Preference, preference);
    const CommandRun run =
        runCommand({"--catalogue", m_catalogue, "--parts-list", m_list, "--voltage", "5",
                    "--temperature", "25", "--prefer", prefer, "--boards", "4"});
    QCOMPARE(run.exitCode, 0);
    const std::vector<PositionChoice> positions = check(defaults(preference));
    QStringList expected{csvLine(positionRecordHeader())};
    for (const PositionChoice& p : positions)
        expected << positionCsvLine(p);
    QCOMPARE(run.out, expected);
    if (preference == Preference::Price)
        QVERIFY2(run.errors.contains("price per board 10.00, for 4 board(s) 40.00 "
                                     "(1 chosen parts without a price, not counted)"),
                 qPrintable(run.errors));
    QVERIFY2(run.errors.contains("positions 6: 3 chosen, 2 without a passing part, 1 unreadable; "
                                 "1 other parts set aside"),
             qPrintable(run.errors));
}

// A position marked not to be placed keeps its place, gets no part and is in none of the sums;
// the command prints it and says how many there are.
void TestPartsListCheck::notPlacedPositions()
{
    const QString path = m_dir.filePath("marked.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kMarkedListCsv);
    file.close();
    PartsList list;
    QString message;
    QVERIFY2(readPartsList(path, &list, &message), qPrintable(message));
    std::vector<PositionChoice> positions;
    QString error;
    QVERIFY2(checkList(m_catalogue, list, defaults(Preference::Price), &positions, &error),
             qPrintable(error));
    QCOMPARE(positions.size(), 4u);
    QCOMPARE(positionVerdictKey(positions[0]), "pass");
    for (const std::size_t i : {1u, 2u}) {
        const PositionChoice& p = positions[i];
        QCOMPARE(positionVerdictKey(p), "not_fitted");
        QVERIFY(!p.choice());
        QVERIFY(p.passing.empty());
        const QStringList record = positionRecord(p);
        for (int column = 3; column <= 11; ++column)
            QVERIFY2(record[column].isEmpty(), qPrintable(record.join(',')));
    }
    QCOMPARE(positionRecord(positions[1]).at(13), "不贴装（DNP：DNP）");
    QCOMPARE(positionRecord(positions[2]).at(13), "不贴装（数量为 0）");
    const BoardTotals t = boardTotals(positions);
    QCOMPARE(t.positions, 2);
    QCOMPARE(t.notFitted, 2);
    QCOMPARE(t.chosen, 2);
    QCOMPARE(t.failed + t.unreadable, 0);
    // C10,C11,C12 counts as the list's 2, and says that its references are 3.
    QCOMPARE(positions[3].line.quantity, 2);
    QCOMPARE(positionRecord(positions[3]).at(13), "数量与位号数不符：位号 3 个，数量 2");
    QCOMPARE(t.fit, 2 * positions[0].choice()->result.fit + 2 * positions[3].choice()->result.fit);
    QCOMPARE(t.boardPrice, 2 * positions[0].choice()->price.value_or(-1) +
                               2 * positions[3].choice()->price.value_or(-1));

    const CommandRun run =
        runCommand({"--catalogue", m_catalogue, "--parts-list", path, "--voltage", "5",
                    "--temperature", "25", "--prefer", "price"});
    QCOMPARE(run.exitCode, 0);
    QStringList expected{csvLine(positionRecordHeader())};
    for (const PositionChoice& p : positions)
        expected << positionCsvLine(p);
    QCOMPARE(run.out, expected);
    QVERIFY2(run.errors.contains("positions 2: 2 chosen, 0 without a passing part, 0 unreadable; "
                                 "0 other parts set aside; 2 not to be placed, not counted"),
             qPrintable(run.errors));
}

void TestPartsListCheck::quantities_data()
{
    QTest::addColumn<QString>("references");
    QTest::addColumn<QString>("quantity"); // empty: the list has no quantity column
    QTest::addColumn<int>("counted");
    QTest::addColumn<QString>("reason");

    QTest::addRow("a range") << "C1-C4"
                             << "" << 4 << "";
    QTest::addRow("a range with a tilde") << "C5~C8"
                                          << "" << 4 << "";
    QTest::addRow("a range with an en dash") << "C1–C4"
                                             << "" << 4 << "";
    QTest::addRow("a range with spaces") << "C1 - C4"
                                         << "" << 4 << "";
    QTest::addRow("a range without the second letter") << "C1-4"
                                                       << "" << 4 << "";
    QTest::addRow("a range and one more") << "C1-C4, C9"
                                          << "" << 5 << "";
    QTest::addRow("joined by a slash") << "C1/C2"
                                       << "" << 2 << "";
    QTest::addRow("joined by 、") << "C1、C2、C3"
                                  << "" << 3 << "";
    QTest::addRow("a dash between other letters is one name") << "C1-R4"
                                                              << "" << 1 << "";
    QTest::addRow("a range downwards is one name") << "C4-C1"
                                                   << "" << 1 << "";
    QTest::addRow("a range that agrees") << "C1-C4"
                                         << "4" << 4 << "";
    QTest::addRow("pieces") << "C3,C7"
                            << "2 pcs" << 2 << "";
    QTest::addRow("fewer than the references") << "C10,C11,C12"
                                               << "2" << 2 << "数量与位号数不符：位号 3 个，数量 2";
    QTest::addRow("more than the references") << "C1"
                                              << "3" << 3 << "数量与位号数不符：位号 1 个，数量 3";
    QTest::addRow("a range against its quantity")
        << "C1~C8"
        << "6" << 6 << "数量与位号数不符：位号 8 个，数量 6";
}

void TestPartsListCheck::quantities()
{
    QFETCH(QString, references);
    QFETCH(QString, quantity);
    QFETCH(int, counted);
    QFETCH(QString, reason);
    const CellRows rows =
        quantity.isEmpty()
            ? CellRows{{"Designator", "Value", "Footprint"}, {references, "10uF", "B"}}
            : CellRows{{"Designator", "Value", "Footprint", "Quantity"},
                       {references, "10uF", "B", quantity}};
    PartsList list;
    QString message;
    QVERIFY(readPartsListRows(rows, &list, &message));
    QCOMPARE(list.lines.size(), 1u);
    QCOMPARE(list.lines[0].quantity, counted);
    std::vector<PositionChoice> positions;
    QString error;
    QVERIFY2(checkList(m_catalogue, list, defaults(Preference::Price), &positions, &error),
             qPrintable(error));
    // The line's sums are of the list's quantity: the cheapest B part is product 2 at 1.00.
    QCOMPARE(positionRecord(positions[0]).at(1), QString::number(counted));
    QCOMPARE(positionRecord(positions[0]).at(11), QString::number(counted));
    QCOMPARE(positionRecord(positions[0]).at(13), reason);
}

void TestPartsListCheck::caseLettersAreSizes_data()
{
    QTest::addColumn<QString>("footprint");
    QTest::addColumn<QList<qint64>>("passing"); // every passing product, by id

    // CAK45's C is 5.8 × 3.2 mm; CAK45L's C (product 7) a 12 × 9 mm can. CA99's C (product 8)
    // has no outline in the catalogue: only its name can match.
    QTest::addRow("C壳") << "C壳" << QList<qint64>{3, 8};
    QTest::addRow("C型") << "C型" << QList<qint64>{3, 8};
    QTest::addRow("C") << "C" << QList<qint64>{3, 8};
    QTest::addRow("6032, the same size") << "6032" << QList<qint64>{3};
    // No series here calls a case D: the EIA's D, 7343 at most 2.8 mm high, which is CAK45's
    // E and not its 4.1 mm high H.
    QTest::addRow("D, the EIA's letter") << "D壳" << QList<qint64>{4};
    QTest::addRow("E, the catalogue's letter") << "E" << QList<qint64>{4};
    // The letter's outline is the most a part may have: CAK45's E is as long and wide as H.
    QTest::addRow("H, the catalogue's letter") << "H" << QList<qint64>{4, 6};
}

// A bare letter in a list names a size: the one the catalogue's chip series give it, matched to
// every series' cases by outline, not whatever each series calls by that letter.
void TestPartsListCheck::caseLettersAreSizes()
{
    QFETCH(QString, footprint);
    QFETCH(QList<qint64>, passing);
    const QString path = m_dir.filePath("letters.dat");
    if (!QFile::exists(path)) {
        QVERIFY(createPartsCatalogue(path));
        QVERIFY(runSql(path,
                       "INSERT INTO products VALUES (7, '片式', 'CAK45L', 10, 25, 'C', 0.5, "
                       "'民品级', 0.30);"
                       "INSERT INTO ratings VALUES ('CAK45L', 'C', 125, 0.01, 500, 0.9, 0.4);"
                       "INSERT INTO sizes VALUES ('CAK45L', 'C', 'L', 12.0, 0.5),"
                       "('CAK45L', 'C', 'W1', 9.0, 0.5), ('CAK45L', 'C', 'H', 8.0, 0.5);"
                       "INSERT INTO products VALUES (8, '片式', 'CA99', 10, 25, 'C', 0.5, "
                       "'民品级', 0.40);"
                       "INSERT INTO ratings VALUES ('CA99', 'C', 125, 0.01, 110, 0.9, 0.4);"));
    }
    PartsList list;
    QString message;
    QVERIFY(
        readPartsListRows({{"位号", "规格", "封装"}, {"C1", "10uF", footprint}}, &list, &message));
    std::vector<PositionChoice> positions;
    QString error;
    QVERIFY2(checkList(path, list, defaults(Preference::Price), &positions, &error),
             qPrintable(error));
    QList<qint64> passed;
    for (const Candidate& c : positions[0].passing)
        passed << c.result.product.productId;
    std::sort(passed.begin(), passed.end());
    QCOMPARE(passed, passing);
}

// A line of more references than a sheet's cell holds (32,767 characters) loses none of them:
// the rest go on in cells after the last column.
void TestPartsListCheck::longReferencesKeptWholeInTheWorkbook()
{
    QStringList references;
    for (int i = 1; i <= 7000; ++i)
        references << QStringLiteral("C%1").arg(i);
    const QString all = references.join(u',');
    QVERIFY(all.size() > 32767);
    const QString path = m_dir.filePath("long.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Reference,Value,Footprint\n\"" + all.toUtf8() + "\",10uF,B\nC9999,22uF,B\n");
    file.close();
    const QString out = m_dir.filePath("long.xlsx");
    const CommandRun run = runCommand({"--catalogue", m_catalogue, "--parts-list", path,
                                       "--voltage", "5", "--temperature", "25", "--out", out});
    QCOMPARE(run.exitCode, 0);
    CellRows rows;
    QString reason;
    QVERIFY2(readXlsxCells(out, &rows, &reason), qPrintable(reason));
    int titles = -1;
    for (std::size_t i = 0; i < rows.size() && titles < 0; ++i) {
        if (!rows[i].isEmpty() && rows[i][0] == "reference")
            titles = int(i);
    }
    QVERIFY(titles >= 0);
    const QStringList& header = rows[size_t(titles)];
    // After the source and the alternative, the last columns.
    QCOMPARE(header.mid(14), (QStringList{"source", "alternative", "reference_continued"}));
    const QStringList& line = rows[size_t(titles) + 1];
    QCOMPARE(line[1], "7000");
    for (const QString& cell : line)
        QVERIFY(cell.size() <= 32767);
    QCOMPARE(line[0] + line.mid(16).join(QString()), all);
    // Each cell ends at a reference's end.
    QVERIFY(line[0].endsWith(u','));
    QCOMPARE(rows[size_t(titles) + 2].value(0), "C9999");
}

void TestPartsListCheck::commandRefuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addRow("unknown preference") << QStringList{"--prefer", "cheap"} << "--prefer is";
    QTest::addRow("no boards") << QStringList{"--boards", "0"} << "--boards needs";
    QTest::addRow("unknown grade") << QStringList{"--lowest-grade", "特级"} << "--lowest-grade is";
    QTest::addRow("a CSV out") << QStringList{"--out", "x.csv"} << "needs a .xlsx file";
    QTest::addRow("a condition out of range")
        << QStringList{"--temperature", "300"} << "最高环境温度";
}

void TestPartsListCheck::commandRefuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CommandRun run =
        runCommand(QStringList{"--catalogue", m_catalogue, "--parts-list", m_list} + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QVERIFY(run.out.isEmpty());

    // A list of titles and no parts is no list to check.
    const QString titles = m_dir.filePath("titles.csv");
    QFile file(titles);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Reference,Value,Footprint,Qty\n");
    file.close();
    const CommandRun empty = runCommand({"--catalogue", m_catalogue, "--parts-list", titles});
    QCOMPARE(empty.exitCode, 2);
    QVERIFY2(empty.errors.contains("清单中没有元件"), qPrintable(empty.errors));
    QVERIFY(empty.out.isEmpty());

    const CommandRun missing =
        runCommand({"--catalogue", m_catalogue, "--parts-list", m_dir.filePath("missing.csv")});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY(missing.errors.contains("无法打开该文件"));
}

namespace {

// A workbook as a spreadsheet program saves it, each row with a stray mark in its last column
// (XFD), as a sheet gets one pasted far out to the right.
bool writeFarReachingWorkbook(const QString& path, int positions)
{
    lxw_workbook* workbook = workbook_new(qPrintable(path));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    worksheet_write_string(sheet, 0, 0, "Reference", nullptr);
    worksheet_write_string(sheet, 0, 1, "Value", nullptr);
    worksheet_write_string(sheet, 0, 2, "Footprint", nullptr);
    for (int i = 1; i <= positions; ++i) {
        worksheet_write_string(sheet, lxw_row_t(i), 0, qPrintable(QStringLiteral("C%1").arg(i)),
                               nullptr);
        worksheet_write_string(sheet, lxw_row_t(i), 1, "10uF", nullptr);
        worksheet_write_string(sheet, lxw_row_t(i), 2, "B", nullptr);
        worksheet_write_string(sheet, lxw_row_t(i), 16383, "x", nullptr);
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

} // namespace

void TestPartsListCheck::longListsInBoundedMemory_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<int>("positions");
    // A list as a design tool exports it, many columns a line, over a catalogue where each
    // position has a hundred passing parts: kept for each position, the parts took gigabytes.
    const QString many = m_dir.filePath("hundred.dat");
    QFile::remove(many);
    QVERIFY(createPartsCatalogueWithMore(many, 100, "1.0 + i % 13"));
    constexpr int kCsvLines = 100000;
    const QString csv = m_dir.filePath("long.csv");
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray text = "Reference,Value,Footprint,Qty,Description,Manufacturer,MPN,Supplier,"
                      "Supplier PN,Datasheet\n";
    for (int i = 1; i <= kCsvLines; ++i) {
        text += QStringLiteral("C%1,10uF,B,1,CAP TANT 10UF 16V 10% 3528,KEMET,T491B106K016AT,"
                               "Digi-Key,399-3704-1-ND,https://example.com/t491.pdf\n")
                    .arg(i)
                    .toUtf8();
    }
    QCOMPARE(file.write(text), text.size());
    file.close();
    QTest::addRow("a CSV of 100,000 lines") << csv << many << kCsvLines;
    // Read as a table, each row of this workbook filled out to 16,384 cells.
    constexpr int kRows = 5000;
    const QString xlsx = m_dir.filePath("far.xlsx");
    QVERIFY(writeFarReachingWorkbook(xlsx, kRows));
    QTest::addRow("a workbook with a cell in column XFD on each row")
        << xlsx << m_catalogue << kRows;
}

void TestPartsListCheck::longListsInBoundedMemory()
{
    QFETCH(QString, path);
    QFETCH(QString, catalogue);
    QFETCH(int, positions);
    // Far below what the cells or each position's own parts would take (gigabytes), far above
    // what the positions do (about 200 MB of address space, libraries included).
    constexpr rlim_t kAddressSpace = 512ull * 1024 * 1024;
    const CommandRun run = runCommand(
        {"--catalogue", catalogue, "--parts-list", path, "--voltage", "5", "--temperature", "25"},
        kAddressSpace);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QVERIFY2(run.errors.contains(QStringLiteral("positions %1: %1 chosen, 0 without a passing "
                                                "part, 0 unreadable")
                                     .arg(positions)),
             qPrintable(run.errors));
    QCOMPARE(run.out.size(), positions + 1);
    QVERIFY2(run.out.last().startsWith(QStringLiteral("C%1,1,10uF,").arg(positions)),
             qPrintable(run.out.last()));
}

QTEST_GUILESS_MAIN(TestPartsListCheck)
#include "tst_partslistcheck.moc"

// A list that names its parts: each named part found in the catalogue is checked as it is
// (its verdict its own, the best passing part offered in its place when it fails); a part the
// catalogue does not hold is said, and the line chosen for as any other.
void TestPartsListCheck::listedParts_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<Preference>("prefer");
    QTest::addColumn<int>("lowestGrade");
    QTest::addColumn<double>("workingVolts");
    // Each line as "verdict source model grade voltage case | alternative | reason".
    QTest::addColumn<QStringList>("lines");

    const QString notHeld = "产品目录中无清单指定的“%1”，按容量、电压、封装选型";
    QTest::addRow("model and grade columns, by FIT")
        << QByteArray(kListedListCsv) << Preference::Fit << 0 << 5.0
        << QStringList{"pass listed CAK45-1 军品级 16 C |  | ",
                       "pass listed CAK45-1 军品级 16 C |  | 清单未指定等级，按军品级",
                       "fail listed CAK45 工业级 6.3 B | CAK45 16V B 工业级 | "
                       "清单指定的产品不合格：电压降额；按清单等级工业级及以上选型",
                       "pass chosen CAK45-1 军品级 16 C |  | " + notHeld.arg("TAJC476K016RNJ"),
                       "pass listed CAK45 工业级 16 B |  | "};
    // The grade left open goes the preference's way; another maker's part too.
    QTest::addRow("model and grade columns, by price")
        << QByteArray(kListedListCsv) << Preference::Price << 0 << 5.0
        << QStringList{"pass listed CAK45-1 军品级 16 C |  | ",
                       "pass listed CAK45-1 工业级 16 C |  | 清单未指定等级，按工业级",
                       "fail listed CAK45 工业级 6.3 B | CAK45 16V B 工业级 | "
                       "清单指定的产品不合格：电压降额；按清单等级工业级及以上选型",
                       "pass chosen CAK45-1 工业级 16 C |  | " + notHeld.arg("TAJC476K016RNJ"),
                       "pass listed CAK45 工业级 16 B |  | "};
    // A listed part below the lowest grade asked for fails; no other part of its grade offers.
    QTest::addRow("model and grade columns, only 军品级")
        << QByteArray(kListedListCsv) << Preference::Fit << 3 << 5.0
        << QStringList{"pass listed CAK45-1 军品级 16 C |  | ",
                       "pass listed CAK45-1 军品级 16 C |  | ",
                       "fail listed CAK45 工业级 6.3 B |  | "
                       "清单指定的产品不合格：电压降额；无军品级及以上等级的产品",
                       "pass chosen CAK45-1 军品级 16 C |  | " + notHeld.arg("TAJC476K016RNJ"),
                       "fail listed CAK45 工业级 16 B |  | "
                       "清单指定的产品不合格：等级低于军品级；无军品级及以上等级的产品"};
    // CAK45-1-C-… is CAK45-1's; 476 is 47 µF.
    QTest::addRow("ordering codes, by FIT")
        << QByteArray(kOrderingCodesCsv) << Preference::Fit << 0 << 5.0
        << QStringList{"pass listed CAK45-1 军品级 16 C |  | 清单未指定等级，按军品级",
                       "fail listed CAK45 工业级 6.3 B | CAK45 16V B 工业级 | "
                       "清单指定的产品不合格：电压降额",
                       "pass listed CAK45 工业级 16 C |  | ",
                       "pass chosen CAK45 工业级 16 B |  | " + notHeld.arg("XYZ45-B-16V-47uF-K")};
    QTest::addRow("ordering codes, by price")
        << QByteArray(kOrderingCodesCsv) << Preference::Price << 0 << 5.0
        << QStringList{"pass listed CAK45-1 工业级 16 C |  | 清单未指定等级，按工业级",
                       "fail listed CAK45 工业级 6.3 B | CAK45 16V B 工业级 | "
                       "清单指定的产品不合格：电压降额",
                       "pass listed CAK45 工业级 16 C |  | ",
                       "pass chosen CAK45 工业级 16 B |  | " + notHeld.arg("XYZ45-B-16V-47uF-K")};
    // At 12 V no 47 µF part passes: a failing listed part has no alternative, and says why
    // (the nearest miss of its capacitance, rating and case: the lower id among equals).
    QTest::addRow("ordering codes, nothing passes")
        << QByteArray(kOrderingCodesCsv) << Preference::Fit << 0 << 12.0
        << QStringList{"fail listed CAK45-1 军品级 16 C |  | "
                       "清单指定的产品不合格：电压降额；无合格产品：最接近的CAK45 C 16V不满足"
                       "电压降额；清单未指定等级，按军品级",
                       "fail listed CAK45 工业级 6.3 B |  | "
                       "清单指定的产品不合格：电压降额；无合格产品：最接近的CAK45 B 16V不满足"
                       "电压降额",
                       "fail listed CAK45 工业级 16 C |  | "
                       "清单指定的产品不合格：电压降额；无合格产品：最接近的CAK45 C 16V不满足"
                       "电压降额",
                       "fail chosen     |  | 无合格产品：最接近的CAK45 B 16V不满足电压降额；" +
                           notHeld.arg("XYZ45-B-16V-47uF-K")};
}

void TestPartsListCheck::listedParts()
{
    QFETCH(QByteArray, csv);
    QFETCH(Preference, prefer);
    QFETCH(int, lowestGrade);
    QFETCH(double, workingVolts);
    QFETCH(QStringList, lines);
    PartsList list;
    QString message;
    QVERIFY2(readPartsListRows(readCsvCells(csv), &list, &message), qPrintable(message));
    ChoiceOptions options = defaults(prefer);
    options.lowestGrade = lowestGrade;
    options.conditions.workingVolts = workingVolts;
    std::vector<PositionChoice> positions;
    QString error;
    QVERIFY2(checkList(m_catalogue, list, options, &positions, &error), qPrintable(error));
    QStringList got;
    for (const PositionChoice& p : positions) {
        const QStringList r = positionRecord(p);
        got << QStringLiteral("%1 %2 %3 %4 %5 %6 | %7 | %8")
                   .arg(r[12], r[14], r[6], r[7], r[4], r[5], r[15], r[13]);
        // A failing listed part is in no sum; a passing one is the line's part.
        QCOMPARE(p.choice() != nullptr, r[12] == "pass");
        if (r[14] == "listed")
            QCOMPARE(p.shownPart(), p.listed.get());
    }
    QCOMPARE(got, lines);
}

// The command prints the two new columns after the reason, the others as they always were,
// and the same lines as the library.
void TestPartsListCheck::commandAddsSourceAndAlternativeLast()
{
    const QString path = m_dir.filePath("listed.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kListedListCsv);
    file.close();
    const CommandRun run = runCommand({"--catalogue", m_catalogue, "--parts-list", path,
                                       "--voltage", "5", "--temperature", "25"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.value(0), "reference,quantity,value,capacity,voltage,case,model,grade,margin,"
                               "fit,unit_price,line_price,verdict,reason,source,alternative");
    PartsList list;
    QString message;
    QVERIFY2(readPartsList(path, &list, &message), qPrintable(message));
    std::vector<PositionChoice> positions;
    QString error;
    QVERIFY2(checkList(m_catalogue, list, defaults(), &positions, &error), qPrintable(error));
    QStringList expected{csvLine(positionRecordHeader())};
    for (const PositionChoice& p : positions)
        expected << positionCsvLine(p);
    QCOMPARE(run.out, expected);
    const CellRows rows = readCsvCells(run.out.join('\n').toUtf8());
    QCOMPARE(rows.size(), 6u);
    QCOMPARE(rows[3].mid(12),
             (QStringList{"fail", "清单指定的产品不合格：电压降额；按清单等级工业级及以上选型",
                          "listed", "CAK45 16V B 工业级"}));
    QCOMPARE(rows[4].at(14), "chosen");
    QVERIFY2(run.errors.contains("positions 5: 4 chosen, 1 without a passing part, 0 unreadable"),
             qPrintable(run.errors));
}
