#pragma once

class QLineEdit;

// The decimal-number input mode of an edit box: only digits and one decimal point.
void setDecimalMode(QLineEdit* edit);
