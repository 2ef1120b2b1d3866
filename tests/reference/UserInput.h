#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// Types text key by key; characters without a key of their own (Chinese,
// full-width digits) arrive as key events carrying that character.
inline void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Picks an item the way a user does: opens the list, moves to the item and
// presses Enter, so the combo box reports the pick itself.
inline void pickFromList(QComboBox* combo, int index)
{
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    list->setCurrentIndex(combo->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
}

// Types into the edit field and ends the typing the two ways that end it:
// Enter, then moving the focus away.
inline void typeAndLeave(QComboBox* combo, const QString& text)
{
    combo->setFocus();
    combo->lineEdit()->selectAll();
    typeText(combo->lineEdit(), text);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    combo->clearFocus();
}
