#pragma once

#include <QString>

#include <optional>
#include <vector>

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

// Reads the typed conditions; on a fault returns nullopt and sets *error to
// a short text for the user, naming the box.
std::optional<CheckConditions> readConditions(const ConditionTexts& texts, QString* error);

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
