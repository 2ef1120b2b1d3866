#pragma once

class QLineEdit;
class QWidget;

// The decimal-number input mode of an edit box: only digits and one decimal point.
void setDecimalMode(QLineEdit* edit);

// A line edit keeps 32,767 characters unless told otherwise and cuts a longer text without a word.
// Every line edit under `root` (those of editable combo boxes too) keeps what is typed or pasted
// whole.
void keepLongTexts(QWidget* root);
