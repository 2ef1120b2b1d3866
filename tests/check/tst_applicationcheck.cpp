#include "ApplicationCheck.h"
#include "CatalogueFixture.h"
#include "CheckFixture.h"
#include "DeratingTexts.h"
#include "FailureRate.h"
#include "SqliteStatement.h"
#include "TantalumRules.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <sqlite3.h>

Q_DECLARE_METATYPE(CheckConditions)
Q_DECLARE_METATYPE(CheckProduct)
Q_DECLARE_METATYPE(ConditionTexts)

namespace {

// One series in one case, with the figures of a 3528 chip: 85 mW at 25 ℃,
// 0.9 of it at 85 ℃ and 0.4 at 125 ℃, rated to 125 ℃.
CheckData sampleData()
{
    CheckData data;
    data.ratings.insert(ratingKey("CAK45", "B"), SeriesCaseRating{125.0, 0.01, 85.0, 0.9, 0.4});
    data.esrFactors = {{0.12, 4.0}, {1.0, 1.7}, {10.0, 1.2}, {100.0, 1.0}, {1000.0, 0.9}};
    data.classStyles = {{"片式", "CWR"}, {"固体引线", "CSR"}, {"液体钽", "CLR"}, {"试制", "CXX"}};
    return data;
}

CheckProduct part(double capacity, std::optional<double> voltage, std::optional<double> esr,
                  const QString& model = "CAK45", const QString& grade = "军品级")
{
    CheckProduct p;
    p.productId = 1;
    p.productClass = "片式";
    p.model = model;
    p.capacity = capacity;
    p.voltage = voltage;
    p.caseCode = "B";
    p.esr = esr;
    p.grade = grade;
    return p;
}

CheckConditions conditions(double volts, double rippleMa, double khz, double ambient, int level = 1)
{
    CheckConditions c;
    c.workingVolts = volts;
    c.rippleMilliamps = rippleMa;
    c.rippleKilohertz = khz;
    c.ambientCelsius = ambient;
    c.seriesOhmsPerVolt = 1.0;
    c.level = level;
    c.environment = 0;
    return c;
}

} // namespace

class TestApplicationCheck : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void notCheckable_data();
    void notCheckable();
    void missingRatingFigures_data();
    void missingRatingFigures();
    void implausibleRatingFigures_data();
    void implausibleRatingFigures();
    void powerAboveTheTable();
    void chipAtALowSeriesResistance();
    void stressAgainstTheCategoryVoltage();
    void checkedAgainStartsClean();
    void fitFigures_data();
    void fitFigures();
    void mtbfTexts_data();
    void mtbfTexts();
    void recordEndsWithTheReason();
    void failureRate_data();
    void failureRate();
    void styleFollowsTheClass();
    void environmentNames_data();
    void environmentNames();
    void seriesResistanceTable_data();
    void seriesResistanceTable();
    void readConditions_data();
    void readConditions();
    void sortsPassingFirstByMargin();
    void deratingTextShowsTheLevels();
    void esrBetweenListedFrequencies();
};

