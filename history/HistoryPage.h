#pragma once

#include <QWidget>

#include <memory>
#include <mutex>

class CatalogueDb;
class QMenu;
class Shell;
namespace Ui {
class HistoryPage;
}

// Page 4: the orders the server accepted, their search and export, and the
// manufacturers' corner.
class HistoryPage : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryPage(Shell& shell, QWidget* parent = nullptr);
    ~HistoryPage() override;

    // Loads the list when the page is opened.
    void ShowOrderHistory();
    void SearchOrderHistory();
    // Lists the rows of the open result and closes it.
    void FillHistoryList();
    void ShowOrderRemarks();
    void ShowHistoryMenu(const QPoint& globalPosition);
    void DeleteHistoryOrder();
    void ExportHistory();
    // Another copy of the program recorded or deleted orders: the list, when shown, is read
    // again.
    void ordersChangedElsewhere();

private:
    QString currentOrderId() const;
    // One user of the catalogue at a time: waits for the start-up fill and
    // takes the catalogue; false (and the action logged as not done) when it
    // is still held.
    bool takeCatalogue(std::unique_lock<CatalogueDb>& user, const char* action);
    // After a statement that failed: on a team's server the status line says why, and what was
    // not done.
    void reportFailure(const QString& notDone);

    std::unique_ptr<Ui::HistoryPage> ui;
    Shell& m_shell;
    CatalogueDb& m_db;
    QMenu* m_historyMenu = nullptr; // "view"
    bool m_exporting = false;
};
