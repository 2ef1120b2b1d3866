#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class Shell;
struct LookupRow;
struct SelectionGuideNote;
namespace Ui {
class SelectionGuidePage;
}

// Page 3: the selection guide's topics and the code look-ups.
class SelectionGuidePage : public QWidget
{
    Q_OBJECT

public:
    explicit SelectionGuidePage(Shell& shell, QWidget* parent = nullptr);
    ~SelectionGuidePage() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A selection-guide link pressed: its note in the message box.
    static void ShowGuideNote(const SelectionGuideNote& note);
    // A look-up list answering each pick in its label, by the picked index.
    void wireLookup(QComboBox* combo, QLabel* answer, const LookupRow* rows, int count);

    std::unique_ptr<Ui::SelectionGuidePage> ui;
    Shell& m_shell;
};