void TestApplicationCheck::rules_data()
{
    QTest::addColumn<CheckConditions>("conditions");
    QTest::addColumn<CheckProduct>("product");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("failedRule");

    const int pass = static_cast<int>(CheckVerdict::Pass);
    const int fail = static_cast<int>(CheckVerdict::Fail);
    const int none = static_cast<int>(CheckRule::None);

    // Level II allows 0.6 of the rated voltage: 12/20 = 0.6 exactly, 12/16 = 0.75.
    QTest::addRow("12 V on a 20 V part at level II")
        << conditions(12, 0, 100, 25) << part(10, 20, 1.0) << pass << none;
    QTest::addRow("12 V on a 16 V part at level II")
        << conditions(12, 0, 100, 25) << part(10, 16, 1.0) << fail
        << static_cast<int>(CheckRule::Voltage);
    // Level I allows only 0.5: 12/20 is over it.
    QTest::addRow("12 V on a 20 V part at level I")
        << conditions(12, 0, 100, 25, 0) << part(10, 20, 1.0) << fail
        << static_cast<int>(CheckRule::Voltage);
    // 125 ℃ rated less the 20 ℃ margin: 105 ℃ is the edge.
    QTest::addRow("ambient at the edge of the margin")
        << conditions(5, 0, 100, 105) << part(10, 20, 1.0) << pass << none;
    QTest::addRow("ambient half a degree over the edge")
        << conditions(5, 0, 100, 105.5) << part(10, 20, 1.0) << fail
        << static_cast<int>(CheckRule::Temperature);
    // 1 µF at 1 kHz: Xc = 1000 / (2π·1·1) = 159.155 Ω, ESR 1 × 1.7 = 1.7 Ω,
    // |Z| = 159.164 Ω. At 1 V DC the peak √2·I·|Z| goes below 0 V; at 25 ℃
    // 0.1 × 20 V = 2 V, but at most 1 V, may be reversed.
    // 8.0 mA: peak 1.801 V, lowest -0.801 V, inside the cap.
    QTest::addRow("ripple peak reversing less than the cap")
        << conditions(1, 8.0, 1, 25) << part(1, 20, 1.0) << pass << none;
    // 9.0 mA: peak 2.026 V, lowest -1.026 V: inside the 2 V share, past the 1 V cap.
    QTest::addRow("ripple peak reversing past the cap")
        << conditions(1, 9.0, 1, 25) << part(1, 20, 1.0) << fail
        << static_cast<int>(CheckRule::Reverse);
    // On a 6.3 V part the share, 0.63 V, is the lower: 6.0 mA reverses 0.351 V, 7.5 mA 0.688 V.
    QTest::addRow("reversing less than the share of a low rating")
        << conditions(1, 6.0, 1, 25) << part(1, 6.3, 1.0) << pass << none;
    QTest::addRow("reversing past the share of a low rating")
        << conditions(1, 7.5, 1, 25) << part(1, 6.3, 1.0) << fail
        << static_cast<int>(CheckRule::Reverse);
    // At 60 ℃ the 85 ℃ row holds: 0.05 × 20 V = 1 V, capped at 0.5 V. 7.0 mA reverses 0.576 V.
    QTest::addRow("reversing past the 85 ℃ cap at 60 ℃")
        << conditions(1, 7.0, 1, 60) << part(1, 20, 1.0) << fail
        << static_cast<int>(CheckRule::Reverse);
    // The guideline allows 0.03 of the rated voltage up to 85 ℃, less than the page's 0.05: a
    // 10 V part at 60 ℃ may reverse 0.3 V. 4.0 mA on 0.5 V DC peaks at 0.900 V, 0.400 V below 0.
    QTest::addRow("reversing past the guideline's 85 ℃ share")
        << conditions(0.5, 4.0, 1, 60) << part(1, 10, 1.0) << fail
        << static_cast<int>(CheckRule::Reverse);
    QTest::addRow("reversing less than the guideline's 85 ℃ share")
        << conditions(0.5, 3.0, 1, 60) << part(1, 10, 1.0) << pass << none;
    // At 90 ℃ the rule is that of 125 ℃: 0.01 × 20 V = 0.2 V; 8.0 mA reverses 0.801 V.
    QTest::addRow("the same ripple at 90 ℃") << conditions(1, 8.0, 1, 90) << part(1, 20, 1.0)
                                             << fail << static_cast<int>(CheckRule::Reverse);
    // 10 µF, 1 Ω at 100 kHz, 5 V: leakage max(0.01·10·20, 0.5) = 2 µA gives
    // 5 V × 0.002 mA = 0.01 mW; the ripple I² × 1 Ω / 1000.
    // 291 mA: 0.01 + 84.681 = 84.691 mW, under 85 mW.
    QTest::addRow("power just under the case's limit")
        << conditions(5, 291, 100, 25) << part(10, 20, 1.0) << pass << none;
    // 292 mA: 0.01 + 85.264 = 85.274 mW, over it.
    QTest::addRow("power just over the case's limit")
        << conditions(5, 292, 100, 25) << part(10, 20, 1.0) << fail
        << static_cast<int>(CheckRule::Power);
    // At 85 ℃ the limit is 0.9 × 85 = 76.5 mW: 276 mA gives 76.186 mW, 277 mA 76.739 mW.
    QTest::addRow("power under the 85 ℃ limit")
        << conditions(5, 276, 100, 85) << part(10, 20, 1.0) << pass << none;
    QTest::addRow("power over the 85 ℃ limit") << conditions(5, 277, 100, 85) << part(10, 20, 1.0)
                                               << fail << static_cast<int>(CheckRule::Power);
    // Between rows the makers' table holds the stricter row above: at 60 ℃ 0.9 × 85 = 76.5 mW,
    // where a line from 25 ℃ would allow 80.0 mW. 280 mA gives 78.41 mW.
    QTest::addRow("power at 60 ℃ takes the 85 ℃ row")
        << conditions(5, 280, 100, 60) << part(10, 20, 1.0) << fail
        << static_cast<int>(CheckRule::Power);
    // At 100 ℃ the 125 ℃ row, 0.4 × 85 = 34.0 mW (a line would allow 60.6 mW):
    // 180 mA gives 32.41 mW, 190 mA 36.11 mW.
    QTest::addRow("power at 100 ℃ under the 125 ℃ row")
        << conditions(5, 180, 100, 100) << part(10, 20, 1.0) << pass << none;
    QTest::addRow("power at 100 ℃ over the 125 ℃ row")
        << conditions(5, 190, 100, 100) << part(10, 20, 1.0) << fail
        << static_cast<int>(CheckRule::Power);
    // Above 85 ℃ the level applies to the category voltage, which falls from the rated voltage
    // at 85 ℃ to 2/3 of it at 125 ℃: at 105 ℃ a 10 V part carries 8.333 V, and level II
    // allows 0.6 of that, 5.0 V.
    QTest::addRow("5.0 V on a 10 V part at 105 ℃, level II")
        << conditions(5.0, 0, 100, 105) << part(10, 10, 1.0) << pass << none;
    QTest::addRow("5.5 V on a 10 V part at 105 ℃, level II")
        << conditions(5.5, 0, 100, 105) << part(10, 10, 1.0) << fail
        << static_cast<int>(CheckRule::Voltage);
    QTest::addRow("6.0 V on a 10 V part at 85 ℃, level II")
        << conditions(6.0, 0, 100, 85) << part(10, 10, 1.0) << pass << none;
    // At 10 kHz the ESR is 1.2 × 1 Ω: 266 mA gives 0.01 + 266² × 1.2 / 1000 = 84.917 mW,
    // 267 mA 85.557 mW.
    QTest::addRow("power with the ESR at 10 kHz under the limit")
        << conditions(5, 266, 10, 25) << part(10, 20, 1.0) << pass << none;
    QTest::addRow("power with the ESR at 10 kHz over the limit")
        << conditions(5, 267, 10, 25) << part(10, 20, 1.0) << fail
        << static_cast<int>(CheckRule::Power);
    // The voltage the part sees is DC plus the ripple's peak. 10 µF, 1 Ω at 100 kHz:
    // Xc = 0.15915 Ω, |Z| = 1.01259 Ω; 10 mA peaks at √2·0.01·|Z| = 0.01432 V.
    // 9.5 V: 9.51432/16 = 0.5946, under 0.6; 9.6 V, the DC limit itself: 0.6009, over it.
    QTest::addRow("DC and a small ripple's peak under the limit")
        << conditions(9.5, 10, 100, 25) << part(10, 16, 1.0) << pass << none;
    QTest::addRow("DC at the limit with a ripple on it")
        << conditions(9.6, 10, 100, 25) << part(10, 16, 1.0) << fail
        << static_cast<int>(CheckRule::Voltage);
    // 100 mA at 1 kHz: ESR 1.7 Ω, Xc = 15.9155 Ω, |Z| = 16.0060 Ω, peak 2.2636 V;
    // 9.5 V DC (0.594 of 16 V alone) peaks at 11.764 V, 0.735 of rated.
    QTest::addRow("DC under the limit whose ripple peaks far over it")
        << conditions(9.5, 100, 1, 25) << part(10, 16, 1.0) << fail
        << static_cast<int>(CheckRule::Voltage);
    // Voltage is named first when both it and power fail.
    QTest::addRow("voltage named before power") << conditions(12, 400, 100, 25) << part(10, 16, 1.0)
                                                << fail << static_cast<int>(CheckRule::Voltage);
}

