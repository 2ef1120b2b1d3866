#pragma once

#include <QWidget>

#include <memory>

class Shell;
namespace Ui {
class PowerPage;
}

// Page 2: the reverse-voltage rule and the active power loss of a capacitor.
class PowerPage : public QWidget
{
    Q_OBJECT

public:
    explicit PowerPage(Shell& shell, QWidget* parent = nullptr);
    ~PowerPage() override;

private:
    std::unique_ptr<Ui::PowerPage> ui;
    Shell& m_shell;
};
