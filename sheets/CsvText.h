#pragma once

#include <QString>
#include <QStringList>

// The CSV the command writes, beside the spreadsheet formats.

// A text for a CSV cell that a spreadsheet will not run: one starting as a formula
// (=, +, -, @, a tab or carriage return) gets an apostrophe in front.
QString csvSafeText(const QString& text);
// One CSV line (RFC 4180: a field with a comma, quote or line break is quoted,
// its quotes doubled), without the line break.
QString csvLine(const QStringList& fields);