void TestApplicationCheck::rules()
{
    QFETCH(CheckConditions, conditions);
    QFETCH(CheckProduct, product);
    QFETCH(int, verdict);
    QFETCH(int, failedRule);

    const CheckResult r = checkProduct(conditions, product, sampleData());
    QCOMPARE(static_cast<int>(r.verdict), verdict);
    QCOMPARE(static_cast<int>(r.failedRule), failedRule);
}

void TestApplicationCheck::notCheckable_data()
{
    QTest::addColumn<CheckProduct>("product");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<QString>("reason");

    QTest::addRow("no rated voltage") << part(10, std::nullopt, 1.0) << true << "缺少额定电压";
    QTest::addRow("rated voltage of zero") << part(10, 0.0, 1.0) << true << "缺少额定电压";
    QTest::addRow("no ESR") << part(10, 20, std::nullopt) << true << "缺少ESR";
    QTest::addRow("series without ratings")
        << part(10, 20, 1.0, "CA45") << true << "缺少额定温度与外壳功耗数据";
    QTest::addRow("catalogue without the check tables")
        << part(10, 20, 1.0) << false << "缺少额定温度与外壳功耗数据";
    CheckProduct unstyled = part(10, 20, 1.0);
    unstyled.productClass = "全钽";
    QTest::addRow("class without a style") << unstyled << true << "缺少失效率类型数据";
    CheckProduct unknownStyle = part(10, 20, 1.0);
    unknownStyle.productClass = "试制";
    QTest::addRow("style the handbook does not know")
        << unknownStyle << true << "缺少失效率类型数据";
    // Figures no tantalum part has are a fault of the catalogue, not something to check.
    QTest::addRow("capacity of 1e-320 uF")
        << part(1e-320, 20, 1.0) << true << "目录数据不合理：容量";
    QTest::addRow("negative capacity") << part(-10, 20, 1.0) << true << "目录数据不合理：容量";
    QTest::addRow("rated voltage of 1e-300 V")
        << part(10, 1e-300, 1.0) << true << "目录数据不合理：额定电压";
    QTest::addRow("negative rated voltage")
        << part(10, -20.0, 1.0) << true << "目录数据不合理：额定电压";
    QTest::addRow("ESR of 1e-300 ohm") << part(10, 20, 1e-300) << true << "目录数据不合理：ESR";
    QTest::addRow("negative ESR") << part(10, 20, -1.0) << true << "目录数据不合理：ESR";
    QTest::addRow("ESR of 1e6 ohm") << part(10, 20, 1e6) << true << "目录数据不合理：ESR";
}

void TestApplicationCheck::notCheckable()
{
    QFETCH(CheckProduct, product);
    QFETCH(bool, withData);
    QFETCH(QString, reason);

    const CheckResult r =
        checkProduct(conditions(1, 0, 100, 25), product, withData ? sampleData() : CheckData{});
    QCOMPARE(r.verdict, CheckVerdict::NotCheckable);
    QCOMPARE(r.notCheckableReason, reason);
    QCOMPARE(verdictText(r), "无法校核：" + reason);
}

