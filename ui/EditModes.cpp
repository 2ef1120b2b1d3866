#include "EditModes.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

void setDecimalMode(QLineEdit* edit)
{
    static const QRegularExpression decimal(QStringLiteral("[0-9]*\\.?[0-9]*"));
    edit->setValidator(new QRegularExpressionValidator(decimal, edit));
}
