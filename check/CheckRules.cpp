#include "CheckRules.h"

#include "FailureRate.h"
#include "TantalumRules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace {

// Two ratios that agree to this many parts count as equal: 12 V on a 20 V
// part is 0.6 of it, whatever the last bit of the division says.
constexpr double kRatioTolerance = 1e-9;

bool notAbove(double value, double limit)
{
    return value <= limit * (1.0 + kRatioTolerance);
}

} // namespace

RatingKey ratingKey(const QString& model, const QString& caseCode)
{
    return {model, caseCode};
}

std::optional<double> CheckData::esrFactor(double kilohertz) const
{
    if (kilohertz != m_factorKilohertz) {
        m_factor = esrAtFrequency(1.0, kilohertz, esrFactors);
        m_factorKilohertz = kilohertz;
    }
    return m_factor;
}

const SeriesCaseRating* CheckData::rating(const QString& model, const QString& caseCode) const
{
    const auto it = ratings.constFind(ratingKey(model, caseCode));
    return it == ratings.constEnd() ? nullptr : &it.value();
}

const FailureStyle* CheckData::style(const QString& productClass) const
{
    if (!m_styleKnown || productClass != m_styleClass) {
        const auto it = classStyles.constFind(productClass);
        m_style = it == classStyles.constEnd() ? nullptr : failureStyle(it.value());
        m_styleClass = productClass;
        m_styleKnown = true;
    }
    return m_style;
}

std::optional<double> esrAtFrequency(double esrAt100k, double kilohertz,
                                     const std::vector<EsrFrequencyFactor>& factors)
{
    if (factors.empty())
        return std::nullopt;
    if (kilohertz <= factors.front().kilohertz)
        return esrAt100k * factors.front().factor;
    if (kilohertz >= factors.back().kilohertz)
        return esrAt100k * factors.back().factor;
    for (std::size_t i = 1; i < factors.size(); ++i) {
        const EsrFrequencyFactor& hi = factors[i];
        if (kilohertz > hi.kilohertz)
            continue;
        const EsrFrequencyFactor& lo = factors[i - 1];
        const double t = std::log(kilohertz / lo.kilohertz) / std::log(hi.kilohertz / lo.kilohertz);
        return esrAt100k * lo.factor * std::pow(hi.factor / lo.factor, t);
    }
    return esrAt100k * factors.back().factor;
}

namespace {

// The names of the figures a rating lacks that a check at this ambient needs, "、"-separated.
QString missingRatingFigures(const SeriesCaseRating& rating, double ambientCelsius)
{
    QStringList missing;
    if (!rating.maxTemperature)
        missing << QStringLiteral("最高额定温度");
    if (!rating.leakagePerMicrofaradVolt)
        missing << QStringLiteral("漏电流系数");
    if (!rating.powerMilliwatts25)
        missing << QStringLiteral("25℃外壳功耗");
    if (!rating.factor85 && ambientCelsius > 25)
        missing << QStringLiteral("85℃功耗系数");
    if (!rating.factor125 && ambientCelsius > 85)
        missing << QStringLiteral("125℃功耗系数");
    return missing.join(QStringLiteral("、"));
}

// A catalogue figure the check reads, and the range a real tantalum part's figure lies in.
struct PlausibleRange
{
    const char16_t* name;
    double lowest;
    double highest;
};
// Used by implausibleFigure; the ranges and why are in data/README.md.
constexpr PlausibleRange kCapacityRange{u"容量", 0.01, 100000.0};            // µF
constexpr PlausibleRange kVoltageRange{u"额定电压", 1.0, 1000.0};            // V
constexpr PlausibleRange kEsrRange{u"ESR", 0.001, 1000.0};                   // Ω
constexpr PlausibleRange kMaxTemperatureRange{u"最高额定温度", 85.0, 230.0}; // ℃
constexpr PlausibleRange kLeakageRange{u"漏电流系数", 0.0, 1.0};             // µA/(µF·V)
constexpr PlausibleRange kPowerRange{u"25℃外壳功耗", 1.0, 100000.0};         // mW
constexpr PlausibleRange kFactor85Range{u"85℃功耗系数", 0.0, 1.0};
constexpr PlausibleRange kFactor125Range{u"125℃功耗系数", 0.0, 1.0};

bool outside(double value, const PlausibleRange& range)
{
    // NaN falls outside as well.
    return !(value >= range.lowest && value <= range.highest);
}

using RangedFigure = std::pair<std::optional<double>, const PlausibleRange*>;

// The name of the first figure outside its range; empty when all are plausible (or missing,
// which the caller says apart).
QString firstImplausible(std::initializer_list<RangedFigure> figures)
{
    for (const auto& [value, range] : figures) {
        if (value && outside(*value, *range))
            return QString::fromUtf16(range->name);
    }
    return {};
}

QString implausibleProductFigure(const CheckProduct& p)
{
    return firstImplausible(
        {{p.capacity, &kCapacityRange}, {p.voltage, &kVoltageRange}, {p.esr, &kEsrRange}});
}

QString implausibleRatingFigure(const SeriesCaseRating& rating)
{
    return firstImplausible({{rating.maxTemperature, &kMaxTemperatureRange},
                             {rating.leakagePerMicrofaradVolt, &kLeakageRange},
                             {rating.powerMilliwatts25, &kPowerRange},
                             {rating.factor85, &kFactor85Range},
                             {rating.factor125, &kFactor125Range}});
}

} // namespace

