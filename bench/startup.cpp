// How long the program takes from its start to a filled, painted result list
// with the bundled catalogue, next to a program that shows an empty frameless
// 800x570 window and paints it. Both are this program, started anew for every
// run, so that both load the same libraries; the time runs from the start of
// the process to the child's word that it is done. The splash stays open for
// its own 2 seconds; the list is filled and painted behind it well before.
// Usage:
//   bench_startup [--runs N]
//   bench_startup --window | --main-window RUNDIR | --program RUNDIR  (the children)

#include "BenchCommon.h"
#include "CatalogueDb.h"
#include "CataloguePage.h"
#include "MainWindow.h"
#include "MessageWindow.h"
#include "ProcessState.h"
#include "ProgramLook.h"
#include "ReportListView.h"
#include "RunDirectory.h"
#include "ShowMessage.h"
#include "XlsWriter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QPaintEvent>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Says it is done and ends at once: tearing the window down is no part of starting up.
[[noreturn]] void done()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    _exit(0);
}

// Calls done() once the watched widget has painted, after `armed` is set.
class PaintWatch : public QObject
{
public:
    bool armed = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (armed && event->type() == QEvent::Paint) {
            armed = false;
            QTimer::singleShot(0, [] { done(); }); // after the paint itself
        }
        return false;
    }
};

class EmptyWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QTimer::singleShot(0, [] { done(); });
    }
};

int emptyWindow(int argc, char* argv[])
{
    QApplication app(argc, argv);
    EmptyWindow window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.resize(800, 570);
    window.show();
    return app.exec();
}

// The program as main.cpp starts it, told to report when its list is painted;
// or, with `catalogue` false, its main window alone, shown and painted, with
// no start-up sequence (no catalogue, no splash): what the window itself costs.
int program(int argc, char* argv[], const QString& runDirectory, bool catalogue)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Corvatin"));
    app.setWindowIcon(QIcon(QStringLiteral(":/icon/corvatin-256.png")));
    applyProgramLook();
    setRunDirectory(runDirectory);

    createProcessState();
    processState().xlsWriter = XlsWriter::Create();
    setMessageWindowRunner(&MessageWindow::run);

    CatalogueDb db;
    MainWindow window(db);
    PaintWatch watch;
    if (!catalogue) {
        watch.armed = true;
        window.installEventFilter(&watch);
        window.show();
        return app.exec();
    }
    window.cataloguePage()->resultList()->viewport()->installEventFilter(&watch);
    QObject::connect(&window, &MainWindow::initialFillFinished, [&] {
        if (window.cataloguePage()->resultList()->rowCount() == 0) {
            std::fputs("empty list\n", stdout);
            _exit(1);
        }
        watch.armed = true;
    });
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    QTimer::singleShot(0, &window, &MainWindow::Created);
    return app.exec();
}

// Wall time from starting the child to its "ready", in milliseconds; -1 when it failed.
double timeChild(const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QByteArray said;
    while (!said.contains('\n') && child.waitForReadyRead(30000))
        said += child.readAllStandardOutput();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    child.waitForFinished();
    return said.startsWith("ready") ? ms : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--window") == 0)
            return emptyWindow(argc, argv);
        if (qstrcmp(argv[i], "--program") == 0 && i + 1 < argc)
            return program(argc, argv, QString::fromLocal8Bit(argv[i + 1]), true);
        if (qstrcmp(argv[i], "--main-window") == 0 && i + 1 < argc)
            return program(argc, argv, QString::fromLocal8Bit(argv[i + 1]), false);
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Starts of each (best is kept)."),
                                        QStringLiteral("n"), QStringLiteral("10"));
    parser.addOption(runsOption);
    parser.process(app);
    const int runs = qMax(1, parser.value(runsOption).toInt());

    // A run directory of its own with a copy of the bundled catalogue, so that
    // the program's own stays as built.
    QTemporaryDir runDirectory;
    QDir(runDirectory.path()).mkpath(QStringLiteral("db"));
    const QString bundled = QStringLiteral(CORVATIN_RUN_DIR "/db/vornix.dat");
    if (!QFile::copy(bundled, runDirectory.filePath(QStringLiteral("db/vornix.dat")))) {
        std::fprintf(stderr, "no catalogue at %s\n", qPrintable(bundled));
        return 1;
    }

    double window = 1e300, mainWindow = 1e300, started = 1e300;
    for (int i = 0; i < runs; ++i) {
        // Taken in turns, so that all meet the machine in the same moods.
        const double w = timeChild({QStringLiteral("--window")});
        const double m = timeChild({QStringLiteral("--main-window"), runDirectory.path()});
        const double p = timeChild({QStringLiteral("--program"), runDirectory.path()});
        if (w < 0 || m < 0 || p < 0) {
            std::fprintf(stderr, "a child failed\n");
            return 1;
        }
        window = std::min(window, w);
        mainWindow = std::min(mainWindow, m);
        started = std::min(started, p);
    }
    std::printf("start-up, best of %d starts, platform %s\n", runs,
                qgetenv("QT_QPA_PLATFORM").constData());
    bench::printFigure(bench::ratioFigure(
        QStringLiteral("start-up to a filled, painted list (bundled catalogue)"), started,
        QStringLiteral("ms"), QStringLiteral("an empty frameless 800x570 window painted"), window,
        1.3));
    // Where the difference lies: the main window with its pages and pictures,
    // shown and painted, without the start-up sequence.
    std::printf("  of which the main window alone, shown and painted: %.1f ms; the start-up "
                "sequence (catalogue, filter lists, first query, list, splash): %.1f ms\n",
                mainWindow, started - mainWindow);
    return 0;
}
