#include "ApplicationCheck.h"

#include "CheckProgress.h"
#include "FailureRate.h"
#include "Numbers.h"
#include "SqliteStatement.h"
#include "TantalumRules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <sqlite3.h>
#include <utility>

namespace {

// The ambient range the program accepts: the widest rated range of the
// tantalum families it lists.
constexpr double kLowestAmbient = -55.0;
constexpr double kHighestAmbient = 200.0;
// The other boxes' upper ends: well beyond any tantalum circuit, and low enough that every
// figure the rules and the failure rate make of them stays a finite number.
constexpr double kHighestVolts = 1000.0;
constexpr double kHighestMilliamps = 100000.0;
constexpr double kLowestKilohertz = 0.001;
constexpr double kHighestKilohertz = 100000.0;
constexpr double kHighestOhmsPerVolt = 1000.0;

// Two ratios that agree to this many parts count as equal: 12 V on a 20 V
// part is 0.6 of it, whatever the last bit of the division says.
constexpr double kRatioTolerance = 1e-9;

bool readNumber(const QString& text, const QString& label, double* value, QString* message)
{
    if (text.trimmed().isEmpty()) {
        *message = QStringLiteral("请输入%1。").arg(label);
        return false;
    }
    if (!parseRealStrict(text, value)) {
        *message = QStringLiteral("%1必须是数字。").arg(label);
        return false;
    }
    return true;
}

bool notAbove(double value, double limit)
{
    return value <= limit * (1.0 + kRatioTolerance);
}

std::optional<double> optionalReal(const SqliteStatement& s, int column)
{
    const int type = s.columnType(column);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
        return std::nullopt;
    return s.columnReal(column);
}

bool tableExists(const SqliteConnection& db, const char* name)
{
    SqliteStatement s(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    return s.isValid() && s.bindText(1, QByteArrayView(name)) &&
           s.step() == SqliteStatement::Step::Row;
}

} // namespace

std::optional<CheckConditions> readConditions(const ConditionTexts& texts, QString* message)
{
    CheckConditions c;
    if (!readNumber(texts.workingVolts, QStringLiteral("工作电压"), &c.workingVolts, message) ||
        !readNumber(texts.rippleMilliamps, QStringLiteral("纹波电流"), &c.rippleMilliamps,
                    message) ||
        !readNumber(texts.rippleKilohertz, QStringLiteral("纹波频率"), &c.rippleKilohertz,
                    message) ||
        !readNumber(texts.ambientCelsius, QStringLiteral("最高环境温度"), &c.ambientCelsius,
                    message) ||
        !readNumber(texts.seriesOhmsPerVolt, QStringLiteral("串联电阻"), &c.seriesOhmsPerVolt,
                    message))
        return std::nullopt;
    if (c.workingVolts < 0) {
        *message = QStringLiteral("工作电压不能为负数。");
        return std::nullopt;
    }
    if (c.workingVolts > kHighestVolts) {
        *message = QStringLiteral("工作电压不能超过1000V。");
        return std::nullopt;
    }
    if (c.rippleMilliamps < 0) {
        *message = QStringLiteral("纹波电流不能为负数。");
        return std::nullopt;
    }
    if (c.rippleMilliamps > kHighestMilliamps) {
        *message = QStringLiteral("纹波电流不能超过100000mA。");
        return std::nullopt;
    }
    if (c.rippleKilohertz <= 0) {
        *message = QStringLiteral("纹波频率必须大于0。");
        return std::nullopt;
    }
    if (c.rippleKilohertz < kLowestKilohertz || c.rippleKilohertz > kHighestKilohertz) {
        *message = QStringLiteral("纹波频率必须在0.001～100000kHz之间。");
        return std::nullopt;
    }
    if (c.ambientCelsius < kLowestAmbient || c.ambientCelsius > kHighestAmbient) {
        *message = QStringLiteral("最高环境温度必须在-55～200℃之间。");
        return std::nullopt;
    }
    if (c.seriesOhmsPerVolt < 0) {
        *message = QStringLiteral("串联电阻不能为负数。");
        return std::nullopt;
    }
    if (c.seriesOhmsPerVolt > kHighestOhmsPerVolt) {
        *message = QStringLiteral("串联电阻不能超过1000Ω/V。");
        return std::nullopt;
    }
    c.level = -1;
    for (int i = 0; i < kVoltageDeratingCount; ++i) {
        if (texts.level.trimmed().compare(QStringView(kVoltageDerating[i].name),
                                          Qt::CaseInsensitive) == 0)
            c.level = i;
    }
    if (c.level < 0) {
        *message = QStringLiteral("降额等级必须是I、II或III。");
        return std::nullopt;
    }
    c.environment = failureEnvironmentIndex(texts.environment.trimmed());
    if (c.environment < 0) {
        *message = QStringLiteral("使用环境不在所列之中。");
        return std::nullopt;
    }
    return c;
}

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

bool loadCheckData(const SqliteConnection& db, CheckData* data, QString* error)
{
    *data = {};
    if (tableExists(db, "ratings")) {
        SqliteStatement s(db, "SELECT model, sizes, maxTemperature, leakagePerCV, power25, "
                              "factor85, factor125 FROM ratings");
        if (!s.isValid()) {
            *error = db.errorMessage();
            return false;
        }
        SqliteStatement::Step step;
        while ((step = s.step()) == SqliteStatement::Step::Row) {
            SeriesCaseRating r;
            r.maxTemperature = optionalReal(s, 2);
            r.leakagePerMicrofaradVolt = optionalReal(s, 3);
            r.powerMilliwatts25 = optionalReal(s, 4);
            r.factor85 = optionalReal(s, 5);
            r.factor125 = optionalReal(s, 6);
            data->ratings.insert(ratingKey(s.columnText(0), s.columnText(1)), r);
        }
        if (step == SqliteStatement::Step::Error) {
            *error = db.errorMessage();
            return false;
        }
    }
    if (tableExists(db, "classStyles")) {
        SqliteStatement s(db, "SELECT class, style FROM classStyles");
        if (!s.isValid()) {
            *error = db.errorMessage();
            return false;
        }
        SqliteStatement::Step step;
        while ((step = s.step()) == SqliteStatement::Step::Row)
            data->classStyles.insert(s.columnText(0), s.columnText(1));
        if (step == SqliteStatement::Step::Error) {
            *error = db.errorMessage();
            return false;
        }
    }
    if (tableExists(db, "esrFrequency")) {
        SqliteStatement s(db, "SELECT kilohertz, factor FROM esrFrequency ORDER BY kilohertz");
        if (!s.isValid()) {
            *error = db.errorMessage();
            return false;
        }
        SqliteStatement::Step step;
        while ((step = s.step()) == SqliteStatement::Step::Row) {
            const double khz = s.columnReal(0);
            const double factor = s.columnReal(1);
            if (khz > 0 && factor > 0)
                data->esrFactors.push_back({khz, factor});
        }
        if (step == SqliteStatement::Step::Error) {
            *error = db.errorMessage();
            return false;
        }
    }
    return true;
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

namespace {

// Steps through the products' rows, handing each to sink.
template <typename Sink>
bool readProductRows(const SqliteConnection& db, const QString& productClass,
                     std::optional<double> capacity, Sink&& sink, QString* error,
                     CheckProgress* progress = nullptr)
{
    // Every value bound: a class or capacity of any text stays a value.
    SqliteStatement s(db, "SELECT productId, class, model, capacity, voltage, sizes, esr, rank "
                          "FROM products WHERE (?1 = '' OR class = ?1) "
                          "AND (?2 IS NULL OR capacity = ?2) ORDER BY productId");
    if (!s.isValid() || !s.bindText(1, productClass)) {
        *error = db.errorMessage();
        return false;
    }
    if (capacity && !s.bindReal(2, *capacity)) {
        *error = db.errorMessage();
        return false;
    }
    SqliteStatement::Step step;
    while ((step = s.step()) == SqliteStatement::Step::Row) {
        if (progress) {
            if (progress->isCancelled()) {
                *error = QStringLiteral("cancelled");
                return false;
            }
            progress->step();
        }
        CheckProduct& p = sink();
        p.productId = s.columnInteger(0);
        p.productClass = s.columnText(1);
        p.model = s.columnText(2);
        p.capacity = s.columnReal(3);
        p.voltage = optionalReal(s, 4);
        p.caseCode = s.columnText(5);
        p.esr = optionalReal(s, 6);
        p.grade = s.columnText(7);
    }
    if (step == SqliteStatement::Step::Error) {
        *error = db.errorMessage();
        return false;
    }
    return true;
}

} // namespace

qint64 countCheckProducts(const SqliteConnection& db, const QString& productClass,
                          std::optional<double> capacity)
{
    SqliteStatement s(db, "SELECT count(*) FROM products WHERE (?1 = '' OR class = ?1) "
                          "AND (?2 IS NULL OR capacity = ?2)");
    if (!s.isValid() || !s.bindText(1, productClass) || (capacity && !s.bindReal(2, *capacity)))
        return 0;
    return s.step() == SqliteStatement::Step::Row ? s.columnInteger(0) : 0;
}

bool readCheckProducts(const SqliteConnection& db, const QString& productClass,
                       std::optional<double> capacity, std::vector<CheckProduct>* products,
                       QString* error)
{
    return readProductRows(
        db, productClass, capacity,
        [products]() -> CheckProduct& { return products->emplace_back(); }, error);
}

bool readCheckResults(const SqliteConnection& db, const QString& productClass,
                      std::optional<double> capacity, std::vector<CheckResult>* results,
                      QString* error, CheckProgress* progress)
{
    // A result is large: growing the list step by step would copy a million of them again
    // and again.
    results->reserve(results->size() + std::size_t(countCheckProducts(db, productClass, capacity)));
    return readProductRows(
        db, productClass, capacity,
        [results]() -> CheckProduct& { return results->emplace_back().product; }, error, progress);
}

std::vector<ConditionLine> conditionLines(const CheckConditions& c)
{
    return {
        {QStringLiteral("工作电压(V DC)"), c.workingVolts, {}},
        {QStringLiteral("纹波电流(mA rms)"), c.rippleMilliamps, {}},
        {QStringLiteral("纹波频率(kHz)"), c.rippleKilohertz, {}},
        {QStringLiteral("最高环境温度(℃)"), c.ambientCelsius, {}},
        {QStringLiteral("串联电阻(Ω/V)"), c.seriesOhmsPerVolt, {}},
        {QStringLiteral("降额等级"), std::nullopt,
         QString::fromUtf16(kVoltageDerating[c.level].name)},
        {QStringLiteral("使用环境"), std::nullopt,
         QString::fromUtf16(kFailureEnvironments[c.environment].name)},
    };
}

QStringList checkRecordHeader()
{
    return {QStringLiteral("model"),         QStringLiteral("capacity"),
            QStringLiteral("voltage"),       QStringLiteral("case"),
            QStringLiteral("grade"),         QStringLiteral("esr"),
            QStringLiteral("voltage_ratio"), QStringLiteral("voltage_limit"),
            QStringLiteral("power_mw"),      QStringLiteral("power_limit_mw"),
            QStringLiteral("fit"),           QStringLiteral("verdict"),
            QStringLiteral("failed_rule"),   QStringLiteral("reverse_volts"),
            QStringLiteral("reverse_limit"), QStringLiteral("temperature_limit"),
            QStringLiteral("style"),         QStringLiteral("reason")};
}

namespace {

// A figure rounded to three significant digits, and the decimals that show them in fixed
// form; read off the exponent form so that 999.7 becomes 1000 with none.
struct ThreeDigits
{
    double rounded;
    int decimals;
};
ThreeDigits threeDigits(double value)
{
    const QString exponentForm = QString::number(value, 'e', 2); // "9.99e+02"
    const int exponent = exponentForm.mid(exponentForm.indexOf(u'e') + 1).toInt();
    return {exponentForm.toDouble(), std::max(0, 2 - exponent)};
}

bool fitInFixedForm(double value)
{
    return value == 0 || (std::abs(value) >= kFitFixedFrom && std::abs(value) < kFitFixedBelow);
}

// "1.54e9", "1.23e-4": short enough for a narrow column, and read back by any spreadsheet.
QString shortExponentForm(double value)
{
    const QString exponentForm = QString::number(value, 'e', 2); // "1.54e+09"
    const int e = exponentForm.indexOf(u'e');
    return exponentForm.left(e + 1) + QString::number(exponentForm.mid(e + 1).toInt());
}

} // namespace

namespace {

// Three significant digits, without an exponent: 64.6, 1.23, 646.
QString threeFigures(double value)
{
    const int decimals = std::max(0, 2 - int(std::floor(std::log10(std::abs(value)))));
    return QString::number(value, 'f', decimals);
}

} // namespace

QString fitFigure(double value)
{
    if (!fitInFixedForm(value))
        return shortExponentForm(value);
    if (value == 0)
        return QStringLiteral("0");
    const ThreeDigits digits = threeDigits(value);
    return QString::number(digits.rounded, 'f', digits.decimals);
}

QString fitNumberFormat(double value)
{
    if (!fitInFixedForm(value))
        return QStringLiteral("0.00E+0");
    if (value == 0)
        return QStringLiteral("0");
    const int decimals = threeDigits(value).decimals;
    return decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, u'0');
}

QString checkFigure(double value)
{
    // Three decimals up to a billion; beyond, a failure rate of 10^40 FIT would be 40 digits.
    return std::abs(value) < 1e9 ? QString::number(value, 'f', 3) : QString::number(value, 'e', 3);
}

QStringList checkRecord(const CheckResult& r)
{
    const CheckProduct& p = r.product;
    const auto fixed = checkFigure;
    const bool checked = r.verdict != CheckVerdict::NotCheckable;
    return {p.model,
            formatReal(p.capacity),
            p.voltage ? formatReal(*p.voltage) : QString(),
            p.caseCode,
            p.grade,
            p.esr ? formatReal(*p.esr) : QString(),
            checked ? fixed(r.voltageRatio) : QString(),
            checked ? fixed(r.voltageLimit) : QString(),
            checked ? fixed(r.powerMilliwatts) : QString(),
            checked ? fixed(r.powerLimitMilliwatts) : QString(),
            checked ? fitFigure(r.fit) : QString(),
            r.verdict == CheckVerdict::Pass ? QStringLiteral("pass") : QStringLiteral("fail"),
            ruleKey(r.failedRule),
            checked ? fixed(r.reverseVolts) : QString(),
            checked ? fixed(r.reverseLimit) : QString(),
            checked ? fixed(r.temperatureLimit) : QString(),
            r.style,
            r.verdict == CheckVerdict::Pass ? QString() : verdictText(r)};
}

QString csvSafeText(const QString& text)
{
    // A spreadsheet opening the file would take these as the start of a formula.
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && kFormulaStarts.contains(text.front()))
        return u'\'' + text;
    return text;
}

