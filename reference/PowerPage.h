#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class PowerPage;
}

// Page 2: the reverse-voltage rule and the active power loss of a capacitor.
class PowerPage : public QWidget
{
    Q_OBJECT

public:
    explicit PowerPage(QWidget* parent = nullptr);
    ~PowerPage() override;

private:
    std::unique_ptr<Ui::PowerPage> ui;
};
