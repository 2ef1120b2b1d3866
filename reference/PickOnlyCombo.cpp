#include "PickOnlyCombo.h"

#include <QComboBox>
#include <QLineEdit>

void makePickOnly(QComboBox* combo)
{
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    // QComboBox selects (and reports as activated) the item equal to the typed
    // text when the edit field loses focus or Enter is pressed.
    QObject::disconnect(combo->lineEdit(), &QLineEdit::editingFinished, combo, nullptr);
}
