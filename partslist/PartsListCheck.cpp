#include "PartsListCheck.h"

#include "CheckProgress.h"
#include "CsvText.h"
#include "FailureRate.h"
#include "Numbers.h"
#include "TantalumRules.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <tuple>

namespace {

bool fitsWithin(double value, double nominal, double tolerance)
{
    return std::abs(value - nominal) <= tolerance + 1e-9;
}

bool notLarger(double value, double limit, double tolerance)
{
    return value <= limit + tolerance + 1e-9;
}

// A passing part by its place in the order of preference: what the user prefers, then the
// other two, then the product's id, so that a list gives the same choice every time.
struct Ranked
{
    std::tuple<double, double, double, qint64> key;
    std::uint32_t part; // of the capacitance's parts
    const PartRun* run;
    bool operator<(const Ranked& other) const { return key < other.key; }
};

Ranked ranked(Preference prefer, const CheckResult& r, const CataloguePart& part, std::uint32_t i,
              const PartRun& run)
{
    constexpr double unknown = std::numeric_limits<double>::infinity();
    const double fit = r.fit;
    const double price = part.price.value_or(unknown);
    const double size = run.box ? run.box->length * run.box->width : unknown;
    const qint64 id = part.product.productId;
    switch (prefer) {
    case Preference::Price:
        return {std::tuple(price, fit, size, id), i, &run};
    case Preference::Size:
        return {std::tuple(size, fit, price, id), i, &run};
    case Preference::Fit:
        break;
    }
    return {std::tuple(fit, price, size, id), i, &run};
}

// Drops all but the best kPassingKept, in no order.
void keepBest(std::vector<Ranked>& passing)
{
    if (passing.size() <= kPassingKept)
        return;
    std::nth_element(passing.begin(), passing.begin() + std::ptrdiff_t(kPassingKept),
                     passing.end());
    passing.erase(passing.begin() + std::ptrdiff_t(kPassingKept), passing.end());
}

// The outline a case letter stands for in a series: its own, else the smallest of any series.
std::optional<CaseBox> letterBox(const QHash<RatingKey, CaseBox>& boxes, const QString& model,
                                 const QString& letter)
{
    const auto own = boxes.constFind(ratingKey(model, letter));
    if (own != boxes.constEnd())
        return own.value();
    std::optional<CaseBox> smallest;
    for (auto it = boxes.constBegin(); it != boxes.constEnd(); ++it) {
        if (it.key().second == letter &&
            (!smallest || it->length * it->width < smallest->length * smallest->width))
            smallest = it.value();
    }
    return smallest;
}

// A list's bare case letter as the size it names: the catalogue's chip series' size of the
// letter, else the EIA letter's; matched to every series' cases by their outlines, as an EIA
// size is. A leaded case's number stays a name.
Footprint letterAsSize(const Footprint& footprint, const PartsListCatalogue& catalogue)
{
    const QString& letter = footprint.caseCode;
    if (letter.size() != 1 || !letter.front().isLetter())
        return footprint;
    Footprint size;
    if (const std::optional<CaseBox> box = catalogue.letterSize(letter)) {
        size.length = box->length;
        size.width = box->width;
        size.height = box->height;
    } else if (const std::optional<Footprint> eia = eiaLetterFootprint(letter.toUpper())) {
        size = *eia;
    } else {
        return footprint;
    }
    size.letter = letter;
    return size;
}

// Whether a run's parts fit the footprint: they share a series, a case and its outline.
bool caseFits(const PartRun& run, const CheckProduct& p, const Footprint& f,
              const QHash<RatingKey, CaseBox>& boxes, bool smaller)
{
    const std::optional<CaseBox>& box = run.box;
    if (f.isEmpty())
        return true;
    if (!f.caseCode.isEmpty()) {
        if (p.caseCode.compare(f.caseCode, Qt::CaseInsensitive) == 0)
            return true;
        if (!smaller || !box)
            return false;
        const std::optional<CaseBox> limit = letterBox(boxes, p.model, f.caseCode);
        return limit && box->length <= limit->length + 1e-9 && box->width <= limit->width + 1e-9 &&
               (!limit->height || !box->height || *box->height <= *limit->height + 1e-9);
    }
    if (!box)
        return !f.letter.isEmpty() && p.caseCode.compare(f.letter, Qt::CaseInsensitive) == 0;
    const CaseBox& b = *box;
    if (smaller) {
        return notLarger(b.length, f.length, b.lengthTolerance) &&
               notLarger(b.width, f.width, b.widthTolerance) &&
               (!f.height || !b.height || notLarger(*b.height, *f.height, b.heightTolerance));
    }
    // A footprint's height ("7343-31") is the most its outline allows: a lower case fits.
    return fitsWithin(b.length, f.length, b.lengthTolerance) &&
           fitsWithin(b.width, f.width, b.widthTolerance) &&
           (!f.height || !b.height || notLarger(*b.height, *f.height, b.heightTolerance));
}

// The line's conditions over the defaults, through the one reading of the check's conditions,
// so that a line's 300 ℃ is refused as the window refuses it.
std::optional<CheckConditions> lineConditions(const PartsListLine& line,
                                              const CheckConditions& defaults, QString* error)
{
    auto text = [](double value) { return QString::number(value, 'g', 17); };
    const ConditionTexts texts{
        text(line.workingVolts.value_or(defaults.workingVolts)),
        text(line.rippleMilliamps.value_or(defaults.rippleMilliamps)),
        text(line.rippleKilohertz.value_or(defaults.rippleKilohertz)),
        text(line.ambientCelsius.value_or(defaults.ambientCelsius)),
        text(defaults.seriesOhmsPerVolt),
        QString::fromUtf16(kVoltageDerating[defaults.level].name),
        QString::fromLatin1(kFailureEnvironments[defaults.environment].code)};
    return readConditions(texts, error);
}

// The nearest miss: a part that failed by the least, before one that could not be checked at
// all; the lower id among equals, whatever order the parts come in.
bool isNearerMiss(const CheckResult& r, const CheckResult& m)
{
    const bool failed = r.verdict == CheckVerdict::Fail;
    const bool missFailed = m.verdict == CheckVerdict::Fail;
    if (failed != missFailed)
        return failed;
    if (failed && r.margin != m.margin)
        return r.margin > m.margin;
    return r.product.productId < m.product.productId;
}

QString productName(const CheckProduct& p)
{
    return QStringLiteral("%1 %2 %3V")
        .arg(p.model, p.caseCode, p.voltage ? formatReal(*p.voltage) : QStringLiteral("?"));
}

} // namespace

