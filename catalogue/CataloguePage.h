#pragma once

#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class CatalogueDb;
class QMenu;
class Shell;
class ReportListView;
namespace Ui {
class CataloguePage;
}

// Page 0: the three filter lists, the search and the result list.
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

    // The reading half of FillResultList: the rows of the open result, as the
    // list shows them, after which the result is closed. Safe on the start-up
    // worker while it holds the catalogue; stops early when asked to.
    static std::vector<QStringList> readResultRows(CatalogueDb& db,
                                                   const std::atomic<bool>* stop = nullptr);
    // The showing half: replaces the list's rows, drawn once.
    void showResultRows(std::vector<QStringList>&& rows);

    ReportListView* resultList() const;
    void focusCapacityFilter();

private:
    void buildResultMenu();

    std::unique_ptr<Ui::CataloguePage> ui;
    Shell& m_shell;
    CatalogueDb& m_db;
    QMenu* m_resultMenu = nullptr; // "del"
};
