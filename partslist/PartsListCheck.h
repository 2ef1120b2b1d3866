#pragma once

#include "ApplicationCheck.h"
#include "PartsList.h"
#include "PartsListCatalogue.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class CatalogueDb;
struct CheckProgress;

// Each position of a parts list checked under its own conditions against the catalogue's
// parts of its capacitance, the best passing one chosen, and the board's sums.

enum class Preference
{
    Fit,   // lowest failure rate
    Price, // lowest known price
    Size,  // smallest case
};
// "fit", "price", "size": the command's words.
std::optional<Preference> preferenceByKey(const QString& key);

// A grade's place from the lowest (民品级 0) to the highest (军品级 3); -1 for one not listed.
int gradeRank(const QString& grade);
// The grades from the lowest.
QStringList gradesFromLowest();

struct ChoiceOptions
{
    CheckConditions conditions; // where a line gives none of its own
    Preference prefer = Preference::Fit;
    int lowestGrade = 0;       // gradeRank; 0 takes every grade, one not listed too
    bool smallerCases = false; // a smaller case than the footprint's fits as well
};

inline constexpr std::size_t kPassingKept = 100;

// A position's passing parts, as a constant list shared by the positions of a list that the
// same parts pass for: a long list names the same part under the same conditions many times,
// and each keeps up to kPassingKept of them.
class PassingParts
{
public:
    using const_iterator = std::vector<Candidate>::const_iterator;

    PassingParts() = default;
    explicit PassingParts(std::vector<Candidate> parts)
        : m_parts(std::make_shared<const std::vector<Candidate>>(std::move(parts)))
    {
    }

    std::size_t size() const { return m_parts ? m_parts->size() : 0; }
    bool empty() const { return size() == 0; }
    const Candidate& operator[](std::size_t i) const { return (*m_parts)[i]; }
    const_iterator begin() const { return m_parts ? m_parts->begin() : const_iterator(); }
    const_iterator end() const { return m_parts ? m_parts->end() : const_iterator(); }

private:
    std::shared_ptr<const std::vector<Candidate>> m_parts;
};

struct PositionChoice
{
    PartsListLine line;
    CheckConditions conditions;
    // The best kPassingKept of the passing parts, in the order of preference: on a catalogue
    // of a million products a position can have thousands, and nobody picks among those.
    PassingParts passing;
    int passingCount = 0; // all that pass
    int chosen = -1;      // into passing
    // Shared as the passing parts are; none when every part checked passes.
    std::shared_ptr<const Candidate> nearestMiss;
    QString reason; // why none is chosen; empty when one is
    // The part the line names (PartsListLine::partNumber), found in the catalogue and checked
    // under the line's conditions; none where it names none or the catalogue has no such part.
    // While it stands, it is the line's part, passing or not, and `passing` offers the others.
    std::shared_ptr<const Candidate> listed;
    bool listedPasses = false;
    QString listedFailure; // why the listed part does not pass: "不合格：降额"
    // What was read or assumed of the named part (another maker's, a grade left open), said in
    // the line's reason.
    QStringList listedNotes;
    bool picked = false; // another part taken by hand: the listed one no longer stands

    bool isListed() const { return listed && !picked; }
    // The part the line shows: the listed one while it stands, else the chosen one.
    const Candidate* shownPart() const
    {
        if (isListed())
            return listed.get();
        return chosen >= 0 && chosen < int(passing.size()) ? &passing[size_t(chosen)] : nullptr;
    }
    // The line's part where it passes.
    const Candidate* choice() const { return isListed() && !listedPasses ? nullptr : shownPart(); }
    // The best passing part for a listed part that fails; none otherwise.
    const Candidate* alternative() const
    {
        return isListed() && !listedPasses && !passing.empty() ? &passing[0] : nullptr;
    }
};

// A part as the alternative column and the reasons name it: "CA45 16V B 工业级".
QString partName(const CheckProduct& product);

// What the command's verdict column says: pass, fail (no part passes, or the listed part does
// not), unreadable or not_fitted (marked not to be placed).
QString positionVerdictKey(const PositionChoice& position);

struct BoardTotals
{
    int positions = 0; // those to be placed
    int notFitted = 0; // marked not to be placed, in none of the sums
    int chosen = 0;
    int failed = 0;
    int unreadable = 0;
    double fit = 0;        // Σ quantity × FIT of the chosen parts
    double mtbfHours = 0;  // 10⁹ / fit; infinite for a fit of 0
    double boardPrice = 0; // Σ quantity × price, of the prices known
    int missingPrices = 0; // chosen positions without a price
};
BoardTotals boardTotals(const std::vector<PositionChoice>& positions);

// One position: its conditions, its candidates checked, the best by the preference chosen.
PositionChoice choosePart(const PartsListLine& line, PartsListCatalogue& catalogue,
                          const ChoiceOptions& options, QString* error);

// Every position of the list; false (with the reason, for the log) when the catalogue cannot
// be read. Positions alike in all the choice reads (capacitance, rating, footprint and
// conditions) are checked once and share their parts. With a progress, each position counts a
// step, and a cancel stops the check (false).
bool checkPartsList(CatalogueDb& db, const PartsList& list, const ChoiceOptions& options,
                    std::vector<PositionChoice>* positions, QString* error,
                    CheckProgress* progress = nullptr);
// The same, the list's lines moved into the positions rather than copied.
bool checkPartsList(CatalogueDb& db, PartsList&& list, const ChoiceOptions& options,
                    std::vector<PositionChoice>* positions, QString* error,
                    CheckProgress* progress = nullptr);

// The conditions a list is checked under where neither it nor the user gives any: those the
// application check window shows on its first run.
ConditionTexts defaultConditionTexts();

// The table of the command's output and of an export: its column names, and one position's
// fields. Of the line's part (the listed one, else the chosen one): capacity, voltage, case,
// model, grade, margin, FIT and prices; the reason says why none is chosen, why the listed part
// fails, or that the part's price is missing. Then, after the reason so that the columns
// before keep their places, the source (listed or chosen; empty for a line with no part to
// find) and the alternative to a listed part that fails.
QStringList positionRecordHeader();
QStringList positionRecord(const PositionChoice& position);
// The columns of positionRecord that hold texts from the file or the catalogue, and those that
// hold numbers (when not empty).
inline constexpr int kPositionTextColumns[] = {0, 2, 5, 6, 7, 13, 15};
inline constexpr int kPositionNumberColumns[] = {1, 3, 4, 8, 9, 10, 11};
// One position as a line of the command's CSV, its texts made safe, without the line break.
QString positionCsvLine(const PositionChoice& position);

// A text in pieces of at most `limit` characters for a sheet's cells, each cut after a comma or
// space where there is one, so that no reference is split; one piece when it fits.
QStringList cellPieces(const QString& text, int limit);