QString partName(const CheckProduct& p)
{
    return QStringLiteral("%1 %2V %3 %4")
        .arg(p.model, p.voltage ? formatReal(*p.voltage) : QStringLiteral("?"), p.caseCode, p.grade)
        .trimmed();
}

std::optional<Preference> preferenceByKey(const QString& key)
{
    if (key == u"fit")
        return Preference::Fit;
    if (key == u"price")
        return Preference::Price;
    if (key == u"size")
        return Preference::Size;
    return std::nullopt;
}

int gradeRank(const QString& grade)
{
    // kGradeQualities lists the grades from the highest.
    for (int i = 0; i < kGradeQualityCount; ++i) {
        if (grade == QStringView(kGradeQualities[i].grade))
            return kGradeQualityCount - 1 - i;
    }
    return -1;
}

QStringList gradesFromLowest()
{
    QStringList grades;
    for (int i = kGradeQualityCount - 1; i >= 0; --i)
        grades << QString::fromUtf16(kGradeQualities[i].grade);
    return grades;
}

QString positionVerdictKey(const PositionChoice& position)
{
    if (position.line.notFitted)
        return QStringLiteral("not_fitted");
    if (!position.line.isReadable())
        return QStringLiteral("unreadable");
    return position.choice() ? QStringLiteral("pass") : QStringLiteral("fail");
}

