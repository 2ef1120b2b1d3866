#pragma once

#include "ApplicationCheck.h"
#include "RememberedValues.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class CatalogueDb;
class CheckRun;

namespace Ui {
class ApplicationCheckWindow;
}

// "应用校核": the engineer's circuit on one side, and every product of the
// catalogue page's result list (or of the whole catalogue) checked against it,
// passing ones first. The values typed are kept in the user's state
// file (statePath) for next time.
class ApplicationCheckWindow : public QDialog
{
    Q_OBJECT

public:
    // `listed`: the products of the result list when the window opened.
    ApplicationCheckWindow(CatalogueDb& db, std::vector<CheckProduct> listed,
                           QWidget* parent = nullptr);
    ~ApplicationCheckWindow() override;

    // The results on show, in their order.
    const std::vector<CheckResult>& results() const { return m_results; }

    // Starts a check on a worker thread; the results replace those on show when it is done.
    void RunCheck();
    // Stops the check going; the results on show stay.
    void CancelCheck();
    bool isChecking() const;
    void ExportResults();

    // Closing stops the check going.
    void done(int result) override;

private:
    struct Outcome;
    void bindRemembered();
    void remember() const;
    void checkFinished(bool cancelled, bool ok, const QString& error);
    void showResults(std::vector<QStringList> rows, int passed, int failed);
    void clearResults();

    std::unique_ptr<Ui::ApplicationCheckWindow> ui;
    CatalogueDb& m_db;
    std::vector<CheckProduct> m_listed;
    RememberedValues m_remembered;
    std::vector<CheckResult> m_results;
    std::optional<CheckConditions> m_conditions; // of the check on show
    CheckRun* m_run = nullptr;
    std::shared_ptr<Outcome> m_outcome; // of the check going
};
