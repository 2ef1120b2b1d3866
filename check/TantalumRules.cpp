#include "TantalumRules.h"

#include <algorithm>
#include <cmath>

// ComboBox3 of the power page, and the reverse rule of the application check.
const ReverseVoltageFactor kReverseVoltageFactors[kReverseVoltageFactorCount] = {
    {u"25℃", 25.0, 0.1},
    {u"85℃", 85.0, 0.05},
    {u"125℃", 125.0, 0.01},
};

// The reverse rule of the application check beside the page's factors; see data/README.md.
const ReverseVoltageGuideline kReverseVoltageGuidelines[kReverseVoltageGuidelineCount] = {
    {25.0, 0.10, 1.0},
    {85.0, 0.03, 0.5},
    {125.0, 0.01, 0.1},
};

// The tantalum derating text and the application check.
const VoltageDerating kVoltageDerating[kVoltageDeratingCount] = {
    {u"I", 0.5},
    {u"II", 0.6},
    {u"III", 0.7},
};

double reverseVoltageFactorAt(double ambientCelsius)
{
    for (const ReverseVoltageFactor& row : kReverseVoltageFactors) {
        if (ambientCelsius <= row.celsius)
            return row.factor;
    }
    return 0.0;
}

double reverseVoltageLimitAt(double ambientCelsius, double ratedVolts)
{
    for (const ReverseVoltageGuideline& row : kReverseVoltageGuidelines) {
        if (ambientCelsius <= row.celsius)
            return std::min({reverseVoltageFactorAt(ambientCelsius) * ratedVolts,
                             row.factor * ratedVolts, row.capVolts});
    }
    return 0.0;
}

double categoryVoltageShareAt(double ambientCelsius, double maxTemperatureCelsius)
{
    // A part rated no higher than 85 ℃ has no range above it to derate over.
    if (ambientCelsius <= kCategoryVoltageFromCelsius ||
        maxTemperatureCelsius <= kCategoryVoltageFromCelsius)
        return 1.0;
    const double share =
        maxTemperatureCelsius <= 125.0 ? kCategoryVoltageShareTo125 : kCategoryVoltageShareAbove125;
    const double along = std::min(1.0, (ambientCelsius - kCategoryVoltageFromCelsius) /
                                           (maxTemperatureCelsius - kCategoryVoltageFromCelsius));
    return 1.0 - (1.0 - share) * along;
}

double leakageMicroamps(double capacityMicrofarads, double ratedVolts, double perMicrofaradVolt)
{
    return std::max(perMicrofaradVolt * capacityMicrofarads * ratedVolts, kLeakageFloorMicroamps);
}

double activePowerMilliwatts(double biasVolts, double leakageMilliamps, double rippleMilliamps,
                             double esrOhms)
{
    return biasVolts * leakageMilliamps + std::pow(rippleMilliamps, 2.0) * esrOhms / 1000.0;
}

std::optional<double> powerFactorAt(double ambientCelsius, double factor85, double factor125)
{
    // A temperature between two rows takes the stricter row above it: the table promises
    // nothing in between.
    if (ambientCelsius <= 25.0)
        return 1.0;
    if (ambientCelsius <= 85.0)
        return factor85;
    if (ambientCelsius <= kHighestPowerTableCelsius)
        return factor125;
    return std::nullopt;
}