namespace {

// The part a line names, among the parts of its capacitance (held by the catalogue, checked
// under the line's conditions): its model, case, voltage and grade as the list gives them;
// what the list leaves open (a grade, or a model's case or voltage) is the one the preference
// takes among those the catalogue has, and said. None found, the line is chosen for as any.
void findListed(PositionChoice& position, PartsListCatalogue& catalogue, const CapacityParts& all,
                const ChoiceOptions& options)
{
    const PartsListLine& line = position.line;
    const QString text = line.partNumber.trimmed();
    if (text.isEmpty())
        return;
    auto notFound = [&position, &text] {
        position.listedNotes
            << QStringLiteral("产品目录中无清单指定的“%1”，按容量、电压、封装选型").arg(text);
    };
    const QString model = catalogue.modelBeginning(text);
    if (model.isEmpty()) {
        notFound();
        return;
    }
    // What the list fixes of the part: an ordering code all but the grade, a model alone its
    // series, the line's columns the rest.
    QString caseCode = line.footprint.caseCode;
    std::optional<double> volts = line.ratedVolts;
    const bool codeGiven = text.size() > model.size();
    if (codeGiven) {
        const std::optional<OrderingCode> code = readOrderingCode(text, model);
        if (!code ||
            std::abs(code->microfarads - line.microfarads.value_or(0)) > 1e-9 * code->microfarads) {
            notFound();
            return;
        }
        caseCode = code->caseCode;
        volts = code->ratedVolts;
    }
    const QString grade = line.gradeText.trimmed();
    const Footprint footprint = letterAsSize(line.footprint, catalogue);
    struct Match
    {
        std::uint32_t part;
        const PartRun* run;
    };
    std::vector<Match> matches;
    for (const PartRun& run : all.runs) {
        const CheckProduct& first = all.parts[run.parts.front()].product;
        if (first.model.compare(model, Qt::CaseInsensitive) != 0)
            continue;
        if (!caseCode.isEmpty() ? first.caseCode.compare(caseCode, Qt::CaseInsensitive) != 0
                                : !caseFits(run, first, footprint, catalogue.boxes(), false))
            continue;
        for (const std::uint32_t i : run.parts) {
            const CheckProduct& p = all.parts[i].product;
            if (volts && (!p.voltage || std::abs(*p.voltage - *volts) > 1e-9 * *volts))
                continue;
            if (!grade.isEmpty() && p.grade.trimmed() != grade)
                continue;
            matches.push_back({i, &run});
        }
    }
    if (matches.empty()) {
        notFound();
        return;
    }
    // A grade left open is taken at the lowest one asked for or above, where the part has one.
    if (grade.isEmpty() && options.lowestGrade > 0) {
        std::vector<Match> graded;
        std::copy_if(matches.begin(), matches.end(), std::back_inserter(graded),
                     [&all, &options](const Match& m) {
                         return gradeRank(all.parts[m.part].product.grade) >= options.lowestGrade;
                     });
        if (!graded.empty())
            matches = std::move(graded);
    }
    // The one the preference takes: the best passing, else the nearest miss.
    auto better = [&](const Match& m, const Match& than) {
        const CheckResult& r = catalogue.check(m.part);
        // Checked before, so the call adds nothing and r stays valid.
        const CheckResult& b = catalogue.check(than.part);
        const bool passes = r.verdict == CheckVerdict::Pass;
        if (passes != (b.verdict == CheckVerdict::Pass))
            return passes;
        if (!passes)
            return isNearerMiss(r, b);
        return ranked(options.prefer, r, all.parts[m.part], m.part, *m.run) <
               ranked(options.prefer, b, all.parts[than.part], than.part, *than.run);
    };
    const Match* best = &matches.front();
    for (const Match& m : matches) {
        if (better(m, *best))
            best = &m;
    }
    const CheckResult& r = catalogue.check(best->part);
    const CheckProduct& p = r.product;
    position.listed = std::make_shared<const Candidate>(
        Candidate{r, all.parts[best->part].price, best->run->box});
    position.listedPasses = r.verdict == CheckVerdict::Pass;
    if (!position.listedPasses) {
        position.listedFailure = verdictText(r);
    } else if (options.lowestGrade > 0 && gradeRank(p.grade) < options.lowestGrade) {
        position.listedPasses = false;
        position.listedFailure =
            QStringLiteral("不合格：等级低于%1").arg(gradesFromLowest().value(options.lowestGrade));
    }
    // Said where the list left a choice the catalogue offers.
    auto open = [&matches, &all](auto field) {
        for (const Match& m : matches) {
            if (field(all.parts[m.part].product) != field(all.parts[matches[0].part].product))
                return true;
        }
        return false;
    };
    auto assumed = [&position](const QString& field, const QString& taken) {
        position.listedNotes << QStringLiteral("清单未指定%1，按%2").arg(field, taken);
    };
    if (caseCode.isEmpty() && open([](const CheckProduct& c) { return c.caseCode; }))
        assumed(QStringLiteral("壳号"), p.caseCode);
    if (!volts && open([](const CheckProduct& c) { return c.voltage; }))
        assumed(QStringLiteral("额定电压"), formatReal(p.voltage.value_or(0)) + u'V');
    if (grade.isEmpty() && open([](const CheckProduct& c) { return c.grade; }))
        assumed(QStringLiteral("等级"), p.grade);
}

} // namespace

