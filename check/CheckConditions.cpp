/*
 * Turns the seven typed condition texts into a CheckConditions, and turns that back into labelled
 * rows for an export. readConditions parses the five numbers in box order and stops at the first
 * blank or unparsable one. It then applies each range check in turn and finally matches the
 * derating level and the environment to indexes. Every failure returns nullopt with a message for
 * the user in *error. conditionLines reads the two indexes back into names, so they must lie
 * within kVoltageDerating and kFailureEnvironments, as readConditions leaves them.
 */
#include "CheckConditions.h"

#include "FailureRate.h"
#include "Numbers.h"
#include "TantalumRules.h"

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

// A text of only spaces gets the first message, which asks for the value, rather than the second,
// which says it must be a number; parseRealStrict decides what counts as a number.
bool readNumber(const QString& text, const QString& label, double* value, QString* error)
{
    if (text.trimmed().isEmpty()) {
        *error = QStringLiteral("请输入%1。").arg(label);
        return false;
    }
    if (!parseRealStrict(text, value)) {
        *error = QStringLiteral("%1必须是数字。").arg(label);
        return false;
    }
    return true;
}

} // namespace

std::optional<CheckConditions> readConditions(const ConditionTexts& texts, QString* error)
{
    CheckConditions c;
    // The || chain stops at the first box that fails, so *error names only that box and the later
    // boxes are not parsed.
    if (!readNumber(texts.workingVolts, QStringLiteral("工作电压"), &c.workingVolts, error) ||
        !readNumber(texts.rippleMilliamps, QStringLiteral("纹波电流"), &c.rippleMilliamps, error) ||
        !readNumber(texts.rippleKilohertz, QStringLiteral("纹波频率"), &c.rippleKilohertz, error) ||
        !readNumber(texts.ambientCelsius, QStringLiteral("最高环境温度"), &c.ambientCelsius,
                    error) ||
        !readNumber(texts.seriesOhmsPerVolt, QStringLiteral("串联电阻"), &c.seriesOhmsPerVolt,
                    error))
        return std::nullopt;
    if (c.workingVolts < 0) {
        *error = QStringLiteral("工作电压不能为负数。");
        return std::nullopt;
    }
    if (c.workingVolts > kHighestVolts) {
        *error = QStringLiteral("工作电压不能超过1000V。");
        return std::nullopt;
    }
    if (c.rippleMilliamps < 0) {
        *error = QStringLiteral("纹波电流不能为负数。");
        return std::nullopt;
    }
    if (c.rippleMilliamps > kHighestMilliamps) {
        *error = QStringLiteral("纹波电流不能超过100000mA。");
        return std::nullopt;
    }
    // Zero and negative values get their own message before the range test; a small positive value
    // such as 0.0005 passes here and then fails the 0.001 lower bound below.
    if (c.rippleKilohertz <= 0) {
        *error = QStringLiteral("纹波频率必须大于0。");
        return std::nullopt;
    }
    if (c.rippleKilohertz < kLowestKilohertz || c.rippleKilohertz > kHighestKilohertz) {
        *error = QStringLiteral("纹波频率必须在0.001～100000kHz之间。");
        return std::nullopt;
    }
    // Both ends are inclusive: -55 and 200 are accepted.
    if (c.ambientCelsius < kLowestAmbient || c.ambientCelsius > kHighestAmbient) {
        *error = QStringLiteral("最高环境温度必须在-55～200℃之间。");
        return std::nullopt;
    }
    if (c.seriesOhmsPerVolt < 0) {
        *error = QStringLiteral("串联电阻不能为负数。");
        return std::nullopt;
    }
    if (c.seriesOhmsPerVolt > kHighestOhmsPerVolt) {
        *error = QStringLiteral("串联电阻不能超过1000Ω/V。");
        return std::nullopt;
    }
    // The struct's default level is 1, so it is set to -1 here to tell whether any name matched.
    c.level = -1;
    for (int i = 0; i < kVoltageDeratingCount; ++i) {
        // The typed name is trimmed and compared case-insensitively, so " ii " picks the entry
        // named II.
        if (texts.level.trimmed().compare(QStringView(kVoltageDerating[i].name),
                                          Qt::CaseInsensitive) == 0)
            c.level = i;
    }
    if (c.level < 0) {
        *error = QStringLiteral("降额等级必须是I、II或III。");
        return std::nullopt;
    }
    // The code is trimmed before lookup, and a negative index from failureEnvironmentIndex means
    // it is not listed.
    c.environment = failureEnvironmentIndex(texts.environment.trimmed());
    if (c.environment < 0) {
        *error = QStringLiteral("使用环境不在所列之中。");
        return std::nullopt;
    }
    return c;
}

std::vector<ConditionLine> conditionLines(const CheckConditions& c)
{
    // Numeric rows leave name empty and the level and environment rows leave number empty, so a
    // writer can tell which one to print.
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
