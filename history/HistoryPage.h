#pragma once

#include "CatalogueQueries.h"

#include <QWidget>

#include <memory>
#include <mutex>
#include <optional>

class CatalogueDb;
class CatalogueWatcher;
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
    // Deletes the order of the current row, after asking.
    void DeleteHistoryOrder();
    void ExportHistory();
    // Another copy of the program recorded or deleted orders: the list, when shown, is read
    // again and the status line says why.
    void ordersChangedElsewhere();
    // Others' orders may have gone unheard: the list, when shown, is read again in silence.
    void ordersMayHaveChanged();
    // Follows what the watcher hears of others' orders through the two above.
    void followTeamChanges(CatalogueWatcher* watcher);

private:
    // The search the list shows, kept for reading the list again.
    struct Search
    {
        const CatalogueQueries::Statement* statement = nullptr;
        QString text;
    };

    QString currentOrderId() const;
    // Reads the list again after changes, with the search it shows; the chosen order stays
    // chosen while listed.
    bool readListAgain(); // false when the list stays as it was
    // Deletes the order with this ID, after asking; fails when it is gone.
    void deleteOrder(const QString& id);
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
    // The order of the row the menu was opened on: its deletion is of that order, whatever
    // the list holds by then.
    QString m_menuOrderId;
    std::optional<Search> m_search; // none: every order
    bool m_exporting = false;
};