void TestApplicationCheck::missingRatingFigures_data()
{
    QTest::addColumn<QString>("emptyField");
    QTest::addColumn<double>("ambient");
    QTest::addColumn<QString>("reason"); // empty: the row is checked

    QTest::addRow("no leakage factor") << "leakagePerCV" << 25.0 << "缺少漏电流系数数据";
    QTest::addRow("no highest temperature") << "maxTemperature" << 25.0 << "缺少最高额定温度数据";
    QTest::addRow("no power at 25 ℃") << "power25" << 25.0 << "缺少25℃外壳功耗数据";
    QTest::addRow("no 85 ℃ factor, needed at 60 ℃") << "factor85" << 60.0 << "缺少85℃功耗系数数据";
    QTest::addRow("no 85 ℃ factor, not needed at 25 ℃") << "factor85" << 25.0 << "";
    QTest::addRow("no 125 ℃ factor, needed at 100 ℃")
        << "factor125" << 100.0 << "缺少125℃功耗系数数据";
    QTest::addRow("no 125 ℃ factor, not needed at 85 ℃") << "factor125" << 85.0 << "";
}

// An empty rating figure is not a zero: a leakage factor of 0 would give the 0.5 µA floor and
// could pass the row. The row cannot be checked, and says which figure is missing.
void TestApplicationCheck::missingRatingFigures()
{
    QFETCH(QString, emptyField);
    QFETCH(double, ambient);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath("vornix.dat");
    QVERIFY(createCheckCatalogue(path));
    QVERIFY(runSql(path, QStringLiteral("UPDATE ratings SET %1 = NULL").arg(emptyField)));
    SqliteConnection db;
    QVERIFY(db.open(path, SQLITE_OPEN_READONLY));
    CheckData data;
    QString error;
    QVERIFY(loadCheckData(db, &data, &error));

    const CheckResult r = checkProduct(conditions(5, 10, 100, ambient), part(10, 20, 1.0), data);
    if (reason.isEmpty()) {
        QVERIFY(r.verdict != CheckVerdict::NotCheckable);
    } else {
        QCOMPARE(r.verdict, CheckVerdict::NotCheckable);
        QCOMPARE(r.notCheckableReason, reason);
    }
}

void TestApplicationCheck::implausibleRatingFigures_data()
{
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QString>("figure");

    QTest::addRow("highest temperature of a million degrees") << "maxTemperature = 1e6"
                                                              << "最高额定温度";
    QTest::addRow("25 C power of 1e300") << "power25 = 1e300"
                                         << "25℃外壳功耗";
    QTest::addRow("85 C factor of 5") << "factor85 = 5"
                                      << "85℃功耗系数";
    QTest::addRow("negative 125 C factor") << "factor125 = -0.4"
                                           << "125℃功耗系数";
    // Not the floor of 0.5 µA in its place: the figure itself is wrong.
    QTest::addRow("negative leakage factor") << "leakagePerCV = -0.01"
                                             << "漏电流系数";
}

// A rating figure read from the catalogue that no tantalum part has makes the row not
// checkable, naming the figure, apart from a figure that is missing.
void TestApplicationCheck::implausibleRatingFigures()
{
    QFETCH(QString, assignment);
    QFETCH(QString, figure);

    QTemporaryDir dir;
    const QString path = dir.filePath("vornix.dat");
    QVERIFY(createCheckCatalogue(path));
    QVERIFY(runSql(path, "UPDATE ratings SET " + assignment));
    SqliteConnection db;
    QVERIFY(db.open(path, SQLITE_OPEN_READONLY));
    CheckData data;
    QString error;
    QVERIFY(loadCheckData(db, &data, &error));

    const CheckResult r = checkProduct(conditions(5, 10, 100, 25), part(10, 20, 1.0), data);
    QCOMPARE(r.verdict, CheckVerdict::NotCheckable);
    QCOMPARE(r.notCheckableReason, "目录数据不合理：" + figure);
}

// A part rated to 175 ℃ at 130 ℃ passes the temperature rule, but the makers' power table
// ends at 125 ℃: its limit there is not known. A rule that fails still decides the row.
void TestApplicationCheck::powerAboveTheTable()
{
    CheckData data = sampleData();
    data.ratings.insert(ratingKey("CAK45", "B"), SeriesCaseRating{175.0, 0.01, 85.0, 0.9, 0.4});

    const CheckResult unknown = checkProduct(conditions(1, 10, 100, 130), part(10, 20, 1.0), data);
    QCOMPARE(unknown.verdict, CheckVerdict::NotCheckable);
    QCOMPARE(unknown.notCheckableReason, "缺少125℃以上的外壳功耗数据");

    // At 130 ℃ the category voltage of a part rated to 175 ℃ is 1 − 0.5 · 45/90 = 0.75 of
    // rated; level II allows 0.45 of 20 V, 9 V: 10 V fails it.
    const CheckResult over = checkProduct(conditions(10, 0, 100, 130), part(10, 20, 1.0), data);
    QCOMPARE(over.verdict, CheckVerdict::Fail);
    QCOMPARE(over.failedRule, CheckRule::Voltage);
    QVERIFY(std::abs(over.voltageLimit - 9.0) < 1e-9);
}