CheckResult checkProduct(const CheckConditions& c, CheckProduct product, const CheckData& data)
{
    CheckResult r;
    r.product = std::move(product);
    checkInPlace(c, r, data);
    return r;
}

void checkInPlace(const CheckConditions& c, CheckResult& r, const CheckData& data)
{
    // Everything but the product is this check's own: a result checked before starts clean.
    {
        CheckProduct product = std::move(r.product);
        r = CheckResult{};
        r.product = std::move(product);
    }
    const CheckProduct& p = r.product;
    auto notCheckable = [&r](const QString& reason) {
        r.verdict = CheckVerdict::NotCheckable;
        r.notCheckableReason = reason;
        r.margin = 0;
    };
    if (!p.voltage || *p.voltage == 0)
        return notCheckable(QStringLiteral("缺少额定电压"));
    if (!p.esr || *p.esr == 0)
        return notCheckable(QStringLiteral("缺少ESR"));
    if (p.capacity == 0)
        return notCheckable(QStringLiteral("缺少容量"));
    // A figure no tantalum part has (a negative ESR, 1e-300 V) is a fault of the catalogue:
    // checked as real it could pass the row.
    if (const QString figure = implausibleProductFigure(p); !figure.isEmpty())
        return notCheckable(QStringLiteral("目录数据不合理：%1").arg(figure));
    const SeriesCaseRating* rating = data.rating(p.model, p.caseCode);
    if (!rating)
        return notCheckable(QStringLiteral("缺少额定温度与外壳功耗数据"));
    // The power factors are needed only above the temperatures they are given for.
    const QString missing = missingRatingFigures(*rating, c.ambientCelsius);
    if (!missing.isEmpty())
        return notCheckable(QStringLiteral("缺少%1数据").arg(missing));
    if (const QString figure = implausibleRatingFigure(*rating); !figure.isEmpty())
        return notCheckable(QStringLiteral("目录数据不合理：%1").arg(figure));
    const std::optional<double> esrFactor = data.esrFactor(c.rippleKilohertz);
    if (!esrFactor)
        return notCheckable(QStringLiteral("缺少ESR频率系数"));
    const FailureStyle* style = data.style(p.productClass);
    if (!style)
        return notCheckable(QStringLiteral("缺少失效率类型数据"));
    r.style = failureStyleCode(*style);
    const std::optional<double> esr = *p.esr * *esrFactor;

    const double rated = *p.voltage;
    const double kilohertz = c.rippleKilohertz;

    // The ripple's peak is √2 × I × |Z|, with Z the ESR at the ripple's frequency and the
    // reactance 1 / (2π f C).
    const double reactance = 1000.0 / (2.0 * std::numbers::pi * kilohertz * p.capacity);
    const double impedance = std::hypot(*esr, reactance);
    const double ripplePeakVolts = std::numbers::sqrt2 * c.rippleMilliamps / 1000.0 * impedance;

    // Voltage: the highest voltage the part sees, DC plus the ripple's peak, against the
    // level's share of the category voltage (the rated voltage up to 85 ℃, less above).
    const double categoryShare = categoryVoltageShareAt(c.ambientCelsius, *rating->maxTemperature);
    r.voltageRatio = (c.workingVolts + ripplePeakVolts) / rated;
    r.voltageLimitRatio = kVoltageDerating[c.level].voltageFactor * categoryShare;
    r.voltageLimit = r.voltageLimitRatio * rated;
    const bool voltageOk = notAbove(r.voltageRatio, r.voltageLimitRatio);

    // Temperature: the ambient at most the highest rated temperature less the margin.
    r.temperatureLimit = *rating->maxTemperature - kDeratingTemperatureMargin;
    const bool temperatureOk = c.ambientCelsius <= r.temperatureLimit;

    // Reverse voltage: DC less the ripple's peak below nothing.
    const double lowestVolts = c.workingVolts - ripplePeakVolts;
    r.goesReverse = lowestVolts < 0;
    r.reverseVolts = r.goesReverse ? -lowestVolts : 0.0;
    r.reverseLimit = reverseVoltageLimitAt(c.ambientCelsius, rated);
    const bool reverseOk = !r.goesReverse || notAbove(r.reverseVolts, r.reverseLimit);

    // Power: leakage at the working voltage plus the ripple in the ESR, against the
    // case's limit at the ambient temperature.
    const double leakageMilliamps =
        leakageMicroamps(p.capacity, rated, *rating->leakagePerMicrofaradVolt) / 1000.0;
    r.powerMilliwatts =
        activePowerMilliwatts(c.workingVolts, leakageMilliamps, c.rippleMilliamps, *esr);
    // The factors a temperature needs are there (missingRatingFigures); above the table's last
    // row the limit is not known, which decides the row only when no other rule fails it.
    const std::optional<double> powerFactor = powerFactorAt(
        c.ambientCelsius, rating->factor85.value_or(1), rating->factor125.value_or(0));
    r.powerLimitMilliwatts = *rating->powerMilliwatts25 * powerFactor.value_or(0);
    const bool powerOk = !powerFactor || notAbove(r.powerMilliwatts, r.powerLimitMilliwatts);

    // πV's stress is the voltage on the part against what it may carry at this ambient.
    r.fit = failureRateFit(*style, c.ambientCelsius, p.capacity, r.voltageRatio / categoryShare,
                           c.seriesOhmsPerVolt, piQForGrade(p.grade),
                           kFailureEnvironments[c.environment].piE);

    // The margin leaves out the temperature rule, which is the same for every part of a
    // series; a limit of nothing with something applied is a whole limit over.
    auto headroom = [](double used, double limit) {
        return limit > 0 ? 1.0 - used / limit : (used > 0 ? -1.0 : 1.0);
    };
    r.margin = headroom(r.voltageRatio, r.voltageLimitRatio);
    if (powerFactor)
        r.margin = std::min(r.margin, headroom(r.powerMilliwatts, r.powerLimitMilliwatts));
    if (r.goesReverse)
        r.margin = std::min(r.margin, headroom(r.reverseVolts, r.reverseLimit));

    if (!voltageOk)
        r.failedRule = CheckRule::Voltage;
    else if (!temperatureOk)
        r.failedRule = CheckRule::Temperature;
    else if (!reverseOk)
        r.failedRule = CheckRule::Reverse;
    else if (!powerOk)
        r.failedRule = CheckRule::Power;
    r.verdict = r.failedRule == CheckRule::None ? CheckVerdict::Pass : CheckVerdict::Fail;
    if (r.verdict == CheckVerdict::Pass && !powerFactor)
        return notCheckable(
            QStringLiteral("缺少%1℃以上的外壳功耗数据").arg(kHighestPowerTableCelsius));

    // A catalogue's odd figures (a capacity of 1e-300 µF) can still overflow: such a row has no
    // verdict rather than one read from an infinity or a NaN.
    for (const double figure :
         {r.voltageRatio, r.voltageLimit, r.temperatureLimit, r.reverseVolts, r.reverseLimit,
          r.powerMilliwatts, r.powerLimitMilliwatts, r.fit, r.margin}) {
        if (!std::isfinite(figure)) {
            r.failedRule = CheckRule::None;
            return notCheckable(QStringLiteral("计算结果超出数值范围"));
        }
    }
}

