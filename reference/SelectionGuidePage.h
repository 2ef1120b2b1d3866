#pragma once

#include <QWidget>

#include <memory>

class Shell;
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

private:
    std::unique_ptr<Ui::SelectionGuidePage> ui;
    Shell& m_shell;
};