// A chip part (CWR) carries πSR as a leaded one does: a CAK45 10 µF 16 V 工业级 at 5 V, 25 ℃,
// 0.1 Ω/V, GB: 0.00005 · πC 1.69824 · πV 1.0000153 · πSR 3.3 · πQ 1.5 → 0.420 FIT.
void TestApplicationCheck::chipAtALowSeriesResistance()
{
    CheckConditions c = conditions(5, 0, 100, 25);
    c.seriesOhmsPerVolt = 0.1;
    const CheckResult r = checkProduct(c, part(10, 16, 1.0, "CAK45", "工业级"), sampleData());
    QCOMPARE(r.style, "CWR");
    QVERIFY2(std::abs(r.fit - 0.42032) < 1e-4, qPrintable(QString::number(r.fit, 'g', 9)));
}

// πV's stress is the voltage on the part against its category voltage: 5 V on a 10 V part at
// 105 ℃ is 5 / 8.333 = 0.6 of it (πV 2), not 0.5 of the rated voltage.
void TestApplicationCheck::stressAgainstTheCategoryVoltage()
{
    const CheckResult r = checkProduct(conditions(5, 0, 100, 105), part(10, 10, 1.0), sampleData());
    QCOMPARE(r.verdict, CheckVerdict::Pass);
    const double atCategory = failureRateFit(*failureStyle(u"CWR"), 105, 10, 0.6, 1.0, 0.1, 1.0);
    const double atRated = failureRateFit(*failureStyle(u"CWR"), 105, 10, 0.5, 1.0, 0.1, 1.0);
    QVERIFY(atCategory > 1.5 * atRated);
    QVERIFY2(std::abs(r.fit - atCategory) < atCategory * 1e-9,
             qPrintable(QString::number(r.fit, 'g', 9)));
}

// A result checked once and then under other conditions reads as the second check alone.
void TestApplicationCheck::checkedAgainStartsClean()
{
    CheckResult r;
    r.product = part(10, 20, 1.0);
    checkInPlace(conditions(15, 0, 100, 25), r, sampleData());
    QCOMPARE(r.failedRule, CheckRule::Voltage);
    checkInPlace(conditions(5, 0, 100, 25), r, sampleData());
    QCOMPARE(r.verdict, CheckVerdict::Pass);
    QCOMPARE(r.failedRule, CheckRule::None);
    QCOMPARE(verdictText(r), "合格");
    // And a row made not checkable after a pass has no figures of the pass left.
    r.product.esr.reset();
    checkInPlace(conditions(5, 0, 100, 25), r, sampleData());
    QCOMPARE(r.verdict, CheckVerdict::NotCheckable);
    QCOMPARE(r.fit, 0.0);
    QVERIFY(r.style.isEmpty());
}

void TestApplicationCheck::fitFigures_data()
{
    QTest::addColumn<double>("fit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");

    QTest::addRow("a chip part in a good circuit") << 0.42032 << "0.420"
                                                   << "0.000";
    QTest::addRow("rounds up to the next digit") << 0.21951 << "0.220"
                                                 << "0.000";
    QTest::addRow("below a thousandth") << 0.000123456 << "1.23e-4"
                                        << "0.00E+0";
    QTest::addRow("a thousandth itself") << 0.001 << "0.00100"
                                         << "0.00000";
    QTest::addRow("tens") << 12.345 << "12.3"
                          << "0.0";
    QTest::addRow("rounds up to a thousand") << 999.7 << "1000"
                                             << "0";
    QTest::addRow("thousands") << 25125.1 << "25100"
                               << "0";
    QTest::addRow("a million and up") << 1.5e7 << "1.50e7"
                                      << "0.00E+0";
    QTest::addRow("nothing") << 0.0 << "0"
                             << "0";
}

void TestApplicationCheck::mtbfTexts_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("text");
    QTest::addRow("a board of good parts") << 5.66e9 << "5.66×10⁹ 小时（约 64.6 万年）";
    QTest::addRow("the board of the old window") << 6.41982e9 << "6.42×10⁹ 小时（约 73.3 万年）";
    QTest::addRow("rounds up to the next power") << 9.996e5 << "1.00×10⁶ 小时（约 114 年）";
    QTest::addRow("two-digit power") << 3.2e13 << "3.20×10¹³ 小时（约 36.5 亿年）";
    QTest::addRow("a year") << 8760.0 << "8760 小时（约 1.00 年）";
    QTest::addRow("no failure rate") << std::numeric_limits<double>::infinity() << "—";
}

// Three digits and a power of ten, never a bare exponent form; years beside them.
void TestApplicationCheck::mtbfTexts()
{
    QFETCH(double, hours);
    QFETCH(QString, text);
    QCOMPARE(mtbfText(hours), text);
}

// Three significant digits however small or large, never "0.000" for a real rate.
void TestApplicationCheck::fitFigures()
{
    QFETCH(double, fit);
    QFETCH(QString, text);
    QFETCH(QString, format);
    QCOMPARE(fitFigure(fit), text);
    QCOMPARE(fitNumberFormat(fit), format);
}