void sortResults(std::vector<CheckResult>& results)
{
    // Sorting the keys and moving each result once: a result is too large to be moved
    // about by every step of a sort over a million of them.
    struct Key
    {
        int verdict;
        double margin;
        qint64 productId;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i)
        keys.push_back({static_cast<int>(results[i].verdict), results[i].margin,
                        results[i].product.productId, i});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.verdict != b.verdict)
            return a.verdict < b.verdict;
        if (a.margin != b.margin)
            return a.margin > b.margin;
        if (a.productId != b.productId)
            return a.productId < b.productId;
        return a.index < b.index;
    });
    // In place, cycle by cycle: a second vector of results would double the memory.
    std::vector<std::size_t> source(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        source[i] = keys[i].index; // the result that belongs at i
    for (std::size_t start = 0; start < source.size(); ++start) {
        if (source[start] == start)
            continue;
        CheckResult held = std::move(results[start]);
        std::size_t at = start;
        while (source[at] != start) {
            const std::size_t from = source[at];
            results[at] = std::move(results[from]);
            source[at] = at;
            at = from;
        }
        results[at] = std::move(held);
        source[at] = at;
    }
}

QString ruleKey(CheckRule rule)
{
    switch (rule) {
    case CheckRule::Voltage:
        return QStringLiteral("voltage");
    case CheckRule::Temperature:
        return QStringLiteral("temperature");
    case CheckRule::Reverse:
        return QStringLiteral("reverse");
    case CheckRule::Power:
        return QStringLiteral("power");
    case CheckRule::None:
        break;
    }
    return {};
}

QString ruleName(CheckRule rule)
{
    switch (rule) {
    case CheckRule::Voltage:
        return QStringLiteral("电压降额");
    case CheckRule::Temperature:
        return QStringLiteral("温度降额");
    case CheckRule::Reverse:
        return QStringLiteral("反向电压");
    case CheckRule::Power:
        return QStringLiteral("功耗");
    case CheckRule::None:
        break;
    }
    return {};
}

QString verdictText(const CheckResult& result)
{
    switch (result.verdict) {
    case CheckVerdict::Pass:
        return QStringLiteral("合格");
    case CheckVerdict::Fail:
        return QStringLiteral("不合格：%1").arg(ruleName(result.failedRule));
    case CheckVerdict::NotCheckable:
        break;
    }
    return QStringLiteral("无法校核：%1").arg(result.notCheckableReason);
}
