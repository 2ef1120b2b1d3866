/*
 * Serves a parts-list check from the catalogue database. load must run first: it reads the rule
 * data, builds one case outline per (model, case) from the sizes rows, keeps the model names
 * longest first, and picks the outline each bare case letter stands for. candidates then reads the
 * products of one capacitance and groups them into runs by model and case, keeping that
 * capacitance until another is asked for. checkUnder dereferences those parts, so it must follow
 * candidates; it sets the conditions, and check then works out each part's result once and stores
 * it.
 */
#include "PartsListCatalogue.h"

#include "CatalogueCheckReads.h"
#include "CatalogueDb.h"
#include "CatalogueQueries.h"
#include "SqliteStatement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sqlite3.h>
#include <tuple>

namespace {

// The capacitances a position and a product share: equal to this many parts.
constexpr double kCapacityTolerance = 1e-9;

// A price of 0 is one nobody entered, not a free part.
std::optional<double> knownPrice(double value)
{
    // Only a positive, finite price is kept; zero, negatives, NaN and infinity all become none.
    if (value > 0 && std::isfinite(value))
        return value;
    return std::nullopt;
}

} // namespace

bool PartsListCatalogue::load(QString* error)
{
    if (!loadCheckData(m_db, &m_data, error))
        return false;
    if (!m_db.OpenQuery(CatalogueQueries::kPartsListCaseSizes)) {
        *error = QStringLiteral("the case sizes cannot be read");
        return false;
    }
    // Each sizes row gives one dimension of one (model, case): L is length, W1 is width, any other
    // item is height. Rows L 7.3, W1 4.3 and H 2.8 of one key fill one box.
    for (int i = 0; i < m_db.RecordCount(); ++i, m_db.MoveNext()) {
        QString model;
        QString caseCode;
        QString item;
        double value = 0;
        double tolerance = 0;
        m_db.ReadText("model", model);
        m_db.ReadText("sizes", caseCode);
        m_db.ReadText("itemName", item);
        // A row without a value is skipped, so that dimension stays 0, or none for height.
        if (!m_db.ReadReal("itemValue", value))
            continue;
        m_db.ReadReal("errorRange", tolerance);
        // The box is created by the first row of its key and completed by the later ones.
        CaseBox& box = m_boxes[ratingKey(model, caseCode)];
        if (item == u"L") {
            box.length = value;
            box.lengthTolerance = tolerance;
        } else if (item == u"W1") {
            box.width = value;
            box.widthTolerance = tolerance;
        } else {
            box.height = value;
            box.heightTolerance = tolerance;
        }
    }
    m_db.CloseQuery();
    if (!m_db.OpenQuery(CatalogueQueries::kRecordModelList)) {
        *error = QStringLiteral("the models cannot be read");
        return false;
    }
    // Cleared so that a second load does not repeat the models.
    m_models.clear();
    for (int i = 0; i < m_db.RecordCount(); ++i, m_db.MoveNext()) {
        QString model;
        if (m_db.ReadText("model", model) && !model.trimmed().isEmpty())
            m_models << model.trimmed();
    }
    m_db.CloseQuery();
    // Longest first, and stable so equal lengths keep the query's order; modelBeginning returns
    // the first match, so the longest model that fits wins.
    std::stable_sort(m_models.begin(), m_models.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // A leaded case has a length and a diameter, no width: its outline is no chip's.
    for (auto it = m_boxes.begin(); it != m_boxes.end();) {
        // This also drops a box whose L or W1 row was missing or unreadable.
        if (it->length <= 0 || it->width <= 0)
            it = m_boxes.erase(it);
        else
            ++it;
    }
    // Each letter's outlines by how many series give it; the commonest stands for the letter.
    struct Outline
    {
        CaseBox box;
        int series = 0;
    };
    QHash<QString, std::vector<Outline>> outlines;
    for (auto it = m_boxes.constBegin(); it != m_boxes.constEnd(); ++it) {
        const QString& letter = it.key().second;
        // Only one-letter case codes count; a code such as "7343" or "A1" is skipped.
        if (letter.size() != 1 || !letter.front().isLetter())
            continue;
        std::vector<Outline>& known = outlines[letter.toUpper()];
        const CaseBox& b = it.value();
        // Outlines within 1e-6 mm in length and width, with exactly equal heights (a missing
        // height taken as 0), count as one; each further key with it adds a series.
        auto same = std::find_if(known.begin(), known.end(), [&b](const Outline& o) {
            return std::abs(o.box.length - b.length) < 1e-6 &&
                   std::abs(o.box.width - b.width) < 1e-6 &&
                   o.box.height.value_or(0) == b.height.value_or(0);
        });
        if (same == known.end())
            known.push_back({b, 1});
        else
            ++same->series;
    }
    m_letterSizes.clear();
    for (auto it = outlines.constBegin(); it != outlines.constEnd(); ++it) {
        const Outline* best = nullptr;
        for (const Outline& o : it.value()) {
            // More series first, then the smaller area, then the shorter length. If 6.0×3.2 and
            // 7.3×4.3 both come from 3 series, the areas are 19.2 and 31.39, so 6.0×3.2 is taken.
            const auto rank = [](const Outline& r) {
                return std::tuple(-r.series, r.box.length * r.box.width, r.box.length);
            };
            if (!best || rank(o) < rank(*best))
                best = &o;
        }
        // best is never null here, since each letter's list got at least one outline.
        m_letterSizes.insert(it.key(), best->box);
    }
    return true;
}

std::optional<CaseBox> PartsListCatalogue::letterSize(const QString& letter) const
{
    // Letters are stored upper-case, so the lookup is upper-cased too.
    const auto found = m_letterSizes.constFind(letter.toUpper());
    if (found == m_letterSizes.constEnd())
        return std::nullopt;
    return found.value();
}

QString PartsListCatalogue::modelBeginning(const QString& text) const
{
    // For "CAK45-1-B" with CAK45-1 and CAK45 listed, CAK45-1 is tried first and followed by '-',
    // so it is returned. A model followed by any character other than '-' does not match.
    for (const QString& model : m_models) {
        if (text.startsWith(model, Qt::CaseInsensitive) &&
            (text.size() == model.size() || text[model.size()] == u'-'))
            return model;
    }
    return {};
}

bool PartsListCatalogue::candidates(double microfarads, const CapacityParts** found, QString* error)
{
    // Exact equality: asking again for the same value returns the held runs without a query.
    if (m_current && m_current->first == microfarads) {
        *found = &m_current->second;
        return true;
    }
    // Emptying m_resultOf makes its size differ from the new parts' count, so checkUnder rebuilds
    // the results even under the same conditions.
    m_current.reset();
    m_resultOf.clear();
    // A relative band of 1e-9: 10 µF reads [9.99999999, 10.00000001].
    const double low = microfarads * (1 - kCapacityTolerance);
    const double high = microfarads * (1 + kCapacityTolerance);
    std::vector<CataloguePart> read;
    // The file is stepped through where it lies; a server's rows come as a whole result.
    QString why;
    const bool done = m_db.isServer() ? readFromRecordset(low, high, &read, &why)
                                      : readFromFile(m_db.connection(), low, high, &read, &why);
    if (!done) {
        *error =
            QStringLiteral("the products of %1 µF cannot be read: %2").arg(microfarads).arg(why);
        return false;
    }
    m_current.emplace(microfarads, inRuns(std::move(read)));
    *found = &m_current->second;
    return true;
}

bool PartsListCatalogue::readFromFile(const SqliteConnection& file, double low, double high,
                                      std::vector<CataloguePart>* read, QString* error)
{
    // Parameters 1 and 2 are the band's low and high ends.
    SqliteStatement s(file, CatalogueQueries::kPartsListCandidates.embedded);
    if (!s.isValid() || !s.bindReal(1, low) || !s.bindReal(2, high)) {
        *error = file.errorMessage();
        return false;
    }
    // A number stored as an integer is widened; text or NULL gives none.
    auto real = [&s](int column) -> std::optional<double> {
        const SqliteStatement::Value v = s.columnValue(column);
        if (v.type == SQLITE_FLOAT)
            return v.real;
        if (v.type == SQLITE_INTEGER)
            return double(v.integer);
        return std::nullopt;
    };
    SqliteStatement::Step step;
    while ((step = s.step()) == SqliteStatement::Step::Row) {
        CataloguePart& c = read->emplace_back();
        CheckProduct& p = c.product;
        p.productId = s.columnInteger(0);
        p.productClass = sharedText(s.columnUtf8(1));
        p.model = sharedText(s.columnUtf8(2));
        // A missing capacitance becomes 0; a missing price becomes 0, which knownPrice turns into
        // none.
        p.capacity = real(3).value_or(0.0);
        p.voltage = real(4);
        p.caseCode = sharedText(s.columnUtf8(5));
        p.esr = real(6);
        p.grade = sharedText(s.columnUtf8(7));
        c.price = knownPrice(real(8).value_or(0.0));
    }
    // The loop ends on Done or Error, and only Error fails the read.
    if (step == SqliteStatement::Step::Error) {
        *error = file.errorMessage();
        return false;
    }
    return true;
}

bool PartsListCatalogue::readFromRecordset(double low, double high,
                                           std::vector<CataloguePart>* read, QString* error)
{
    if (!m_db.OpenQuery(CatalogueQueries::kPartsListCandidates,
                        {DbParam::real(low), DbParam::real(high)})) {
        *error = QStringLiteral("the statement failed (see the log)");
        return false;
    }
    read->reserve(size_t(m_db.RecordCount()));
    for (int i = 0; i < m_db.RecordCount(); ++i, m_db.MoveNext()) {
        CataloguePart& c = read->emplace_back();
        CheckProduct& p = c.product;
        double value = 0;
        m_db.ReadInteger("productId", p.productId);
        m_db.ReadText("class", p.productClass);
        m_db.ReadText("model", p.model);
        m_db.ReadReal("capacity", p.capacity);
        // An optional field is set only when its read succeeds, so one scratch value can serve all
        // of them.
        if (m_db.ReadReal("voltage", value))
            p.voltage = value;
        m_db.ReadText("sizes", p.caseCode);
        if (m_db.ReadReal("esr", value))
            p.esr = value;
        m_db.ReadText("rank", p.grade);
        if (m_db.ReadReal("price", value))
            c.price = knownPrice(value);
    }
    m_db.CloseQuery();
    return true;
}

// Runs are made in the order each (model, case) first appears. Each run holds indices into read,
// and gets a box when load kept an outline for that key.
CapacityParts PartsListCatalogue::inRuns(std::vector<CataloguePart> read) const
{
    CapacityParts grouped;
    QHash<RatingKey, std::size_t> runOf;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const CheckProduct& p = read[i].product;
        const RatingKey key = ratingKey(p.model, p.caseCode);
        auto run = runOf.constFind(key);
        if (run == runOf.constEnd()) {
            run = runOf.insert(key, grouped.runs.size());
            PartRun& added = grouped.runs.emplace_back();
            const auto box = m_boxes.constFind(key);
            if (box != m_boxes.constEnd())
                added.box = box.value();
        }
        grouped.runs[*run].parts.push_back(std::uint32_t(i));
    }
    // From the lowest rated voltage (none first), so that a position's rating skips the parts
    // below it at once.
    auto volts = [&read](std::uint32_t i) {
        // A missing voltage counts as minus infinity, so it sorts first. Because the sort is
        // stable, equal voltages keep the catalogue's order. The caller's partition_point depends
        // on this order.
        return read[i].product.voltage.value_or(-std::numeric_limits<double>::infinity());
    };
    for (PartRun& run : grouped.runs) {
        std::stable_sort(
            run.parts.begin(), run.parts.end(),
            [&volts](std::uint32_t a, std::uint32_t b) { return volts(a) < volts(b); });
    }
    // read is moved only after the indices are taken; they index the same vector.
    grouped.parts = std::move(read);
    return grouped;
}