// The command's table ends with what the window says of a row that did not pass.
void TestApplicationCheck::recordEndsWithTheReason()
{
    const CheckData data = sampleData();
    QCOMPARE(checkRecordHeader().last(), "reason");
    const struct
    {
        CheckProduct product;
        QString reason;
    } rows[] = {
        {part(10, 20, 1.0), ""},
        {part(10, 16, 1.0), "不合格：电压降额"},
        {part(10, 20, std::nullopt), "无法校核：缺少ESR"},
    };
    for (const auto& row : rows) {
        const QStringList record =
            checkRecord(checkProduct(conditions(12, 0, 100, 25), row.product, data));
        QCOMPARE(record.size(), checkRecordHeader().size());
        QCOMPARE(record.last(), row.reason);
    }
}

void TestApplicationCheck::failureRate_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<double>("ambient");
    QTest::addColumn<double>("capacity");
    QTest::addColumn<double>("stress");
    QTest::addColumn<double>("ohmsPerVolt");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<double>("fit");

    // Style CSR: λp = 0.0004 · πT · πC · πV · πSR · πQ · πE per 10⁶ h; FIT = 1000 × that.
    // 25 ℃: πT = 1; 1 µF: πC = 1; S = 0.6: πV = 1 + 1 = 2; CR = 0.1: πSR = 3.3;
    // 军品级 (R): 0.1; GB: 1.  0.0004 · 2 · 3.3 · 0.1 = 0.000264 → 0.264 FIT.
    QTest::addRow("reference conditions, 0.1 ohm per volt")
        << "CSR" << 25.0 << 1.0 << 0.6 << 0.1 << "军品级"
        << "GB" << 0.264;
    // The same with CR just above 0.1: πSR = 2.7 → 0.0004 · 2 · 2.7 · 0.1 → 0.216 FIT.
    QTest::addRow("just above 0.1 ohm per volt")
        << "CSR" << 25.0 << 1.0 << 0.6 << 0.1001 << "军品级"
        << "GB" << 0.216;
    // 85 ℃: πT = exp(-0.15/8.617e-5 · (1/358 - 1/298)) = exp(0.97898) = 2.66182;
    // 10 µF: 10^0.23 = 1.69824; S = 0.5: (0.5/0.6)^17 + 1 = 1.04507; CR = 0.8: πSR = 1.0;
    // 七专级 (M): 1.0; GF: 10.
    // 0.0004 · 2.66182 · 1.69824 · 1.04507 · 10 = 0.0188967 → 18.8967 FIT.
    QTest::addRow("85 C, 10 uF, half the rated voltage")
        << "CSR" << 85.0 << 10.0 << 0.5 << 0.8 << "七专级"
        << "GF" << 18.8967;
    // CR just above 0.8: πSR = 0.66 → 18.8967 × 0.66 = 12.4718 FIT.
    QTest::addRow("just above 0.8 ohm per volt") << "CSR" << 85.0 << 10.0 << 0.5 << 0.81 << "七专级"
                                                 << "GF" << 12.4718;
    // 125 ℃: πT = exp(-1740.72 · (1/398 - 1/298)) = 4.33922; 47 µF: 47^0.23 = 2.42428;
    // S = 0.7: (0.7/0.6)^17 + 1 = 14.7434; CR = 0.2: πSR = 2.7; 民品级 (lower): 10; NU: 15.
    // 0.0004 · 4.33922 · 2.42428 · 14.7434 · 2.7 · 10 · 15 = 25.1251 → 25125.1 FIT.
    QTest::addRow("125 C, 47 uF, 0.7 of the rated voltage, civil grade")
        << "CSR" << 125.0 << 47.0 << 0.7 << 0.2 << "民品级"
        << "NU" << 25125.1;
    // 工业级 (L): 1.5 at the reference conditions: 0.0004 · 2 · 3.3 · 1.5 → 3.96 FIT.
    QTest::addRow("industrial grade") << "CSR" << 25.0 << 1.0 << 0.6 << 0.0 << "工业级"
                                      << "GB" << 3.96;
    // Style CWR (chip): λb 0.00005, with πSR as CSR. At the reference conditions with
    // CR = 0.1: 0.00005 · 2 · 3.3 · 0.1 = 0.000033 → 0.033 FIT (CSR there: 0.264, 8 times).
    QTest::addRow("chip at the reference conditions")
        << "CWR" << 25.0 << 1.0 << 0.6 << 0.1 << "军品级"
        << "GB" << 0.033;
    // 85 ℃, 10 µF, S = 0.5, 七专级, GF as above, CR = 0.8 (πSR 1 for CSR too):
    // 0.00005 · 2.66182 · 1.69824 · 1.04507 · 10 = 0.00236209 → 2.36209 FIT, an eighth of CSR.
    QTest::addRow("chip at 85 C") << "CWR" << 85.0 << 10.0 << 0.5 << 0.8 << "七专级"
                                  << "GF" << 2.36209;
    // Style CLR (non-solid): λb 0.0004 and no πSR: with CR = 0.1, where CSR takes 3.3,
    // 0.0004 · 2.66182 · 1.69824 · 1.04507 · 10 = 0.0188967 → 18.8967 FIT.
    QTest::addRow("non-solid at a low circuit resistance")
        << "CLR" << 85.0 << 10.0 << 0.5 << 0.1 << "七专级"
        << "GF" << 18.8967;
}

