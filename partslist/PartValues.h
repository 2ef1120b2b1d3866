#pragma once

#include <QString>

#include <optional>
#include <vector>

// How engineers write a capacitor's value and footprint in a parts list, read as figures.

// A value text: the capacitance, and what else the text carries ("4.7uF/35V", "10UF/16V/B").
struct PartValue
{
    double microfarads = 0;
    std::optional<double> ratedVolts;
    QString caseCode; // a case written in the value: a letter after it, "B壳", "3528"
};
// "10uF", "10µF", "4u7", "100n", "106" (three-digit code in pF), with an optional voltage and
// case letter; nullopt for a text without a unit ("10"), without a number ("uF") or with a
// number no capacitor has.
// Also "10uF±10% 25V", "6.8 uF 20V", "4,7µF" (a decimal comma), "TANT 22UF 10V 20% 3528" (the
// case as an EIA size) and "10uF B壳".
std::optional<PartValue> readPartValue(const QString& text);
// The same of a description ("CAP TANT 10UF 16V 10% TAJB106K016"), passing over the words and
// numbers that are none of these.
std::optional<PartValue> readDescribedValue(const QString& text);

// A part named by its ordering code, model-case-voltage-capacitance-tolerance:
// "CA45-B-16V-10μF-K", "CAK45-C-25V-226-M" (the capacitance in µF or as the three-digit pF code;
// the tolerance letter may be left off).
struct OrderingCode
{
    QString model; // as written; it may hold hyphens itself
    QString caseCode;
    double ratedVolts = 0;
    double microfarads = 0;
    QString tolerance; // K, M or J; empty when left off
};
// The model is what comes before the last three or four fields; nullopt for a text of another
// shape.
std::optional<OrderingCode> readOrderingCode(const QString& text);
// The same where the model is known: the text begins with it and a hyphen.
std::optional<OrderingCode> readOrderingCode(const QString& text, const QString& model);

// A rated or working voltage, ripple, frequency or temperature as typed in a cell ("16V", "16");
// `unit` is the unit a bare number is in and the units the text may name, largest first, each
// with its factor to the first: e.g. {{"kHz", 1}, {"MHz", 1000}, {"Hz", 0.001}}.
struct UnitFactor
{
    const char* name;
    double factor;
};
std::optional<double> readQuantityText(const QString& text, const std::vector<UnitFactor>& units,
                                       double bareFactor = 1);

// One size of the EIA chip tantalum cases (data/eia_cases.csv).
struct EiaCase
{
    QString code;   // "3528"
    QString letter; // "B"
    double length = 0;
    double width = 0;
    double height = 0;
    QString imperial; // "1210"
};
// The table, read once; empty (with a warning logged) when it cannot be read.
const std::vector<EiaCase>& eiaCases();

// What a footprint text says of the case: nothing (empty text), one of the catalogue's case
// codes, or an EIA size (matched to the catalogue's cases by their dimensions).
struct Footprint
{
    QString caseCode;
    QString eiaCode;
    double length = 0; // mm, for an EIA size
    double width = 0;
    std::optional<double> height; // when the text names one ("7343-31")
    // A list's case letter, read as the size above: a case whose outline the catalogue does
    // not hold is matched by this name.
    QString letter;
    bool isEmpty() const { return caseCode.isEmpty() && eiaCode.isEmpty() && length <= 0; }
};
// The EIA size of a letter the table gives ("B": 3528); nullopt for one it leaves out.
std::optional<Footprint> eiaLetterFootprint(const QString& letter);
// nullopt when the text names no case this program knows. With `imperialSizes` (a line
// described as tantalum) an imperial size ("1206") is read as the EIA size it is.
std::optional<Footprint> readFootprint(const QString& text, bool imperialSizes = false);

// Whether a line of a parts list is plainly not a tantalum capacitor: a reference of another
// kind of part (R5, U2), a ceramic or aluminium capacitor by its footprint (C_0603) or value
// (100nF X7R). Such lines are set aside rather than reported as unreadable.
// `described` is what the line's description and symbol columns say ("CAP CER 10UF 25V X5R",
// "CAP_TANT", "贴片钽电容"): a kind they name decides before the rest.
bool isOtherPart(const QString& reference, const QString& value, const QString& footprint,
                 const QString& described = QString());

// What a line's words say the part is: a tantalum capacitor ("TANT", "钽"), another kind
// ("CER", "X7R", "铝电解", "RES", "电感"...) or nothing either way.
enum class DescribedKind
{
    Tantalum,
    Other,
    Unsaid,
};
DescribedKind describedKind(const QString& text);
