#include "CheckRun.h"

#include "CatalogueDb.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QThread>

#include <algorithm>

namespace {

// Every worker still going; the GUI thread's alone.
QList<QPointer<QThread>> g_workers;
// Set by tests only, before a run starts; each worker gets its own copy.
std::function<void(CheckProgress&)> g_testHook;

// How often the window hears how far the run has come: often enough for the bar to move
// smoothly, rarely enough to cost the window nothing.
constexpr int kPollMilliseconds = 100;

} // namespace

struct CheckRun::State
{
    CheckProgress progress;
    // Written by the worker, read once it has finished.
    bool ok = false;
    QString error;
};

CheckRun::CheckRun(QObject* parent) : QObject(parent)
{
    m_poll.setInterval(kPollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (m_state)
            emit progressed(m_state->progress.done.load(), m_state->progress.total.load());
    });
}

CheckRun::~CheckRun()
{
    drop(); // without a word: the window that would hear of it is going away
}

void CheckRun::setWorkerHookForTests(std::function<void(CheckProgress&)> hook)
{
    g_testHook = std::move(hook);
}

void CheckRun::drop()
{
    if (!m_state)
        return;
    m_state->progress.cancelled = true;
    m_state.reset();
    m_poll.stop();
}

void CheckRun::start(const CatalogueDb& db, Work work)
{
    drop(); // the new run's results replace what the old one would have given
    auto state = std::make_shared<State>();
    const bool server = db.isServer();
    const QString source = db.source();
    const QByteArray copyTag = db.copyTag();
    QThread* worker = QThread::create([state, server, source, copyTag, work = std::move(work),
                                       hook = g_testHook] {
        if (hook)
            hook(state->progress);
        CatalogueDb own;
        own.setCopyTag(copyTag);
        // A cancel ends a wait for a team's server too, not only the loops after it.
        own.setStopFlag(&state->progress.cancelled);
        const bool opened = server ? own.OpenServer(source) : own.OpenCatalogue(source, QString());
        own.BindRecordset();
        if (!opened) { // the catalogue layer has logged why
            state->error = QStringLiteral("the catalogue cannot be opened");
            return;
        }
        state->ok = work(own, state->progress, &state->error);
    });
    g_workers.removeAll(nullptr);
    g_workers << worker;
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, state] {
        if (state != m_state)
            return; // cancelled, and told so then
        m_state.reset();
        m_poll.stop();
        emit finished(false, state->ok, state->error);
    });
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, worker, [] { waitForAll(); });
    m_state = state;
    emit progressed(0, 0);
    m_poll.start();
    if (m_bar)
        m_bar->show();
    if (m_cancelButton)
        m_cancelButton->show();
    worker->start();
}

void CheckRun::showOn(QProgressBar* bar, QAbstractButton* cancelButton)
{
    m_bar = bar;
    m_cancelButton = cancelButton;
    bar->hide();
    cancelButton->hide();
    connect(cancelButton, &QAbstractButton::clicked, this, &CheckRun::cancel);
    connect(this, &CheckRun::progressed, bar, [bar](qint64 done, qint64 total) {
        // An unknown total shows a busy bar; a million rows fit an int.
        bar->setRange(0, int(total));
        bar->setValue(int(std::min(done, total)));
    });
    connect(this, &CheckRun::finished, bar, &QWidget::hide);
    connect(this, &CheckRun::finished, cancelButton, &QWidget::hide);
}

void CheckRun::cancel()
{
    if (!m_state)
        return;
    drop();
    emit finished(true, false, QString());
}

void CheckRun::waitForAll()
{
    for (const QPointer<QThread>& worker : std::as_const(g_workers)) {
        if (worker)
            worker->wait();
    }
}

int CheckRun::workersRunning()
{
    int running = 0;
    for (const QPointer<QThread>& worker : std::as_const(g_workers))
        running += worker && !worker->isFinished();
    return running;
}
