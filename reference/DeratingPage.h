#pragma once

#include <QWidget>

#include <memory>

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
    std::unique_ptr<Ui::DeratingPage> ui;
    Shell& m_shell;
};
