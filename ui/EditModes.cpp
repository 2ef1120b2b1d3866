#include "EditModes.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <limits>

void keepLongTexts(QWidget* root)
{
    for (QLineEdit* edit : root->findChildren<QLineEdit*>())
        edit->setMaxLength(std::numeric_limits<int>::max());
}

void setDecimalMode(QLineEdit* edit)
{
    static const QRegularExpression decimal(QStringLiteral("[0-9]*\\.?[0-9]*"));
    edit->setValidator(new QRegularExpressionValidator(decimal, edit));
}
