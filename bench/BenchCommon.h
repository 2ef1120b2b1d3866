#pragma once

#include <QCommandLineOption>
#include <QString>

#include <functional>

// What every benchmark shares: best-of-N timing, the synthetic catalogues, and
// the figure lines that scripts/bench gathers into one table.
class QCommandLineParser;

namespace bench {

// The quickest of `runs` runs, in milliseconds. The quickest is the run that
// other programs on the machine disturbed least.
double bestOfMs(int runs, const std::function<void()>& run);
// The same, with `prepare` run untimed before each run.
double bestOfMs(int runs, const std::function<void()>& prepare, const std::function<void()>& run);

// The quickest runs of a floor and of a figure, taken in turns, so that both
// meet the machine in the same moods; `prepare` runs untimed before each run
// of the figure.
struct Best
{
    double floor = 0;
    double figure = 0;
};
Best bestOfBoth(int runs, const std::function<void()>& floor, const std::function<void()>& figure,
                const std::function<void()>& prepare = {});

// One line of the table: a figure, the floor measured beside it in the same
// run, and the aim. `holds` is what the aim says of the figure.
struct Figure
{
    QString what;
    double value = 0;
    QString unit; // "ms", "MB", ...
    QString floorWhat;
    double floor = 0; // same unit
    QString aim;      // as the table prints it, e.g. "≤ 1.5x"
    bool holds = false;
    bool reportOnly = false; // the aim is to report the ratio
};

// Prints the figure for a reader and as a tab-separated line starting with
// "FIGURE" for scripts/bench.
void printFigure(const Figure& figure);

// A ratio aim: figure ≤ limit × floor.
Figure ratioFigure(const QString& what, double value, const QString& unit, const QString& floorWhat,
                   double floor, double limit);

// The options of a benchmark over a synthetic catalogue, added to a parser:
// --data DIR (where the catalogue is kept between runs; default a "bench-data"
// folder beside the program), --runs N (best of N, default 3) and --products N
// (default a million). The values are read once the parser has processed.
class SyntheticOptions
{
public:
    explicit SyntheticOptions(QCommandLineParser& parser);
    QString folder() const;
    int runs() const;
    qint64 products() const;

private:
    QCommandLineParser& m_parser;
    QCommandLineOption m_data;
    QCommandLineOption m_runs;
    QCommandLineOption m_products;
};

// A synthetic catalogue of `products` products, made with catgen once and kept
// in `folder` for later runs.
QString syntheticCatalogue(const QString& folder, qint64 products);

qint64 fileSize(const QString& path);

// Peak resident memory of this process so far, in bytes; -1 when unknown.
qint64 peakResidentBytes();

} // namespace bench