BoardTotals boardTotals(const std::vector<PositionChoice>& positions)
{
    BoardTotals t;
    for (const PositionChoice& p : positions) {
        if (p.line.notFitted) {
            ++t.notFitted;
            continue;
        }
        ++t.positions;
        if (!p.line.isReadable()) {
            ++t.unreadable;
            continue;
        }
        const Candidate* c = p.choice();
        if (!c) {
            ++t.failed;
            continue;
        }
        ++t.chosen;
        t.fit += p.line.quantity * c->result.fit;
        if (c->price)
            t.boardPrice += p.line.quantity * *c->price;
        else
            ++t.missingPrices;
    }
    t.mtbfHours = t.fit > 0 ? 1e9 / t.fit : std::numeric_limits<double>::infinity();
    return t;
}

namespace {

// A position's choice for its line.
void chooseFor(PositionChoice& position, PartsListCatalogue& catalogue,
               const ChoiceOptions& options, QString* error)
{
    const PartsListLine& line = position.line;
    position.conditions = options.conditions;
    if (line.notFitted || !line.isReadable())
        return;
    QString message;
    const std::optional<CheckConditions> conditions =
        lineConditions(line, options.conditions, &message);
    if (!conditions) {
        position.line.reason = message;
        return;
    }
    position.conditions = *conditions;
    const CapacityParts* all = nullptr;
    if (!catalogue.candidates(*line.microfarads, &all, error)) {
        position.reason = QStringLiteral("无法读取产品目录");
        return;
    }
    catalogue.checkUnder(*conditions);
    findListed(position, catalogue, *all, options);
    // A grade the list gives is the least any part put in its place has: no buyer puts an
    // industrial part where a military one was drawn.
    const int lowestGrade = std::max(options.lowestGrade, gradeRank(line.gradeText.trimmed()));
    if (lowestGrade > options.lowestGrade && !position.listedPasses)
        position.listedNotes
            << QStringLiteral("按清单等级%1及以上选型").arg(gradesFromLowest().value(lowestGrade));
    if (all->parts.empty()) {
        position.reason = QStringLiteral("目录中无此容量的产品");
        return;
    }
    int fitting = 0;
    int checked = 0;
    std::optional<std::pair<std::uint32_t, const PartRun*>> nearest; // part and its run
    std::vector<Ranked> passing;
    const Footprint footprint = letterAsSize(line.footprint, catalogue);
    for (const PartRun& run : all->runs) {
        if (!caseFits(run, all->parts[run.parts.front()].product, footprint, catalogue.boxes(),
                      options.smallerCases))
            continue;
        // The parts rated for the line's voltage, or all when it gives none.
        auto from = run.parts.begin();
        if (line.ratedVolts) {
            const double least = *line.ratedVolts * (1 - 1e-9);
            from = std::partition_point(from, run.parts.end(), [&](std::uint32_t i) {
                const std::optional<double>& volts = all->parts[i].product.voltage;
                return !volts || *volts < least;
            });
        }
        for (auto i = from; i != run.parts.end(); ++i) {
            const CataloguePart& c = all->parts[*i];
            ++fitting;
            if (lowestGrade > 0 && gradeRank(c.product.grade) < lowestGrade)
                continue;
            ++checked;
            const CheckResult& r = catalogue.check(*i);
            if (r.verdict == CheckVerdict::Pass) {
                ++position.passingCount;
                passing.push_back(ranked(options.prefer, r, c, *i, run));
                if (passing.size() == 2 * kPassingKept)
                    keepBest(passing);
            } else if (!nearest ||
                       // Checked before, so the call adds nothing and r stays valid.
                       isNearerMiss(r, catalogue.check(nearest->first))) {
                nearest = {*i, &run};
            }
        }
    }
    if (nearest) {
        position.nearestMiss = std::make_shared<const Candidate>(
            Candidate{catalogue.check(nearest->first), all->parts[nearest->first].price,
                      nearest->second->box});
    }
    if (fitting == 0) {
        position.reason = QStringLiteral("无额定电压与封装相符的产品");
        return;
    }
    if (checked == 0) {
        position.reason =
            QStringLiteral("无%1及以上等级的产品").arg(gradesFromLowest().value(lowestGrade));
        return;
    }
    if (passing.empty()) {
        const CheckResult& r = position.nearestMiss->result;
        position.reason = r.verdict == CheckVerdict::Fail
                              ? QStringLiteral("无合格产品：最接近的%1不满足%2")
                                    .arg(productName(r.product), ruleName(r.failedRule))
                              : QStringLiteral("无合格产品：%1").arg(verdictText(r));
        return;
    }
    keepBest(passing);
    std::sort(passing.begin(), passing.end());
    std::vector<Candidate> kept;
    kept.reserve(passing.size());
    for (const Ranked& p : passing)
        kept.push_back(Candidate{catalogue.check(p.part), all->parts[p.part].price, p.run->box});
    position.passing = PassingParts(std::move(kept));
    position.chosen = 0;
    return;
}

// What a position's choice reads of its line, so that positions alike are checked once.
using ChoiceKey =
    std::tuple<double, std::optional<double>, QString, QString, double, double,
               std::optional<double>, QString, std::optional<double>, std::optional<double>,
               std::optional<double>, std::optional<double>, QString, QString>;

ChoiceKey choiceKey(const PartsListLine& l)
{
    const Footprint& f = l.footprint;
    return {l.microfarads.value_or(0),
            l.ratedVolts,
            f.caseCode,
            f.eiaCode,
            f.length,
            f.width,
            f.height,
            f.letter,
            l.workingVolts,
            l.rippleMilliamps,
            l.rippleKilohertz,
            l.ambientCelsius,
            l.partNumber,
            l.gradeText};
}

// Each position's choice for its line.
bool checkPositions(CatalogueDb& db, const ChoiceOptions& options,
                    std::vector<PositionChoice>* positions, QString* error, CheckProgress* progress)
{
    PartsListCatalogue catalogue(db);
    if (!catalogue.load(error))
        return false;
    if (progress)
        progress->expect(qint64(positions->size()));
    // The positions by capacitance and then by their own conditions, so that the catalogue
    // holds the parts of one capacitance at a time and checks each once per rail; each result
    // goes to its line's place.
    std::vector<std::size_t> order(positions->size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto key = [positions](std::size_t i) {
        const PartsListLine& l = (*positions)[i].line;
        const double none = -std::numeric_limits<double>::infinity();
        return std::tuple(l.microfarads.value_or(none), l.workingVolts.value_or(none),
                          l.rippleMilliamps.value_or(none), l.rippleKilohertz.value_or(none),
                          l.ambientCelsius.value_or(none));
    };
    std::stable_sort(order.begin(), order.end(),
                     [&key](std::size_t a, std::size_t b) { return key(a) < key(b); });
    // The choices made for the capacitance in hand, by what they read of their lines.
    std::map<ChoiceKey, std::size_t> made;
    std::optional<double> capacitance;
    for (const std::size_t i : order) {
        if (progress) {
            if (progress->isCancelled()) {
                *error = QStringLiteral("cancelled");
                return false;
            }
            progress->step();
        }
        PositionChoice& p = (*positions)[i];
        std::optional<ChoiceKey> alike;
        if (!p.line.notFitted && p.line.isReadable()) {
            if (capacitance != p.line.microfarads) {
                made.clear();
                capacitance = p.line.microfarads;
            }
            alike = choiceKey(p.line);
            if (const auto found = made.find(*alike); found != made.end()) {
                const PositionChoice& same = (*positions)[found->second];
                p.conditions = same.conditions;
                p.passing = same.passing;
                p.passingCount = same.passingCount;
                p.chosen = same.chosen;
                p.nearestMiss = same.nearestMiss;
                p.reason = same.reason;
                p.listed = same.listed;
                p.listedPasses = same.listedPasses;
                p.listedFailure = same.listedFailure;
                p.listedNotes = same.listedNotes;
                continue;
            }
        }
        error->clear();
        chooseFor(p, catalogue, options, error);
        if (!error->isEmpty())
            return false;
        // A line whose conditions were refused has its own reason.
        if (alike && p.line.isReadable())
            made.emplace(std::move(*alike), i);
    }
    return true;
}

} // namespace

PositionChoice choosePart(const PartsListLine& line, PartsListCatalogue& catalogue,
                          const ChoiceOptions& options, QString* error)
{
    PositionChoice position;
    position.line = line;
    chooseFor(position, catalogue, options, error);
    return position;
}

bool checkPartsList(CatalogueDb& db, const PartsList& list, const ChoiceOptions& options,
                    std::vector<PositionChoice>* positions, QString* error, CheckProgress* progress)
{
    positions->clear();
    positions->resize(list.lines.size());
    for (std::size_t i = 0; i < list.lines.size(); ++i)
        (*positions)[i].line = list.lines[i];
    return checkPositions(db, options, positions, error, progress);
}

bool checkPartsList(CatalogueDb& db, PartsList&& list, const ChoiceOptions& options,
                    std::vector<PositionChoice>* positions, QString* error, CheckProgress* progress)
{
    positions->clear();
    positions->resize(list.lines.size());
    for (std::size_t i = 0; i < list.lines.size(); ++i)
        (*positions)[i].line = std::move(list.lines[i]);
    list.lines = {};
    return checkPositions(db, options, positions, error, progress);
}

ConditionTexts defaultConditionTexts()
{
    return {QStringLiteral("12"), QStringLiteral("0"),   QStringLiteral("100"),
            QStringLiteral("85"), QStringLiteral("0.1"), QStringLiteral("II"),
            QStringLiteral("GB")};
}

QStringList positionRecordHeader()
{
    return {
        QStringLiteral("reference"),  QStringLiteral("quantity"),   QStringLiteral("value"),
        QStringLiteral("capacity"),   QStringLiteral("voltage"),    QStringLiteral("case"),
        QStringLiteral("model"),      QStringLiteral("grade"),      QStringLiteral("margin"),
        QStringLiteral("fit"),        QStringLiteral("unit_price"), QStringLiteral("line_price"),
        QStringLiteral("verdict"),    QStringLiteral("reason"),     QStringLiteral("source"),
        QStringLiteral("alternative")};
}

QStringList positionRecord(const PositionChoice& position)
{
    const PartsListLine& line = position.line;
    QStringList fields{line.reference, QString::number(line.quantity), line.valueText};
    const Candidate* c = position.shownPart();
    QString reason = line.notFitted      ? QStringLiteral("不贴装（%1）").arg(line.notFittedBy)
                     : line.isReadable() ? position.reason
                                         : line.reason;
    if (c) {
        const CheckProduct& p = c->result.product;
        fields << formatReal(p.capacity) << (p.voltage ? formatReal(*p.voltage) : QString())
               << p.caseCode << p.model << p.grade << checkFigure(c->result.margin)
               << fitFigure(c->result.fit) << (c->price ? formatReal(*c->price) : QString())
               << (c->price ? formatReal(line.quantity * *c->price) : QString());
        if (position.isListed() && !position.listedPasses) {
            // Why no other part passes either, where none does.
            reason = QStringLiteral("清单指定的产品%1").arg(position.listedFailure) +
                     (position.passing.empty() && !position.reason.isEmpty()
                          ? QStringLiteral("；") + position.reason
                          : QString());
        } else {
            reason = c->price ? QString() : QStringLiteral("缺少价格");
        }
    } else {
        // The line's part's nine fields, empty.
        for (int i = 0; i < 9; ++i)
            fields << QString();
    }
    QStringList notes;
    if (position.listed && position.picked) {
        notes << QStringLiteral("已改选，清单指定 %1%2")
                     .arg(partName(position.listed->result.product),
                          position.listedPasses
                              ? QString()
                              : QStringLiteral("（%1）").arg(position.listedFailure));
    }
    if (line.isReadable() && !line.notFitted)
        notes << position.listedNotes;
    if (const QString said = line.notes(); !said.isEmpty())
        notes << said;
    if (!notes.isEmpty()) {
        const QString joined = notes.join(QStringLiteral("；"));
        reason = reason.isEmpty() ? joined : reason + QStringLiteral("；") + joined;
    }
    const bool found = line.isReadable() && !line.notFitted;
    const Candidate* alternative = position.alternative();
    fields << positionVerdictKey(position) << reason
           << (!found                ? QString()
               : position.isListed() ? QStringLiteral("listed")
                                     : QStringLiteral("chosen"))
           << (alternative ? partName(alternative->result.product) : QString());
    return fields;
}

QString positionCsvLine(const PositionChoice& position)
{
    QStringList fields = positionRecord(position);
    for (const int column : kPositionTextColumns)
        fields[column] = csvSafeText(fields[column]);
    return csvLine(fields);
}

QStringList cellPieces(const QString& text, int limit)
{
    QStringList pieces;
    qsizetype from = 0;
    while (text.size() - from > limit) {
        qsizetype cut = from + limit;
        // After the last separator that fits; a text without one is cut where it must be.
        for (qsizetype i = cut - 1; i > from; --i) {
            const QChar c = text[i];
            if (c == u',' || c == u' ' || c == u';' || c == u'、' || c == u'/') {
                cut = i + 1;
                break;
            }
        }
        // Never between the halves of a surrogate pair.
        if (text[cut - 1].isHighSurrogate())
            --cut;
        pieces << text.mid(from, cut - from);
        from = cut;
    }
    pieces << text.mid(from);
    return pieces;
}
