#pragma once

#include "CheckProgress.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class CatalogueDb;
class QAbstractButton;
class QProgressBar;

// A check window's run over the catalogue, on a worker thread: the window keeps painting and
// closes at once. The worker opens its own connection to the same catalogue (the file's path or
// the server's connection string), as a SQLite or libpq connection serves one thread at a time
// and the page goes on using the window's meanwhile. The worker holds only the run's own state:
// a run cancelled or left behind by a closed window ends at its next row and reaches nothing
// of the window.
class CheckRun : public QObject
{
    Q_OBJECT

public:
    // What runs on the worker, on its own catalogue: false with the reason (for the log) when
    // the catalogue cannot be read.
    using Work = std::function<bool(CatalogueDb& db, CheckProgress& progress, QString* error)>;

    explicit CheckRun(QObject* parent = nullptr);
    // Cancels a run still going, without a word; it ends on its own.
    ~CheckRun() override;

    // Starts `work` on `db`'s catalogue; a run still going is cancelled and heard of no more.
    void start(const CatalogueDb& db, Work work);
    // Stops the run going, and says so at once (finished); its worker ends on its own.
    void cancel();
    bool isRunning() const { return m_state != nullptr; }
    // The window's bar and 取消 button: shown while a run goes, the bar following its rows, the
    // button cancelling it.
    void showOn(QProgressBar* bar, QAbstractButton* cancelButton);

    // Waits for every run's worker still going, those of closed windows too: at quit, and in
    // tests.
    static void waitForAll();
    // How many workers are still going (the GUI thread's count).
    static int workersRunning();
    // Tests: what each worker runs first, before it opens the catalogue (a run that must still
    // be going when the test acts waits there for its cancel). Empty for none.
    static void setWorkerHookForTests(std::function<void(CheckProgress&)> hook);

signals:
    // Rows done of the total (0 while not known), a few times a second.
    void progressed(qint64 done, qint64 total);
    // The run is over: cancelled, or done (`ok`) or failed with the reason.
    void finished(bool cancelled, bool ok, const QString& error);

private:
    // Forgets the run going, its worker told to stop.
    void drop();

    struct State;
    std::shared_ptr<State> m_state; // of the run going
    QTimer m_poll;
    QPointer<QProgressBar> m_bar;
    QPointer<QAbstractButton> m_cancelButton;
};
