// A long parts list in the parts-list window against the command over the same list, and the
// command's peak memory and time on a longer one. The catalogue is a small one (the parts
// tests' six products), so that the figures are the reading, the table and the chart, not the
// choosing. Usage:
//   bench_partslistwindow [--data DIR] [--runs N] [--lines N] [--memory-lines N]
// DIR (default: a "bench-data" folder beside this program) keeps the catalogue and the lists.

#include "PartsListWindow.h"

#include "BenchCommon.h"
#include "CatalogueDb.h"
#include "PartsListFixture.h"
#include "ReportListView.h"
#include "RunDirectory.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>

#include <cstdio>
#include <iterator>
#include <sys/resource.h>

namespace {

// The lines a list is made of, in turn: parts chosen, a part none passes, one the catalogue
// lacks, one not to be placed, a resistor set aside, an unreadable value.
const char* const kLineKinds[] = {
    "\"C%1\",\"10uF\",\"B\",\"1\",\"\",\"\"",       "\"C%1\",\"10uF\",\"6032\",\"2\",\"\",\"\"",
    "\"C%1\",\"10uF\",\"7343-31\",\"1\",\"\",\"\"", "\"C%1\",\"22uF\",\"B\",\"1\",\"12V\",\"\"",
    "\"C%1\",\"4.7uF\",\"\",\"1\",\"\",\"\"",       "\"C%1\",\"10uF\",\"B\",\"1\",\"\",\"DNP\"",
    "\"R%1\",\"10k\",\"R_0603\",\"1\",\"\",\"\"",   "\"C%1\",\"uF\",\"B\",\"1\",\"\",\"\"",
};

// Writes a list of `lines` lines (once: a later run finds it).
QString writeList(const QString& folder, int lines)
{
    const QString path = QDir(folder).filePath(QStringLiteral("bom-%1.csv").arg(lines));
    if (QFile::exists(path))
        return path;
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray csv = "\"Reference\",\"Value\",\"Footprint\",\"Qty\",\"Working voltage\",\"DNP\"\n";
    for (int i = 0; i < lines; ++i) {
        csv += QString::fromLatin1(kLineKinds[i % std::size(kLineKinds)]).arg(i + 1).toUtf8();
        csv += '\n';
        if (csv.size() > 1 << 20 && file.write(csv) == csv.size())
            csv.clear();
    }
    if (file.write(csv) != csv.size())
        return {};
    file.close();
    return QFile::rename(file.fileName(), path) ? path : QString();
}

struct CommandRun
{
    bool ok = false;
    double ms = 0;
};

// The command as a user runs it, its CSV to nowhere.
CommandRun runCommand(const QString& catalogue, const QString& list)
{
    QProcess command;
    command.setStandardOutputFile(QProcess::nullDevice());
    command.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    command.start(QStringLiteral(CHECK_EXECUTABLE),
                  {QStringLiteral("--parts-list"), list, QStringLiteral("--catalogue"), catalogue});
    const bool finished = command.waitForFinished(-1);
    CommandRun run;
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    run.ok = finished && command.exitStatus() == QProcess::NormalExit && command.exitCode() == 0;
    return run;
}

// The largest peak memory of the children waited for, in MB.
double childrenPeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("Folder for the catalogue and the lists."),
        QStringLiteral("DIR"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-data")));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Best of N."),
                                        QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption linesOption(QStringLiteral("lines"),
                                         QStringLiteral("Lines of the list the window opens."),
                                         QStringLiteral("N"), QStringLiteral("200000"));
    const QCommandLineOption memoryOption(
        QStringLiteral("memory-lines"), QStringLiteral("Lines of the list the memory is taken of."),
        QStringLiteral("N"), QStringLiteral("400000"));
    parser.addOptions({dataOption, runsOption, linesOption, memoryOption});
    parser.addHelpOption();
    parser.process(app);
    const QString folder = parser.value(dataOption);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int lines = std::max(1, parser.value(linesOption).toInt());
    const int memoryLines = std::max(1, parser.value(memoryOption).toInt());
    const QLocale english(QLocale::English);

    QDir().mkpath(folder);
    const QString catalogue = QDir(folder).filePath(QStringLiteral("parts-catalogue.dat"));
    QFile::remove(catalogue);
    const QString list = writeList(folder, lines);
    const QString longList = writeList(folder, memoryLines);
    if (!createPartsCatalogue(catalogue) || list.isEmpty() || longList.isEmpty()) {
        std::fprintf(stderr, "bench_partslistwindow: cannot write the catalogue or the lists\n");
        return 1;
    }

    // First, while this process is small: a child's peak counts what it was forked from.
    const CommandRun longRun = runCommand(catalogue, longList);
    const double peakMb = childrenPeakMb();
    const double fileMb = double(bench::fileSize(longList)) / 1048576.0;
    constexpr double kPeakAimMb = 400;
    bench::Figure memory{QStringLiteral("corvatin-check --parts-list, %1 lines: peak memory")
                             .arg(english.toString(memoryLines)),
                         peakMb,
                         QStringLiteral("MB"),
                         QStringLiteral("the list file's size"),
                         fileMb,
                         QStringLiteral("≤ %1 MB").arg(kPeakAimMb),
                         longRun.ok && peakMb <= kPeakAimMb};
    bench::printFigure(memory);

    // The window as the catalogue page opens it, shown offscreen; a run is the list opened,
    // checked, put in the table and the chart, and painted.
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("run")));
    setRunDirectory(QDir(folder).filePath(QStringLiteral("run")));
    QFile::remove(QDir(folder).filePath(QStringLiteral("run/corvatin-state.ini")));
    CatalogueDb db;
    if (!db.OpenCatalogue(catalogue, QString())) {
        std::fprintf(stderr, "bench_partslistwindow: cannot open the catalogue\n");
        return 1;
    }
    db.BindRecordset();
    bool failed = !longRun.ok;
    int shown = 0;
    const bench::Best best = bench::bestOfBoth(
        runs,
        [&] {
            if (!runCommand(catalogue, list).ok)
                failed = true;
        },
        [&] {
            PartsListWindow window(db);
            window.show();
            QApplication::processEvents();
            if (!window.openList(list))
                failed = true;
            // The check runs on a worker; the time counts until its rows are shown.
            while (window.isChecking())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            window.repaint();
            QApplication::processEvents();
            shown = window.findChild<ReportListView*>(QStringLiteral("positionList"))->rowCount();
        });
    std::printf("the command over %s lines: %.0f ms (%.2f s per 100,000 lines); over %s lines: "
                "%.0f ms (%.2f s per 100,000 lines); the window showed %d rows\n",
                qPrintable(english.toString(lines)), best.floor, best.floor / 1000 * 100000 / lines,
                qPrintable(english.toString(memoryLines)), longRun.ms,
                longRun.ms / 1000 * 100000 / memoryLines, shown);
    bench::printFigure(bench::ratioFigure(
        QStringLiteral("parts-list window, %1 lines (open, check, table, chart, paint)")
            .arg(english.toString(lines)),
        best.figure, QStringLiteral("ms"), QStringLiteral("corvatin-check --parts-list, same list"),
        best.floor, 1.3));
    return failed ? 1 : 0;
}
