#pragma once

#include <QWidget>

#include <memory>

class QTreeWidgetItem;
class Shell;
namespace Ui {
class DeratingPage;
}

// Page 1: the derating levels of an application range and the derating rules of each component
// type.
class DeratingPage : public QWidget
{
    Q_OBJECT

public:
    explicit DeratingPage(Shell& shell, QWidget* parent = nullptr);
    ~DeratingPage() override;

    // The navigation puts the keyboard on the application-range chooser.
    void focusRangeChooser();

private:
    void buildTree();
    // A pick in ComboBox2: the strongest and weakest level of that range.
    void ShowRecommendedLevels();
    // A new current item in TreeBox1: its name in the status line, its rules in the pane.
    void ShowDeratingRules(QTreeWidgetItem* item);

    std::unique_ptr<Ui::DeratingPage> ui;
    Shell& m_shell;
};
