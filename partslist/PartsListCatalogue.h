#pragma once

#include "ApplicationCheck.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class CatalogueDb;
class SqliteConnection;

// A case's outline from the catalogue's sizes table, mm, each with its tolerance.
struct CaseBox
{
    double length = 0;
    double lengthTolerance = 0;
    double width = 0;
    double widthTolerance = 0;
    std::optional<double> height;
    double heightTolerance = 0;
};

struct Candidate
{
    CheckResult result;
    std::optional<double> price; // none when the catalogue has none or 0
    std::optional<CaseBox> box;
};

// A product as the catalogue lists it, not yet checked.
struct CataloguePart
{
    CheckProduct product;
    std::optional<double> price; // none when the catalogue has none or 0
};

// The parts of one series in one case, which share an outline: a footprint is matched once per
// run rather than once per part.
struct PartRun
{
    std::optional<CaseBox> box;
    // Into CapacityParts::parts, from the lowest rated voltage (none first), then in the
    // catalogue's order.
    std::vector<std::uint32_t> parts;
};

struct CapacityParts
{
    std::vector<CataloguePart> parts;
    std::vector<PartRun> runs;
};

// The catalogue's side of a parts list: its rule data, case outlines and the parts of the
// capacitance asked for last, kept until another is asked for (a list asks by capacitance,
// so that a million products are never all in memory). The caller holds the catalogue
// throughout.
class PartsListCatalogue
{
public:
    explicit PartsListCatalogue(CatalogueDb& db) : m_db(db) {}
    // The rule data and the case outlines; false with the reason (for the log).
    bool load(QString* error);
    bool candidates(double microfarads, const CapacityParts** found, QString* error);
    // The conditions the next checks are under. Each part of the capacitance asked for last is
    // checked once for as long as they stay the same: positions on one rail share them.
    void checkUnder(const CheckConditions& conditions);
    // A part of the capacitance asked for last, checked. The reference holds until a part not
    // checked yet is asked for.
    const CheckResult& check(std::uint32_t part);
    const CheckData& data() const { return m_data; }
    const QHash<RatingKey, CaseBox>& boxes() const { return m_boxes; }
    // The outline a bare case letter of a list stands for: the one most of the catalogue's chip
    // series give the letter (the smallest among equals), so that "C" is the C chip most
    // series make and not a larger series' C; nullopt for a letter no series uses.
    std::optional<CaseBox> letterSize(const QString& letter) const;
    // The longest of the catalogue's models that begins the text (in any case), the text
    // ending there or going on with a hyphen: "CAK45-1-B-…" is CAK45-1's where both CAK45 and
    // CAK45-1 are listed. Empty when none does.
    QString modelBeginning(const QString& text) const;

private:
    // The products with a capacitance in [low, high]; false with the engine's reason.
    bool readFromFile(const SqliteConnection& file, double low, double high,
                      std::vector<CataloguePart>* read, QString* error);
    bool readFromRecordset(double low, double high, std::vector<CataloguePart>* read,
                           QString* error);
    CapacityParts inRuns(std::vector<CataloguePart> read) const;
    // A catalogue repeats a few texts (series, class, case, grade) over every part: each is
    // made once and shared.
    const QString& sharedText(QByteArrayView utf8);

    CatalogueDb& m_db;
    CheckData m_data;
    QHash<RatingKey, CaseBox> m_boxes;
    QHash<QString, CaseBox> m_letterSizes;
    QStringList m_models; // the longest first
    QHash<QByteArray, QString> m_texts;
    std::optional<std::pair<double, CapacityParts>> m_current;
    CheckConditions m_checkedUnder;
    std::vector<std::int32_t> m_resultOf; // per part of m_current; -1 when not checked yet
    std::vector<CheckResult> m_results;
};
