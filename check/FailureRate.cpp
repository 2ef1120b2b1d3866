#include "FailureRate.h"

#include <cmath>

namespace {

// MIL-HDBK-217F Notice 2, section 10.1: the activation energy of πT for tantalum.
constexpr double kActivationEnergy = 0.15; // eV
constexpr double kBoltzmann = 8.617e-5;    // eV/K, as the handbook writes it
constexpr double kReferenceKelvin = 298.0;

// πSR, by circuit resistance in Ω per volt applied: a row holds for CR above
// `above` (the last row from 0 itself).
struct SeriesResistanceRow
{
    double above;
    double piSR;
};
// Used by piSeriesResistance; from the largest resistance down.
constexpr SeriesResistanceRow kSeriesResistance[] = {
    {0.8, 0.66}, {0.6, 1.0}, {0.4, 1.3}, {0.2, 2.0}, {0.1, 2.7},
};
constexpr double kLowestSeriesResistancePi = 3.3; // 0 ≤ CR ≤ 0.1

} // namespace

// λb of the chip and the solid leaded styles as section 10.1 gives them, and πSR for both solid
// styles, chip and leaded, as its style table sends them to the πSR table. The non-solid style
// takes the solid leaded λb and no πSR: see data/README.md on the sources.
const FailureStyle kFailureStyles[kFailureStyleCount] = {
    {"CWR", 0.00005, true},
    {"CSR", 0.00040, true},
    {"CLR", 0.00040, false},
};

const FailureStyle* failureStyle(QStringView code)
{
    for (const FailureStyle& style : kFailureStyles) {
        if (code == QLatin1StringView(style.code))
            return &style;
    }
    return nullptr;
}

QString failureStyleCode(const FailureStyle& style)
{
    // Literals: a row's copy shares them without allocating.
    static const QString codes[kFailureStyleCount] = {QStringLiteral("CWR"), QStringLiteral("CSR"),
                                                      QStringLiteral("CLR")};
    return codes[&style - kFailureStyles];
}

// The πE column for capacitors; the environment chosen with the check's conditions.
const FailureEnvironment kFailureEnvironments[kFailureEnvironmentCount] = {
    {"GB", u"GB 地面良好", 1.0},
    {"GF", u"GF 地面固定", 10.0},
    {"GM", u"GM 地面移动", 20.0},
    {"NS", u"NS 舰船舱内", 7.0},
    {"NU", u"NU 舰船舱外", 15.0},
    {"AIC", u"AIC 有人驾驶运输机舱", 12.0},
    {"AIF", u"AIF 有人驾驶战斗机舱", 15.0},
    {"AUC", u"AUC 无人驾驶运输机舱", 25.0},
    {"AUF", u"AUF 无人驾驶战斗机舱", 30.0},
    {"ARW", u"ARW 旋翼机", 40.0},
    {"SF", u"SF 空间飞行", 0.5},
    {"MF", u"MF 导弹飞行", 20.0},
    {"ML", u"ML 导弹发射", 50.0},
    {"CL", u"CL 火炮发射", 570.0},
};

// The grade of a catalogue row to the handbook's quality level (πQ column of
// section 10.1): 军品级 parts are screened to an established failure-rate
// level like CSR level R, 七专级 to the level of M, 工业级 to L; 民品级
// parts have no screening and take the handbook's "lower" figure.
const GradeQuality kGradeQualities[kGradeQualityCount] = {
    {u"军品级", "R", 0.1},
    {u"七专级", "M", 1.0},
    {u"工业级", "L", 1.5},
    {u"民品级", "Lower", 10.0},
};

int failureEnvironmentIndex(const QString& code)
{
    for (int i = 0; i < kFailureEnvironmentCount; ++i) {
        if (code.compare(QLatin1StringView(kFailureEnvironments[i].code), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

double piQForGrade(const QString& grade)
{
    for (const GradeQuality& row : kGradeQualities) {
        if (grade == QStringView(row.grade))
            return row.piQ;
    }
    return kGradeQualities[kGradeQualityCount - 1].piQ;
}

double piTemperature(double ambientCelsius)
{
    const double kelvin = ambientCelsius + 273.0;
    return std::exp(-kActivationEnergy / kBoltzmann * (1.0 / kelvin - 1.0 / kReferenceKelvin));
}

double piCapacitance(double capacityMicrofarads)
{
    return std::pow(capacityMicrofarads, 0.23);
}

double piVoltage(double stress)
{
    return std::pow(stress / 0.6, 17.0) + 1.0;
}

double piSeriesResistance(double ohmsPerVolt)
{
    for (const SeriesResistanceRow& row : kSeriesResistance) {
        if (ohmsPerVolt > row.above)
            return row.piSR;
    }
    return kLowestSeriesResistancePi;
}

double failureRateFit(const FailureStyle& style, double ambientCelsius, double capacityMicrofarads,
                      double stress, double ohmsPerVolt, double piQ, double piE)
{
    const double piSR = style.seriesResistanceCounts ? piSeriesResistance(ohmsPerVolt) : 1.0;
    const double perMillionHours = style.baseRate * piTemperature(ambientCelsius) *
                                   piCapacitance(capacityMicrofarads) * piVoltage(stress) * piSR *
                                   piQ * piE;
    return perMillionHours * 1000.0;
}
