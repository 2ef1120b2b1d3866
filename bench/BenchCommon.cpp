#include "BenchCommon.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace bench {

double bestOfMs(int runs, const std::function<void()>& run)
{
    return bestOfMs(
        runs, [] {}, run);
}

double bestOfMs(int runs, const std::function<void()>& prepare, const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

Best bestOfBoth(int runs, const std::function<void()>& floor, const std::function<void()>& figure,
                const std::function<void()>& prepare)
{
    Best best{1e300, 1e300};
    for (int i = 0; i < runs; ++i) {
        best.floor = std::min(best.floor, bestOfMs(1, floor));
        if (prepare)
            prepare();
        best.figure = std::min(best.figure, bestOfMs(1, figure));
    }
    return best;
}

void printFigure(const Figure& f)
{
    const double ratio = f.floor > 0 ? f.value / f.floor : 0;
    const QString verdict = f.reportOnly ? QStringLiteral("reported")
                            : f.holds    ? QStringLiteral("holds")
                                         : QStringLiteral("misses");
    // Below 10 the figures need their fractions: a round trip on loopback is a fraction of a
    // millisecond.
    const auto number = [&f](double value) {
        return QStringLiteral("%1 %2").arg(QString::number(value, 'f', value < 10 ? 3 : 1), f.unit);
    };
    std::printf("  %-58s %12s | %-44s %12s | %6.2fx | %-18s %s\n", qPrintable(f.what),
                qPrintable(number(f.value)), qPrintable(f.floorWhat), qPrintable(number(f.floor)),
                ratio, qPrintable(f.aim), qPrintable(verdict));
    std::printf("FIGURE\t%s\t%s\t%s\t%s\t%.2fx\t%s\t%s\n", qPrintable(f.what),
                qPrintable(number(f.value)), qPrintable(f.floorWhat), qPrintable(number(f.floor)),
                ratio, qPrintable(f.aim), qPrintable(verdict));
    std::fflush(stdout);
}

Figure ratioFigure(const QString& what, double value, const QString& unit, const QString& floorWhat,
                   double floor, double limit)
{
    Figure f{what, value, unit, floorWhat, floor, QStringLiteral("≤ %1x").arg(limit), false};
    f.holds = floor > 0 && value <= limit * floor;
    return f;
}

SyntheticOptions::SyntheticOptions(QCommandLineParser& parser)
    : m_parser(parser),
      m_data(QStringLiteral("data"), QStringLiteral("Folder for the synthetic catalogue."),
             QStringLiteral("dir"),
             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-data"))),
      m_runs(QStringLiteral("runs"), QStringLiteral("Best of N."), QStringLiteral("N"),
             QStringLiteral("3")),
      m_products(QStringLiteral("products"), QStringLiteral("Products in the catalogue."),
                 QStringLiteral("N"), QStringLiteral("1000000"))
{
    parser.addOptions({m_data, m_runs, m_products});
}

QString SyntheticOptions::folder() const
{
    return m_parser.value(m_data);
}

int SyntheticOptions::runs() const
{
    return std::max(1, m_parser.value(m_runs).toInt());
}

qint64 SyntheticOptions::products() const
{
    return std::max<qint64>(1, m_parser.value(m_products).toLongLong());
}

QString syntheticCatalogue(const QString& folder, qint64 products)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("synthetic-%1.dat").arg(products));
    // A file from an earlier run serves if catgen has not changed since.
    const QFileInfo made(path);
    if (made.exists() &&
        made.lastModified() >= QFileInfo(QStringLiteral(CATGEN_PATH)).lastModified())
        return path;
    std::printf("making %s with catgen ...\n", qPrintable(path));
    std::fflush(stdout);
    QProcess catgen;
    catgen.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    catgen.start(
        QStringLiteral(CATGEN_PATH),
        {QStringLiteral("--synthetic"), QString::number(products), QStringLiteral("--out"), path});
    if (!catgen.waitForFinished(-1) || catgen.exitCode() != 0)
        return {};
    return path;
}

qint64 fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

qint64 peakResidentBytes()
{
    // VmHWM, not getrusage: a process's ru_maxrss keeps, across exec, the size of
    // the parent it was forked from.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace bench
