#include "CsvText.h"

QString csvSafeText(const QString& text)
{
    // A spreadsheet opening the file would take these as the start of a formula.
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && kFormulaStarts.contains(text.front()))
        return u'\'' + text;
    return text;
}

QString csvLine(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields) {
        if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
            field.contains(u'\r')) {
            QString inner = field;
            inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            quoted << u'"' + inner + u'"';
        } else {
            quoted << field;
        }
    }
    return quoted.join(u',');
}
