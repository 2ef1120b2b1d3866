#pragma once

#include "PartsListCheck.h"
#include "RememberedValues.h"

#include <QDialog>

#include <map>
#include <memory>
#include <vector>

class CatalogueDb;
class CheckRun;
class QChartView;
class QLabel;

namespace Ui {
class PartsListWindow;
}

// "清单校核": a design's parts list, each position checked under its own conditions (or the
// defaults typed here) and its best passing part chosen; the board's failure rate and price
// below, each position's share of the failure rate beside. Conditions and preferences are kept
// in the user's state file (statePath).
class PartsListWindow : public QDialog
{
    Q_OBJECT

public:
    explicit PartsListWindow(CatalogueDb& db, QWidget* parent = nullptr);
    ~PartsListWindow() override;

    // The positions on show, in the list's order.
    const std::vector<PositionChoice>& positions() const { return m_positions; }
    const PartsList& partsList() const { return m_list; }

    void OpenList();
    // Reads a list and checks it; false (the user told why) when it cannot be read.
    bool openList(const QString& path);
    // Starts a check on a worker thread; its positions replace those on show when it is done.
    void RunCheck();
    // Stops the check going; the positions on show stay.
    void CancelCheck();
    bool isChecking() const;
    // Takes another of a position's passing parts (as the double-click window does).
    void pickCandidate(int row, int candidate);
    void ExportResults();

    // Closing stops the check going.
    void done(int result) override;

private:
    void checkFinished(bool cancelled, bool ok, const QString& error);
    void bindRemembered();
    void loadRemembered();
    void remember() const;
    void showPositions();
    void showTotals();
    void showChart();
    void chooseFor(int row);
    // After a new check: the user's picks whose part still passes are taken again; the
    // references of those whose part no longer does, for the user to be told.
    QStringList keepPicks();

    std::unique_ptr<Ui::PartsListWindow> ui;
    CatalogueDb& m_db;
    RememberedValues m_remembered;
    QChartView* m_chart = nullptr;
    QLabel* m_chartLegend = nullptr;
    QString m_path;
    PartsList m_list;
    std::vector<PositionChoice> m_positions;
    // The parts the user picked by hand, by position (its row) and product id, kept across
    // checks of the same list.
    struct Pick
    {
        QString reference;
        qint64 productId;
    };
    std::map<int, Pick> m_picks;
    CheckRun* m_run = nullptr;
    // What the check going gives, once it is done.
    std::shared_ptr<std::vector<PositionChoice>> m_checked;
};
