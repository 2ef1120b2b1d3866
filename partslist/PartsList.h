#pragma once

#include "PartValues.h"
#include "PartsListFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// One position of a parts list: a line of the file that is (or looks like) a tantalum part.
struct PartsListLine
{
    int fileRow = 0; // 1-based, as a spreadsheet numbers it
    QString reference;
    int quantity = 1;
    QString valueText;     // as written
    QString footprintText; // as written
    // The part the list names, as written: its model column's text, else an ordering code in
    // its value column ("CA45-B-16V-10μF-K"); empty when it names none. Which catalogue part
    // it is, is the check's to find: the file alone cannot tell a model's hyphen from a field's.
    QString partNumber;
    QString gradeText; // the grade column's text, as written
    std::optional<double> microfarads;
    std::optional<double> ratedVolts; // the least the part must be rated for
    Footprint footprint;
    // The line's own conditions; what is empty is the defaults'.
    std::optional<double> workingVolts;
    std::optional<double> rippleMilliamps;
    std::optional<double> rippleKilohertz;
    std::optional<double> ambientCelsius;
    QString reason; // why the line cannot be checked; empty when it can
    // Marked not to be placed (a DNP column, "不贴" in its remarks, a quantity of 0): kept in
    // the list's place, given no part and counted in no total. notFittedBy says by what.
    bool notFitted = false;
    QString notFittedBy;
    // Where the list disagrees with itself (a quantity against its references): said beside
    // the line's reason and shown as a warning.
    QString warning;
    // What the list left open and how it was read, said beside the line's reason.
    QStringList assumed;
    bool isReadable() const { return reason.isEmpty(); }
    // The warning and what was assumed, for the end of the line's reason; empty when neither.
    QString notes() const;
};

struct PartsList
{
    std::vector<PartsListLine> lines;
    int otherParts = 0; // lines of other parts, set aside
};

// The most positions a list may have: a board's list is hundreds, a whole product's some
// thousands; past this a file is not one (each position costs its line and its check).
inline constexpr std::size_t kMostPositions = 1000000;

// The rows of a list, visited row by row (once to find the titles and the value column, again
// to read the lines): false with a short text for the user when they cannot be read.
using RowSource = std::function<bool(const RowVisitor& visit, QString* error)>;

// The positions of a list's rows: columns found by their titles (Chinese or English, any case),
// in the first rows. False with a short text for the user when no title row names a value
// column (the file is not a parts list), or the list is longer than kMostPositions.
bool readPartsListFrom(const RowSource& rows, PartsList* list, QString* error);

// The same of a table of cells.
bool readPartsListRows(const CellRows& rows, PartsList* list, QString* error);

// The same from a file (visitCellRows), which is read a row at a time: memory grows with the
// positions, not with the file's cells.
bool readPartsList(const QString& path, PartsList* list, QString* error);
