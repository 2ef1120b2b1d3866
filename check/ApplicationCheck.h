#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class SqliteConnection;
struct CheckProgress;
struct FailureStyle;

// The application check: the derating, reverse-voltage and power rules of a
// solid tantalum capacitor applied to every product of a list at once, with
// its failure rate, for the circuit the engineer describes.

// The circuit: what the engineer types.
struct CheckConditions
{
    double workingVolts = 0;      // V DC
    double rippleMilliamps = 0;   // mA rms
    double rippleKilohertz = 100; // kHz
    double ambientCelsius = 25;   // highest ambient, ℃
    double seriesOhmsPerVolt = 0; // circuit resistance, Ω per volt applied
    int level = 1;                // index into kVoltageDerating
    int environment = 0;          // index into kFailureEnvironments
};

// The conditions as typed, each a text; the derating level by its name
// (I, II, III) and the environment by its code (GB, GF, ...).
struct ConditionTexts
{
    QString workingVolts;
    QString rippleMilliamps;
    QString rippleKilohertz;
    QString ambientCelsius;
    QString seriesOhmsPerVolt;
    QString level;
    QString environment;
};

// Reads the typed conditions; on a fault returns nullopt and sets *message to
// a short text for the user, naming the box.
std::optional<CheckConditions> readConditions(const ConditionTexts& texts, QString* message);

// One condition as the window labels it (without the colon), for the rows above an exported
// table: a number, or for the derating level and the environment a name.
struct ConditionLine
{
    QString label;
    std::optional<double> number;
    QString name;
};
// The conditions in the window's order.
std::vector<ConditionLine> conditionLines(const CheckConditions& conditions);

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

// Reads the rule tables of a catalogue file. A catalogue without them gives an
// empty CheckData (and true); false only when a table is there but cannot be
// read, with the reason in *error.
bool loadCheckData(const SqliteConnection& db, CheckData* data, QString* error);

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

// The rows of the products table, in productId order; with a class and a
// capacity only those (empty class or no capacity: all).
bool readCheckProducts(const SqliteConnection& db, const QString& productClass,
                       std::optional<double> capacity, std::vector<CheckProduct>* products,
                       QString* error);
// The same rows as results still to be checked (checkInPlace). With a progress, each row read
// counts a step, and a cancel stops the read (false, the rows read so far kept).
bool readCheckResults(const SqliteConnection& db, const QString& productClass,
                      std::optional<double> capacity, std::vector<CheckResult>* results,
                      QString* error, CheckProgress* progress = nullptr);
// How many rows those two give; 0 when they cannot be counted.
qint64 countCheckProducts(const SqliteConnection& db, const QString& productClass,
                          std::optional<double> capacity);

// The table the corvatin-check command writes: its column names, and one
// product's fields. Numbers of the catalogue as stored; what the check
// computes with three decimals, the failure rate as fitFigure gives it. A row
// that could not be checked reads "fail" with no rule named and no computed
// figures. The last column holds what the window says of a row that did not
// pass (verdictText), empty for a passing one.
QStringList checkRecordHeader();
QStringList checkRecord(const CheckResult& result);
// The columns of checkRecord that hold the catalogue's texts: model, case, grade, style.
inline constexpr int kCheckRecordTextColumns[] = {0, 3, 4, 16};
// A computed figure as the table gives it: three decimals, or in exponent form when huge.
QString checkFigure(double value);
// A failure rate as every output gives it: three significant digits, in exponent form below
// 0.001 and from a million up (never "0.000" for a small but real rate). Totals are summed
// from the unrounded figures.
inline constexpr double kFitFixedFrom = 0.001;
inline constexpr double kFitFixedBelow = 1e6;
QString fitFigure(double value);
// A mean time between failures as a person reads it: "5.66×10⁹ 小时（约 64.6 万年）", three
// significant digits, in years beside it; "—" where there is none (no failure rate).
QString mtbfText(double hours);
// The spreadsheet number format that shows a failure rate as fitFigure writes it.
QString fitNumberFormat(double value);
// A text for a CSV cell that a spreadsheet will not run: one starting as a formula
// (=, +, -, @, a tab or carriage return) gets an apostrophe in front.
QString csvSafeText(const QString& text);
// One result as a line of the command's CSV, its texts made safe, without the line break.
QString checkCsvLine(const CheckResult& result);
// One CSV line (RFC 4180: a field with a comma, quote or line break is quoted,
// its quotes doubled), without the line break.
QString csvLine(const QStringList& fields);
