#pragma once

#include <functional>

class CatalogueDb;
class QAbstractButton;
class QComboBox;
class QDialog;
class QSize;
class QString;

// What the two record windows share: their skin, their drop-down lists, and
// how they are run.

// The names of a skinned window's frame: four border strips, the title, the three title
// buttons and the action button.
struct WindowFrame
{
    const char* borders[4];
    const char* title;
    const char* minimise;
    const char* restore;
    const char* close;
    const char* action;
};
// The record windows' frame, under the program's own names.
inline constexpr WindowFrame kRecordWindowFrame{
    {"lab11", "lab12", "lab13", "lab14"}, "lab15", "picbtn1", "picbtn2", "picbtn3", "picbtnn"};
// The check windows' frame.
inline constexpr WindowFrame kCheckWindowFrame{
    {"rightBorder", "bottomBorder", "leftBorder", "topBorder"},
    "titleLabel",
    "minimiseButton",
    "restoreButton",
    "closeButton",
    "checkButton"};
// The frame of a window a check window opens to take one of a list: the same but for its action.
inline constexpr WindowFrame kChoiceWindowFrame{
    {"rightBorder", "bottomBorder", "leftBorder", "topBorder"},
    "titleLabel",
    "minimiseButton",
    "restoreButton",
    "closeButton",
    "takeButton"};

// Colours, title and border strips, the three title buttons (only the
// rightmost acts: it closes the window) and the action button with its
// caption. Esc does not close a record window.
void skinRecordWindow(QDialog& window, const QString& actionCaption,
                      const WindowFrame& frame = kRecordWindowFrame);
// Puts a frame on a window made in code, `size` large: the pieces skinRecordWindow skins, named
// as `frame` says, the title showing `title` and the action button at the bottom right.
void addWindowFrame(QDialog& window, const WindowFrame& frame, const QSize& size,
                    const QString& title);
// For the check windows, which work like any desktop tool's: Esc closes the window, Enter runs
// `enterRuns` (or presses the picture button that has the focus), and Tab reaches each acting
// picture button, which shows its focus.
void useDesktopKeys(QDialog& window, QAbstractButton* enterRuns);
// Gives another 67x27 PictureButton of such a window the action button's face.
void skinActionButton(QDialog& window, const char* buttonName, const QString& caption);

// The class, model and grade lists, one item per record in the order the
// catalogue returns them. Each box keeps the text it had.
void FillRecordLists(CatalogueDb& db, QComboBox* klass, QComboBox* model, QComboBox* rank);

// Why the numbers of a record cannot be stored, or an empty text when they can: a capacitance
// (µF) and a rated voltage (V) are positive and no larger than any capacitor's, a price is not
// negative. A text that is no number at all is left to the statement, which refuses it.
QString recordNumbersProblem(const QString& capacity, const QString& voltage, const QString& esr,
                             const QString& price);

// The user's reason a record's numbers cannot be stored, naming the field and what it needs
// ("电容容量须为数字（μF），“1O”不是数字。"); empty when each of the four reads as a number and
// recordNumbersProblem finds nothing.
QString recordNumbersAdvice(const QString& capacity, const QString& voltage, const QString& esr,
                            const QString& price);

// Runs a record window modally; returns once it has closed. Tests put in
// their own runner to drive the window.
using RecordWindowRunner = std::function<void(QDialog& window)>;
void setRecordWindowRunner(RecordWindowRunner runner);
void runRecordWindow(QDialog& window);