QString checkCsvLine(const CheckResult& result)
{
    QStringList fields = checkRecord(result);
    // The catalogue's texts; the figures are the program's own and may be negative.
    for (const int column : kCheckRecordTextColumns)
        fields[column] = csvSafeText(fields[column]);
    return csvLine(fields);
}

QString csvLine(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields) {
        if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
            field.contains(u'\r')) {
            QString inner = field;
            inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            quoted << u'"' + inner + u'"';
        } else {
            quoted << field;
        }
    }
    return quoted.join(u',');
}

QString mtbfText(double hours)
{
    if (!std::isfinite(hours) || hours <= 0)
        return QStringLiteral("—");
    QString figure;
    if (hours < 1e4) {
        figure = threeFigures(hours);
    } else {
        int exponent = int(std::floor(std::log10(hours)));
        double mantissa = std::round(hours / std::pow(10.0, exponent) * 100) / 100;
        if (mantissa >= 10) { // 9.996 rounds up to the next power
            mantissa /= 10;
            ++exponent;
        }
        static const char16_t kSuperscripts[] = u"⁰¹²³⁴⁵⁶⁷⁸⁹";
        QString power;
        for (const QChar digit : QString::number(exponent))
            power += QChar(kSuperscripts[digit.digitValue()]);
        figure = QString::number(mantissa, 'f', 2) + QStringLiteral("×10") + power;
    }
    const double years = hours / (365 * 24);
    const QString span = years >= 1e8   ? threeFigures(years / 1e8) + QStringLiteral(" 亿年")
                         : years >= 1e4 ? threeFigures(years / 1e4) + QStringLiteral(" 万年")
                                        : threeFigures(years) + QStringLiteral(" 年");
    return QStringLiteral("%1 小时（约 %2）").arg(figure, span);
}
