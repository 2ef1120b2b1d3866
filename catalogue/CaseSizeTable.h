#pragma once

#include <QString>

#include <optional>

// The outline size of a series' case as the status line shows it after a click
// on a result row: the prefix, the case code as the row holds it, and the
// table's text. Nothing when the model's set does not list that case code.
// Models and codes are compared exactly, whole text and case.
std::optional<QString> caseSizeStatus(const QString& model, const QString& caseCode);
