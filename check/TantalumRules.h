#pragma once

#include <optional>

// Rules for applying a solid tantalum capacitor, kept apart from the pages
// that show them so that every user of a rule computes it the same way.

// The reverse-voltage rule: at each ambient temperature, the fraction of the
// rated voltage that may be applied in reverse for a short time.
struct ReverseVoltageFactor
{
    const char16_t* temperature;
    double celsius;
    double factor;
};

// In the order ComboBox3 lists them, from the coolest.
inline constexpr int kReverseVoltageFactorCount = 3;
extern const ReverseVoltageFactor kReverseVoltageFactors[kReverseVoltageFactorCount];

// The reverse factor that holds at an ambient temperature: that of the first
// listed temperature not below it, since the rule only grows stricter with
// heat; above the last one no reverse voltage is allowed (0).
double reverseVoltageFactorAt(double ambientCelsius);
// The makers' published guideline for reverse voltage on solid tantalum: a share of the rated
// voltage, but never more than a cap in volts, up to each temperature.
struct ReverseVoltageGuideline
{
    double celsius;
    double factor;
    double capVolts;
};
inline constexpr int kReverseVoltageGuidelineCount = 3;
extern const ReverseVoltageGuideline kReverseVoltageGuidelines[kReverseVoltageGuidelineCount];

// The reverse voltage the check allows a part at an ambient temperature: the lowest of the
// page's share of its rated voltage and the guideline's share and cap, each from its first
// row not below the temperature; nothing above the last row.
double reverseVoltageLimitAt(double ambientCelsius, double ratedVolts);

// The category voltage of a solid tantalum part: its rated voltage up to 85 ℃, then a
// straight line down to a share of it at the part's highest rated temperature (2/3 for parts
// rated to 125 ℃ or less, 1/2 for those rated above), held there beyond. The share of the
// rated voltage that this is at an ambient temperature.
inline constexpr double kCategoryVoltageFromCelsius = 85.0;
inline constexpr double kCategoryVoltageShareTo125 = 2.0 / 3.0;
inline constexpr double kCategoryVoltageShareAbove125 = 0.5;
double categoryVoltageShareAt(double ambientCelsius, double maxTemperatureCelsius);

// The derating levels: the largest DC working voltage as a share of the rated
// voltage. Used by the derating text of tantalum capacitors and by the check.
struct VoltageDerating
{
    const char16_t* name;
    double voltageFactor;
};
inline constexpr int kVoltageDeratingCount = 3;
extern const VoltageDerating kVoltageDerating[kVoltageDeratingCount];

// The ambient temperature at every level stays this far below the highest
// rated temperature of the part.
inline constexpr double kDeratingTemperatureMargin = 20.0;

// The usual leakage limit of a solid tantalum part: k × C × V µA with
// k = 0.01 µA/(µF·V), but never below 0.5 µA.
inline constexpr double kLeakagePerMicrofaradVolt = 0.01;
inline constexpr double kLeakageFloorMicroamps = 0.5;
double leakageMicroamps(double capacityMicrofarads, double ratedVolts, double perMicrofaradVolt);

// The active power dissipated in the capacitor, in mW: the leakage term
// V × IL (V × mA = mW) plus the ripple term IR² × R, whose mA² × Ω are µW.
double activePowerMilliwatts(double biasVolts, double leakageMilliamps, double rippleMilliamps,
                             double esrOhms);

// The share of a case's 25 ℃ power limit left at an ambient temperature, read as makers print
// the table, in steps: 1 up to 25 ℃, the 85 ℃ factor above that up to 85 ℃, the 125 ℃ factor
// up to 125 ℃. Above 125 ℃ the table says nothing: nullopt.
inline constexpr double kHighestPowerTableCelsius = 125.0;
std::optional<double> powerFactorAt(double ambientCelsius, double factor85, double factor125);
