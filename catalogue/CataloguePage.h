#pragma once

#include "CellTable.h"

#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class CatalogueDb;
class CatalogueWatcher;
class CaseDrawingWindow;
class QMenu;
class Shell;
class ReportListView;
struct PricedRow;
namespace Ui {
class CataloguePage;
}

// Page 0: the three filter lists, the search and the result list with its
// tools: grade colours, case sizes and drawings, record maintenance and prices.
class CataloguePage : public QWidget
{
    Q_OBJECT

public:
    explicit CataloguePage(Shell& shell, QWidget* parent = nullptr);
    ~CataloguePage() override;

    // Runs on the GUI thread; each refuses to run while another user holds the catalogue.
    void FillFilterLists();
    void SearchCatalogue();
    void FillResultList();
    // On a team's server: listens for other copies' changes to the products and says on the
    // status line that a search shows them, while this page is shown; otherwise once it is
    // shown again (showHeldNotice). The watcher is the page's; none for the file.
    CatalogueWatcher* watchTeamChanges();
    // The page was shown and its caption written: a notice that came meanwhile replaces it.
    void showHeldNotice();

    // The reading half of FillResultList: the rows of the open result, as the
    // list shows them, after which the result is closed. Safe on the start-up
    // worker while it holds the catalogue; reads nothing when asked to stop.
    static CellTable readResultRows(CatalogueDb& db, const std::atomic<bool>* stop = nullptr);
    // The showing half: replaces the list's rows, drawn once.
    void showResultRows(CellTable&& rows);
    void showResultRows(std::vector<QStringList>&& rows);

    // Marks the first row of each of two grades in colours of their own.
    void HighlightGradeRows();

    // A click on the result list shows the case's size; a double-click its drawing.
    void ShowCaseSize();
    void OpenCaseDrawing();
    void FillCaseDrawing(CaseDrawingWindow& viewer);

    // Record maintenance: the command buttons and the "del" menu.
    void OpenEditRecord();
    void OpenAddRecord();
    void DeleteSelectedRecord();

    // Price tools and copies of the selected row ("del" menu).
    void ShowPreTaxPrice();
    void ShowMaxPrice();
    void CopyPrice();
    void CopyModel();
    void CopyFormatted();
    // "应用校核…": the application check over the listed products.
    void OpenApplicationCheck();
    void OrderFromRow();

    ReportListView* resultList() const;
    void focusCapacityFilter();

signals:
    // "在线订购": the order form takes this text as its product model and opens.
    void orderRequested(const QString& productModel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildResultMenu();
    bool runSearch(); // false when it did not run: fewer than two filters, or the catalogue busy
    int selectedRow() const; // -1 when none
    PricedRow selectedPricedRow() const;
    // With fewer than two filters no search follows a change: the changed row
    // is read again from the catalogue, or dropped when it is gone.
    void relistRow(int row);
    // Written now while the page is shown, else held for showHeldNotice.
    void notify(const QString& notice);

    std::unique_ptr<Ui::CataloguePage> ui;
    Shell& m_shell;
    CatalogueDb& m_db;
    QMenu* m_resultMenu = nullptr; // "del"
    QString m_heldNotice;
};
