#pragma once

#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class CatalogueDb;
class QLabel;
class ReportListView;
namespace Ui {
class CataloguePage;
}

// Page 0: the three filter lists, the search and the result list.
class CataloguePage : public QWidget
{
    Q_OBJECT

public:
    CataloguePage(CatalogueDb& db, QLabel* statusLine, QWidget* parent = nullptr);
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

signals:
    // A right-click on the result list while it has a current row.
    void resultMenuRequested(const QPoint& globalPosition);

private:
    std::unique_ptr<Ui::CataloguePage> ui;
    CatalogueDb& m_db;
    QLabel* m_statusLine;
};