void PartsListCatalogue::checkUnder(const CheckConditions& conditions)
{
    const CheckConditions& a = conditions;
    const CheckConditions& b = m_checkedUnder;
    // Results are kept only when they are sized for the current parts and all seven condition
    // fields match; otherwise every result is discarded.
    const bool same = m_resultOf.size() == m_current->second.parts.size() &&
                      std::tie(a.workingVolts, a.rippleMilliamps, a.rippleKilohertz,
                               a.ambientCelsius, a.seriesOhmsPerVolt, a.level, a.environment) ==
                          std::tie(b.workingVolts, b.rippleMilliamps, b.rippleKilohertz,
                                   b.ambientCelsius, b.seriesOhmsPerVolt, b.level, b.environment);
    if (same)
        return;
    m_checkedUnder = conditions;
    // -1 marks a part not checked yet.
    m_resultOf.assign(m_current->second.parts.size(), -1);
    m_results.clear();
}

const CheckResult& PartsListCatalogue::check(std::uint32_t part)
{
    // part must be below the current parts' count. The first request appends a result; m_results
    // may then reallocate, which is why a returned reference holds only until a new part is
    // checked.
    std::int32_t& index = m_resultOf[part];
    if (index < 0) {
        index = std::int32_t(m_results.size());
        m_results.push_back(
            checkProduct(m_checkedUnder, m_current->second.parts[part].product, m_data));
    }
    return m_results[std::size_t(index)];
}

const QString& PartsListCatalogue::sharedText(QByteArrayView utf8)
{
    // Looked up without a copy of the bytes; kept under a copy of its own.
    const QByteArray key = QByteArray::fromRawData(utf8.data(), utf8.size());
    const auto known = m_texts.constFind(key);
    if (known != m_texts.constEnd())
        return known.value();
    return *m_texts.insert(QByteArray(utf8.data(), utf8.size()), QString::fromUtf8(utf8));
}