void TestApplicationCheck::failureRate()
{
    QFETCH(QString, style);
    QFETCH(double, ambient);
    QFETCH(double, capacity);
    QFETCH(double, stress);
    QFETCH(double, ohmsPerVolt);
    QFETCH(QString, grade);
    QFETCH(QString, environment);
    QFETCH(double, fit);

    const int env = failureEnvironmentIndex(environment);
    QVERIFY(env >= 0);
    const FailureStyle* rated = failureStyle(style);
    QVERIFY(rated);
    const double got = failureRateFit(*rated, ambient, capacity, stress, ohmsPerVolt,
                                      piQForGrade(grade), kFailureEnvironments[env].piE);
    QVERIFY2(std::abs(got - fit) <= fit * 1e-5, qPrintable(QString::number(got, 'g', 9)));
}

void TestApplicationCheck::environmentNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("piE");

    // The missile rows: M = missile, F = flight, L = launch; the launch is the harsher.
    QTest::addRow("missile flight") << "MF 导弹飞行"
                                    << "MF" << 20.0;
    QTest::addRow("missile launch") << "ML 导弹发射"
                                    << "ML" << 50.0;
    QTest::addRow("cannon launch") << "CL 火炮发射"
                                   << "CL" << 570.0;
    QTest::addRow("ground benign") << "GB 地面良好"
                                   << "GB" << 1.0;
}

// The class decides the style, and the style λb and πSR: one part, rated as each class.
// At 1 Ω/V πSR is 0.66 for CSR and CWR; CWR has an eighth of the λb; CLR has CSR's λb
// without πSR.
void TestApplicationCheck::styleFollowsTheClass()
{
    const CheckData data = sampleData();
    const CheckConditions c = conditions(6, 0, 100, 25);
    QHash<QString, CheckResult> byClass;
    for (const char* productClass : {"片式", "固体引线", "液体钽"}) {
        CheckProduct p = part(10, 20, 1.0);
        p.productClass = QString::fromUtf8(productClass);
        byClass.insert(p.productClass, checkProduct(c, p, data));
    }
    const CheckResult& chip = byClass.value("片式");
    const CheckResult& leaded = byClass.value("固体引线");
    const CheckResult& wet = byClass.value("液体钽");
    QCOMPARE(chip.style, "CWR");
    QCOMPARE(leaded.style, "CSR");
    QCOMPARE(wet.style, "CLR");
    QVERIFY(chip.fit > 0);
    QVERIFY(std::abs(leaded.fit / chip.fit - 8) < 1e-9);
    QVERIFY(std::abs(wet.fit / chip.fit - 8 / 0.66) < 1e-9);
}

// The name the window lists goes with the code and πE of the handbook's row.
void TestApplicationCheck::environmentNames()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(double, piE);

    int named = -1;
    for (int i = 0; i < kFailureEnvironmentCount; ++i) {
        if (QString::fromUtf16(kFailureEnvironments[i].name) == name) {
            QCOMPARE(named, -1); // one row per name
            named = i;
        }
    }
    QVERIFY2(named >= 0, qPrintable(name));
    QCOMPARE(named, failureEnvironmentIndex(code));
    QCOMPARE(kFailureEnvironments[named].piE, piE);
}

void TestApplicationCheck::seriesResistanceTable_data()
{
    QTest::addColumn<double>("ohmsPerVolt");
    QTest::addColumn<double>("piSR");

    // Each row of the table holds above its lower end up to and with its upper end.
    QTest::addRow("none") << 0.0 << 3.3;
    QTest::addRow("0.1, top of the lowest row") << 0.1 << 3.3;
    QTest::addRow("0.2") << 0.2 << 2.7;
    QTest::addRow("0.21") << 0.21 << 2.0;
    QTest::addRow("0.4") << 0.4 << 2.0;
    QTest::addRow("0.6") << 0.6 << 1.3;
    QTest::addRow("0.7") << 0.7 << 1.0;
    QTest::addRow("3, the makers' test circuit") << 3.0 << 0.66;
}

void TestApplicationCheck::seriesResistanceTable()
{
    QFETCH(double, ohmsPerVolt);
    QFETCH(double, piSR);
    QCOMPARE(piSeriesResistance(ohmsPerVolt), piSR);
}

