#pragma once

#include "CheckConditions.h"

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

struct FailureStyle;

// The application check: the derating, reverse-voltage and power rules of a
// solid tantalum capacitor applied to every product of a list at once, with
// its failure rate, for the circuit the engineer describes.

// A product as the catalogue lists it; a missing rated voltage or ESR stays empty.
struct CheckProduct
{
    qint64 productId = 0;
    QString productClass;
    QString model;
    double capacity = 0;           // µF
    std::optional<double> voltage; // V
    QString caseCode;
    std::optional<double> esr; // Ω at 100 kHz
    QString grade;
};

// What the rules need beyond the products row, for one series in one case.
// A figure the catalogue leaves empty is none: the rules that need it cannot be checked.
struct SeriesCaseRating
{
    std::optional<double> maxTemperature; // highest rated ambient, ℃
    std::optional<double> leakagePerMicrofaradVolt;
    std::optional<double> powerMilliwatts25; // largest dissipation at 25 ℃
    std::optional<double> factor85;
    std::optional<double> factor125;
};

// ESR relative to its 100 kHz value at a frequency.
struct EsrFrequencyFactor
{
    double kilohertz;
    double factor;
};

// A series (the products' model) and a case code.
using RatingKey = std::pair<QString, QString>;
RatingKey ratingKey(const QString& model, const QString& caseCode);

// The rule data of a catalogue: empty when the catalogue does not carry it.
struct CheckData
{
    QHash<RatingKey, SeriesCaseRating> ratings;
    std::vector<EsrFrequencyFactor> esrFactors; // rising frequency
    QHash<QString, QString> classStyles;        // product class → failure-rate style code
    bool isComplete() const { return !ratings.isEmpty() && !esrFactors.empty(); }
    const SeriesCaseRating* rating(const QString& model, const QString& caseCode) const;
    // The failure-rate style of a product class; nullptr when the catalogue gives none or
    // one the handbook does not know. The last class asked for is kept, as rows come by class.
    const FailureStyle* style(const QString& productClass) const;
    // The ESR factor at a frequency (as esrAtFrequency scales); the last one asked
    // for is kept, since a check asks for one frequency a million times.
    std::optional<double> esrFactor(double kilohertz) const;

private:
    mutable double m_factorKilohertz = -1;
    mutable std::optional<double> m_factor;
    mutable QString m_styleClass;
    mutable const FailureStyle* m_style = nullptr;
    mutable bool m_styleKnown = false;
};

// ESR × the frequency factor, interpolated on log-log axes between the
// listed frequencies and held at the ends; nullopt without a table.
std::optional<double> esrAtFrequency(double esrAt100k, double kilohertz,
                                     const std::vector<EsrFrequencyFactor>& factors);

enum class CheckRule
{
    None,
    Voltage,
    Temperature,
    Reverse,
    Power,
};
enum class CheckVerdict
{
    Pass,
    Fail,
    NotCheckable,
};

struct CheckResult
{
    CheckProduct product;
    CheckVerdict verdict = CheckVerdict::NotCheckable;
    CheckRule failedRule = CheckRule::None;
    QString notCheckableReason;
    double voltageRatio = 0;      // working / rated
    double voltageLimitRatio = 0; // the level's factor
    double voltageLimit = 0;      // V
    double temperatureLimit = 0;  // ℃, highest allowed ambient
    bool goesReverse = false;     // the ripple's negative peak falls below 0 V
    double reverseVolts = 0;      // depth of that peak below 0 V
    double reverseLimit = 0;      // V allowed in reverse at the ambient temperature
    double powerMilliwatts = 0;
    double powerLimitMilliwatts = 0;
    double fit = 0;
    // The smallest share of a limit left over the rules checked (negative when one fails).
    double margin = 0;
    // The product's failure-rate style (CWR, CSR, CLR); empty when the catalogue gives none.
    QString style;
};

// Applies the rules in the order voltage, temperature, reverse voltage, power
// and names the first one that fails.
// The product moves into the result; a caller that keeps its own passes a copy.
CheckResult checkProduct(const CheckConditions& conditions, CheckProduct product,
                         const CheckData& data);

// The same for a result that holds its product already (read by readCheckResults): the rows
// of a whole catalogue are checked where they were read, with no second copy of them.
void checkInPlace(const CheckConditions& conditions, CheckResult& result, const CheckData& data);

// Passing rows first, then failing ones, then those that could not be
// checked; within each, the largest margin first.
void sortResults(std::vector<CheckResult>& results);

// The rule's name in the command's output, and in the window.
QString ruleKey(CheckRule rule);
QString ruleName(CheckRule rule);
QString verdictText(const CheckResult& result);
