#pragma once

#include "CheckRules.h"

#include <QString>
#include <QStringList>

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
// One result as a line of the command's CSV, its texts made safe, without the line break.
QString checkCsvLine(const CheckResult& result);