void TestApplicationCheck::readConditions_data()
{
    QTest::addColumn<ConditionTexts>("texts");
    QTest::addColumn<QString>("message");

    const ConditionTexts good{"12", "200", "100", "85", "0.1", "II", "GB"};
    QTest::addRow("all good") << good << QString();
    ConditionTexts t = good;
    t.workingVolts = "";
    QTest::addRow("empty voltage") << t << "请输入工作电压。";
    t = good;
    t.rippleMilliamps = "20O";
    QTest::addRow("letters in the current") << t << "纹波电流必须是数字。";
    t = good;
    t.ambientCelsius = "-56";
    QTest::addRow("below -55 C") << t << "最高环境温度必须在-55～200℃之间。";
    t.ambientCelsius = "200.5";
    QTest::addRow("above 200 C") << t << "最高环境温度必须在-55～200℃之间。";
    t.ambientCelsius = "-55";
    QTest::addRow("-55 C itself") << t << QString();
    t = good;
    t.rippleMilliamps = "-1";
    QTest::addRow("negative current") << t << "纹波电流不能为负数。";
    t = good;
    t.rippleKilohertz = "0";
    QTest::addRow("no frequency") << t << "纹波频率必须大于0。";
    t = good;
    t.workingVolts = "1000";
    QTest::addRow("1000 V itself") << t << QString();
    t.workingVolts = "1e308";
    QTest::addRow("voltage beyond 1000 V") << t << "工作电压不能超过1000V。";
    t = good;
    t.rippleMilliamps = "100001";
    QTest::addRow("current beyond 100 A") << t << "纹波电流不能超过100000mA。";
    t = good;
    t.rippleKilohertz = "1e-320";
    QTest::addRow("frequency below 1 Hz") << t << "纹波频率必须在0.001～100000kHz之间。";
    t.rippleKilohertz = "0.001";
    QTest::addRow("1 Hz itself") << t << QString();
    t.rippleKilohertz = "100001";
    QTest::addRow("frequency beyond 100 MHz") << t << "纹波频率必须在0.001～100000kHz之间。";
    t = good;
    t.seriesOhmsPerVolt = "1e9";
    QTest::addRow("resistance beyond 1000 ohm per volt") << t << "串联电阻不能超过1000Ω/V。";
    t = good;
    t.level = "IV";
    QTest::addRow("unknown level") << t << "降额等级必须是I、II或III。";
    t = good;
    t.environment = "XX";
    QTest::addRow("unknown environment") << t << "使用环境不在所列之中。";
}

void TestApplicationCheck::readConditions()
{
    QFETCH(ConditionTexts, texts);
    QFETCH(QString, message);

    QString got;
    const std::optional<CheckConditions> c = ::readConditions(texts, &got);
    QCOMPARE(got, message);
    QCOMPARE(c.has_value(), message.isEmpty());
    if (c && texts.workingVolts == "12") {
        QCOMPARE(c->workingVolts, 12.0);
        QCOMPARE(c->level, 1);
        QCOMPARE(c->ambientCelsius, texts.ambientCelsius.toDouble());
    }
}

// Passing rows by margin, then failing ones, then the rows that could not be checked.
void TestApplicationCheck::sortsPassingFirstByMargin()
{
    const CheckData data = sampleData();
    const CheckConditions c = conditions(6, 0, 100, 25);
    std::vector<CheckResult> results;
    // 6 V at level II (0.6): on 50 V the ratio 0.12 leaves 0.8 of the limit, on 20 V 0.5,
    // on 10 V none (passes at the limit), on 6.3 V it fails.
    const double ratings[] = {20, 6.3, 50, 10};
    qint64 id = 1;
    for (double rated : ratings) {
        CheckProduct p = part(10, rated, 1.0);
        p.productId = id++;
        results.push_back(checkProduct(c, p, data));
    }
    CheckProduct missing = part(10, std::nullopt, 1.0);
    missing.productId = 0;
    results.insert(results.begin(), checkProduct(c, missing, data));

    sortResults(results);
    QList<qint64> order;
    for (const CheckResult& r : results)
        order << r.product.productId;
    QCOMPARE(order, (QList<qint64>{3, 1, 4, 2, 0}));
}

// The tantalum derating text shows the levels and margin the check applies.
void TestApplicationCheck::deratingTextShowsTheLevels()
{
    QString tantalum;
    for (const DeratingText& t : deratingTexts()) {
        const QString text = QString::fromUtf16(t.text);
        if (text.trimmed().startsWith(u"钽电容器"))
            tantalum = text;
    }
    QVERIFY(!tantalum.isEmpty());
    const QString levels = QStringLiteral("I级降额：%1  II级降额：%2  III级降额：%3")
                               .arg(kVoltageDerating[0].voltageFactor)
                               .arg(kVoltageDerating[1].voltageFactor)
                               .arg(kVoltageDerating[2].voltageFactor);
    QVERIFY2(tantalum.contains(levels), qPrintable(levels));
    const QString margin =
        QStringLiteral("(最高额定环境温度) - %1度").arg(kDeratingTemperatureMargin);
    QVERIFY2(tantalum.contains(margin), qPrintable(margin));
}

// Between two listed frequencies the factor follows a straight line on log axes:
// halfway from 10 kHz (1.2) to 100 kHz (1.0) on log f, 31.623 kHz, it is √(1.2·1.0) = 1.09545.
void TestApplicationCheck::esrBetweenListedFrequencies()
{
    const CheckData data = sampleData();
    const std::optional<double> esr = esrAtFrequency(2.0, std::sqrt(10.0 * 100.0), data.esrFactors);
    QVERIFY(esr.has_value());
    QVERIFY(std::abs(*esr - 2.0 * 1.0954451) < 1e-6);
    // Below the first listed frequency the first factor holds: 50 Hz gives 4 × 2 Ω.
    QCOMPARE(*esrAtFrequency(2.0, 0.05, data.esrFactors), 8.0);
    QVERIFY(!esrAtFrequency(2.0, 100, {}).has_value());
}

QTEST_GUILESS_MAIN(TestApplicationCheck)
#include "tst_applicationcheck.moc"
