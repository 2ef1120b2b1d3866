#pragma once

#include <QWidget>

#include <memory>

class QMenu;
class Shell;
namespace Ui {
class HistoryPage;
}

// Page 4: the orders the server accepted, their search, and the manufacturers' corner.
class HistoryPage : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryPage(Shell& shell, QWidget* parent = nullptr);
    ~HistoryPage() override;

private:
    std::unique_ptr<Ui::HistoryPage> ui;
    Shell& m_shell;
    QMenu* m_historyMenu = nullptr; // "view"
};
