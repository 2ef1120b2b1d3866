#include "PartsList.h"

#include "LogCategories.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

enum Column
{
    Reference,
    Value,
    RatedVoltage,
    Package,
    Quantity,
    WorkingVoltage,
    Ripple,
    Frequency,
    Temperature,
    NotPlaced, // a mark says the part is not placed: DNP
    Excluded,  // KiCad 8 has both a DNP and an Exclude from BOM
    Placed,    // a mark says whether it is: Fitted, Populate
    Remarks,
    Description, // what the part is, in words: "CAP TANT 10UF 16V", "贴片钽电容"
    Symbol,      // the design library's name of it: "CAP_TANT", "CPOL-EUB/3528-21R"
    PartNumber,  // the part the list names: "CA45", "CA45-B-16V-10μF-K", another maker's
    Grade,       // its grade: "工业级"
    kColumnCount
};

// The titles each column goes by, lower case and without spaces, the likelier first: where a
// file has two ("Value" and "Comment"), the earlier one is read. Used by findColumns.
struct ColumnTitles
{
    Column column;
    std::vector<const char*> titles;
};
const ColumnTitles kColumnTitles[] = {
    {Reference,
     {"位号", "reference", "designator", "ref", "refdes", "references", "designators", "refs",
      "part", "parts"}},
    // A buyer's sheet calls the value its 规格; where a list has several of these, the one whose
    // texts read as capacitances is the value (valueColumn).
    {Value,
     {"容量", "值", "value", "capacitance", "comment", "规格", "规格型号", "型号规格", "参数",
      "描述"}},
    {RatedVoltage, {"额定电压", "耐压", "ratedvoltage", "voltage"}},
    {Package, {"封装", "外壳", "壳号", "footprint", "package", "case"}},
    {Quantity, {"数量", "qty", "quantity", "qnty", "qty.", "用量"}},
    {WorkingVoltage, {"工作电压", "workingvoltage"}},
    {Ripple, {"纹波电流", "纹波", "ripple", "ripplecurrent"}},
    {Frequency, {"纹波频率", "频率", "frequency", "ripplefrequency"}},
    {Temperature, {"环境温度", "温度", "temperature", "ambienttemperature", "ambient"}},
    {NotPlaced, {"dnp", "donotpopulate", "donotplace", "dnf", "不贴装", "不贴"}},
    {Excluded, {"excludefrombom", "excludedfrombom"}},
    {Placed, {"fitted", "populate", "populated", "贴装", "是否贴装"}},
    {Remarks, {"备注", "remark", "remarks", "note", "notes", "comment", "comments"}},
    {Description,
     {"名称", "description", "cmpname", "parttype", "品名", "物料名称", "物料描述",
      "partdescription", "元件名称"}},
    {Symbol, {"libref", "libreference", "libraryreference", "symbol", "device", "libpart"}},
    {PartNumber,
     {"型号", "model", "mpn", "manufacturerpartnumber", "partnumber", "料号", "mfrpartnumber",
      "mfrpn", "manufacturerpn"}},
    {Grade, {"等级", "质量等级", "grade"}},
};

// A title without its unit: "Ripple (mA)" → "ripple" and "ma".
// The title as the file gives it, for a line's reason: "DNP".
QString plainTitle(const QString& title)
{
    return title.trimmed().remove(u'$').remove(u'{').remove(u'}');
}

QString titleKey(const QString& title, QString* unit)
{
    static const QRegularExpression withUnit(
        QStringLiteral("^(.*?)\\s*[(（\\[]\\s*([^)）\\]]*)\\s*[)）\\]]\\s*$"));
    QString name = title;
    const QRegularExpressionMatch m = withUnit.match(title.trimmed());
    if (m.hasMatch()) {
        name = m.captured(1);
        *unit = m.captured(2).trimmed().toLower();
    }
    // KiCad 8 titles a field it fills in itself by its variable: "${DNP}".
    name.remove(QRegularExpression(QStringLiteral("[\\s_${}]")));
    return name.toLower();
}

struct Columns
{
    int index[kColumnCount];
    QString unit[kColumnCount];
    QString title[kColumnCount];
    std::vector<int> values;         // every column that may be the value, the likelier first
    std::vector<QString> valueTitle; // each one's title as the file gives it
};

// The columns a row names, when it names a value column.
std::optional<Columns> findColumns(const CellRow& row)
{
    Columns found;
    std::fill(std::begin(found.index), std::end(found.index), -1);
    const std::vector<CellRow::Cell>& cells = row.cells();
    std::vector<QString> keys;
    std::vector<QString> units(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        keys.push_back(titleKey(cells[i].second, &units[i]));
    std::vector<bool> taken(keys.size(), false);
    for (const ColumnTitles& c : kColumnTitles) {
        for (const char* title : c.titles) {
            const QString wanted = QString::fromUtf8(title);
            for (std::size_t i = 0;
                 i < keys.size() && (c.column == Value || found.index[c.column] < 0); ++i) {
                // "Comment" is Altium's value; beside a "Value" it is a remark.
                if (keys[i] != wanted || taken[i])
                    continue;
                taken[i] = true;
                const int column = cells[i].first;
                if (c.column == Value) {
                    found.values.push_back(column);
                    found.valueTitle.push_back(cells[i].second);
                    if (found.values.size() > 1)
                        continue;
                }
                found.index[c.column] = column;
                found.unit[c.column] = units[i];
                found.title[c.column] = plainTitle(cells[i].second);
            }
        }
    }
    if (found.values.empty())
        return std::nullopt;
    return found;
}

// Of the columns that may be the value, the one with the most texts that read as capacitances
// (readable, counted for each in the order of c->values); the likelier title among equals.
// Another that is titled as a remark ("Comment" beside a "Value") is then the remarks.
void valueColumn(const std::vector<int>& readable, Columns* c)
{
    if (c->values.size() < 2)
        return;
    std::size_t best = 0;
    for (std::size_t i = 1; i < c->values.size(); ++i) {
        if (readable[i] > readable[best])
            best = i;
    }
    c->index[Value] = c->values[best];
    c->title[Value] = plainTitle(c->valueTitle[best]);
    for (std::size_t i = 0; i < c->values.size(); ++i) {
        QString unit;
        const QString key = titleKey(c->valueTitle[i], &unit);
        const Column other = key == u"comment" ? Remarks : key == u"描述" ? Description : Value;
        if (i != best && other != Value && c->index[other] < 0) {
            c->index[other] = c->values[i];
            c->title[other] = plainTitle(c->valueTitle[i]);
        }
    }
}

// The parts a cell of references names: "C3,C7", "C3 C7", "C3/C7" and "C3、C7" two, a range
// "C1-C4", "C5~C8" or "C1–C4" every part in it.
int referenceCount(const QString& references)
{
    // The widest range a list writes; anything wider is a typing slip, counted as written.
    constexpr int kWidestRange = 10000;
    static const QRegularExpression aroundDash(QStringLiteral("\\s*([-~～–—])\\s*"));
    static const QRegularExpression separators(QStringLiteral("[,;/、，；\\s]+"));
    static const QRegularExpression range(
        QStringLiteral("^([A-Za-z]+)(\\d+)[-~～–—]([A-Za-z]*)(\\d+)$"));
    const QString joined = QString(references).replace(aroundDash, QStringLiteral("\\1"));
    int count = 0;
    for (const QString& piece : joined.split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = range.match(piece);
        const int from = m.captured(2).toInt();
        const int to = m.captured(4).toInt();
        if (m.hasMatch() && (m.captured(3).isEmpty() || m.captured(3) == m.captured(1)) &&
            to > from && to - from < kWidestRange)
            count += to - from + 1;
        else
            ++count;
    }
    return count;
}

// The marks that say a part is not placed, written as its value or in a remark.
bool marksNotPlaced(const QString& text)
{
    static const QRegularExpression mark(
        QStringLiteral("(?<![A-Z0-9])(?:DNP|DNF|DNI|NC|NF|N/A)(?![A-Z0-9])|不贴|不焊|空贴"));
    return mark.match(text.toUpper()).hasMatch();
}

// Whether a mark column's cell leaves the part placed. A Fitted or Populate column says "not
// placed" by its "no"; a DNP or Exclude column by anything but an empty cell or a "no".
bool isPlaced(const QString& text, bool placedColumn)
{
    static const QRegularExpression no(QStringLiteral("^(?:NO|N|FALSE|0|否|无|-|×|✗)$"));
    static const QRegularExpression notFitted(
        QStringLiteral("^(?:NOT ?FITTED|NOT ?POPULATED|NOT ?PLACED|DNP|DNF|不贴|不贴装)$"));
    const QString upper = text.trimmed().toUpper();
    if (placedColumn)
        return !no.match(upper).hasMatch() && !notFitted.match(upper).hasMatch();
    return upper.isEmpty() || no.match(upper).hasMatch();
}

double unitFactor(const QString& unit, const std::vector<UnitFactor>& units)
{
    for (const UnitFactor& u : units) {
        if (unit.compare(QLatin1String(u.name), Qt::CaseInsensitive) == 0)
            return u.factor;
    }
    return 1;
}

// The units each condition may be written in, its own first. Used by readLine.
const std::vector<UnitFactor> kVoltUnits = {{"V", 1}, {"VDC", 1}, {"mV", 0.001}};
const std::vector<UnitFactor> kRippleUnits = {{"mA", 1}, {"mArms", 1}, {"A", 1000}, {"Arms", 1000}};
const std::vector<UnitFactor> kFrequencyUnits = {{"kHz", 1}, {"MHz", 1000}, {"Hz", 0.001}};
const std::vector<UnitFactor> kTemperatureUnits = {{"℃", 1}, {"°C", 1}, {"C", 1}};

// The texts a long list says again on every line (its values, footprints and marks), each held
// once: a list of 100,000 lines of "10uF" keeps one "10uF".
class TextPool
{
public:
    void hold(QString& text)
    {
        if (text.isEmpty())
            return;
        if (const auto held = m_texts.constFind(text); held != m_texts.constEnd())
            text = *held;
        else if (m_texts.size() < kMostTexts)
            m_texts.insert(text);
    }
    void hold(PartsListLine& line)
    {
        hold(line.valueText);
        hold(line.footprintText);
        hold(line.footprint.caseCode);
        hold(line.footprint.eiaCode);
        hold(line.footprint.letter);
        hold(line.notFittedBy);
        hold(line.partNumber);
        hold(line.gradeText);
    }

private:
    // Past this many the texts are not the repeating kind.
    static constexpr qsizetype kMostTexts = 4096;
    QSet<QString> m_texts;
};

// The line of a row below the titles, put in the list (or counted among the other parts);
// false when the row names no part.
bool addLine(const CellRow& row, int fileRow, const Columns& c, double rippleFactor,
             double frequencyFactor, PartsList* list)
{
    auto cell = [&row, &c](Column column) {
        const int i = c.index[column];
        return i >= 0 ? row.text(i).trimmed() : QString();
    };
    PartsListLine line;
    line.fileRow = fileRow;
    line.reference = cell(Reference);
    line.valueText = cell(Value);
    line.footprintText = cell(Package);
    if (line.reference.isEmpty() && line.valueText.isEmpty() && line.footprintText.isEmpty())
        return false;
    const QString described = cell(Description);
    const QString saidOfIt = described + u' ' + cell(Symbol);
    if (isOtherPart(line.reference, line.valueText, line.footprintText, saidOfIt)) {
        ++list->otherParts;
        return true;
    }
    auto refuse = [&line](const QString& reason) {
        if (line.reason.isEmpty())
            line.reason = reason;
    };
    const int named = referenceCount(line.reference);
    line.quantity = std::max(1, named);
    if (const QString qty = cell(Quantity); !qty.isEmpty()) {
        // "2", "2.0", "2 pcs", "2只"
        static const QRegularExpression counted(
            QStringLiteral("^(\\d+(?:\\.0*)?)\\s*(?:PCS|PC|EA|个|只|颗|片|粒)?$"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = counted.match(qty);
        const double n = m.hasMatch() ? m.captured(1).toDouble() : -1;
        if (n >= 1 && n <= 1e6)
            line.quantity = int(n);
        else if (m.hasMatch() && n == 0)
            line.quantity = 0;
        else
            refuse(QStringLiteral("无法识别数量"));
        // The list's own count stands: a buyer orders what it says and is told of the
        // references that disagree.
        if (line.isReadable() && named > 0 && line.quantity > 0 && named != line.quantity)
            line.warning = QStringLiteral("数量与位号数不符：位号 %1 个，数量 %2")
                               .arg(named)
                               .arg(line.quantity);
    }
    // A part marked not to be placed is no position to choose for, whatever else its line
    // says.
    auto notPlaced = [&line](const QString& by) {
        if (!line.notFitted) {
            line.notFitted = true;
            line.notFittedBy = by;
        }
    };
    auto marked = [&](Column column, bool placedColumn) {
        const QString text = cell(column);
        if (!text.isEmpty() && !isPlaced(text, placedColumn))
            notPlaced(QStringLiteral("%1：%2").arg(c.title[column], text));
    };
    marked(NotPlaced, false);
    marked(Excluded, false);
    marked(Placed, true);
    if (marksNotPlaced(line.valueText))
        notPlaced(QStringLiteral("%1：%2").arg(c.title[Value], line.valueText));
    if (const QString remark = cell(Remarks); marksNotPlaced(remark))
        notPlaced(QStringLiteral("%1：%2").arg(c.title[Remarks], remark));
    if (line.quantity == 0 && line.isReadable())
        notPlaced(QStringLiteral("数量为 0"));
    if (line.notFitted) {
        line.reason.clear();
        list->lines.push_back(std::move(line));
        return true;
    }
    line.gradeText = cell(Grade);
    // A part named by its ordering code gives the value, voltage and case the line leaves out;
    // where the value column says otherwise, the part the list names stands.
    line.partNumber = cell(PartNumber);
    std::optional<OrderingCode> code = readOrderingCode(line.partNumber);
    // A sheet's 型号 may hold the value ("10uF/16V"): that names no part.
    if (!code && readPartValue(line.partNumber))
        line.partNumber.clear();
    // Without a model column, an ordering code may be the value or stand in a column beside it
    // (a 规格型号 beside the 参数 that is read as the value).
    for (std::size_t i = 0; line.partNumber.isEmpty() && i < c.values.size(); ++i) {
        const QString text = row.text(c.values[i]).trimmed();
        if ((code = readOrderingCode(text)))
            line.partNumber = text;
    }
    std::optional<PartValue> value;
    if (code) {
        const std::optional<PartValue> written =
            line.partNumber == line.valueText ? std::nullopt : readPartValue(line.valueText);
        if (written &&
            std::abs(written->microfarads - code->microfarads) > 1e-9 * code->microfarads) {
            const QString differs = QStringLiteral("%1“%2”与型号“%3”的容量不符，按型号")
                                        .arg(c.title[Value], line.valueText, line.partNumber);
            line.warning =
                line.warning.isEmpty() ? differs : line.warning + QStringLiteral("；") + differs;
        }
        value = PartValue{code->microfarads, code->ratedVolts, code->caseCode};
    } else {
        value = readPartValue(line.valueText);
    }
    // A description says what the value leaves out: "CAP TANT 10UF 16V" beside a "10uF".
    const std::optional<PartValue> fromDescription =
        described.isEmpty() ? std::nullopt : readDescribedValue(described);
    if (!value && fromDescription) {
        value = fromDescription;
        line.assumed << QStringLiteral("容量取自%1").arg(c.title[Description]);
    }
    if (!value) {
        refuse(QStringLiteral("无法识别容量"));
    } else {
        line.microfarads = value->microfarads;
        line.ratedVolts = value->ratedVolts;
        if (!line.ratedVolts && fromDescription)
            line.ratedVolts = fromDescription->ratedVolts;
    }
    if (const QString rated = cell(RatedVoltage); !rated.isEmpty()) {
        line.ratedVolts = readQuantityText(rated, kVoltUnits);
        if (!line.ratedVolts || *line.ratedVolts <= 0)
            refuse(QStringLiteral("无法识别额定电压"));
    }
    // A case written in the value, else in the description, stands when the footprint
    // column says nothing.
    QString footprintText = line.footprintText;
    if (footprintText.isEmpty() && value)
        footprintText = value->caseCode;
    if (footprintText.isEmpty() && fromDescription)
        footprintText = fromDescription->caseCode;
    // A line said to be tantalum is one whatever its footprint: "1206" there is the EIA's
    // 3216, and a footprint no table knows leaves the case open, said so.
    const bool tantalum =
        describedKind(saidOfIt + u' ' + line.valueText) == DescribedKind::Tantalum;
    if (const std::optional<Footprint> f = readFootprint(footprintText, tantalum)) {
        line.footprint = *f;
    } else if (tantalum) {
        QString inWords;
        if (value && !value->caseCode.isEmpty())
            inWords = value->caseCode;
        else if (fromDescription && !fromDescription->caseCode.isEmpty())
            inWords = fromDescription->caseCode;
        if (const std::optional<Footprint> said = readFootprint(inWords, true);
            said && !inWords.isEmpty()) {
            line.footprint = *said;
            line.assumed
                << QStringLiteral("封装“%1”未能识别，按“%2”选型").arg(line.footprintText, inWords);
        } else {
            line.assumed
                << QStringLiteral("封装“%1”未能识别，未按封装筛选").arg(line.footprintText);
        }
    } else {
        refuse(QStringLiteral("无法识别封装"));
    }
    auto condition = [&](Column column, const std::vector<UnitFactor>& units, double factor,
                         std::optional<double>* into, const QString& reason) {
        const QString text = cell(column);
        if (text.isEmpty())
            return;
        *into = readQuantityText(text, units, factor);
        if (!*into)
            refuse(reason);
    };
    condition(WorkingVoltage, kVoltUnits, 1, &line.workingVolts,
              QStringLiteral("无法识别工作电压"));
    condition(Ripple, kRippleUnits, rippleFactor, &line.rippleMilliamps,
              QStringLiteral("无法识别纹波电流"));
    condition(Frequency, kFrequencyUnits, frequencyFactor, &line.rippleKilohertz,
              QStringLiteral("无法识别纹波频率"));
    condition(Temperature, kTemperatureUnits, 1, &line.ambientCelsius,
              QStringLiteral("无法识别环境温度"));
    list->lines.push_back(std::move(line));
    return true;
}

} // namespace

bool readPartsListFrom(const RowSource& rows, PartsList* list, QString* error)
{
    *list = {};
    // A title row may have a few lines of the exporting program above it.
    constexpr int kTitleSearch = 20;
    std::optional<Columns> columns;
    int titleRow = -1;
    std::vector<int> readable; // of each column that may be the value
    // First the titles and, where more than one column may be the value, how many of each one's
    // texts read as capacitances; a file without titles is still read to its end, so that a
    // damaged one says so.
    const RowVisitor survey = [&](int row, const CellRow& cells) {
        if (!columns) {
            if (row < kTitleSearch && (columns = findColumns(cells))) {
                titleRow = row;
                readable.assign(columns->values.size(), 0);
                return columns->values.size() > 1;
            }
            return true;
        }
        for (std::size_t i = 0; i < readable.size(); ++i)
            readable[i] += readPartValue(cells.text(columns->values[i])).has_value();
        return true;
    };
    if (!rows(survey, error))
        return false;
    if (!columns) {
        qCWarning(lcCheck) << "parts list: no title row names a value column among the first"
                           << kTitleSearch << "rows";
        *error = QStringLiteral("不是元件清单：找不到“容量”（Value）列。");
        return false;
    }
    valueColumn(readable, &*columns);
    const Columns& c = *columns;
    const double rippleFactor = unitFactor(c.unit[Ripple], kRippleUnits);
    const double frequencyFactor = unitFactor(c.unit[Frequency], kFrequencyUnits);
    bool anyLine = false;
    bool tooLong = false;
    TextPool texts;
    const RowVisitor read = [&](int row, const CellRow& cells) {
        if (row <= titleRow)
            return true;
        const std::size_t before = list->lines.size();
        anyLine |= addLine(cells, row + 1, c, rippleFactor, frequencyFactor, list);
        if (list->lines.size() > before)
            texts.hold(list->lines.back());
        tooLong = list->lines.size() > kMostPositions;
        return !tooLong;
    };
    if (!rows(read, error)) {
        *list = {};
        return false;
    }
    if (tooLong) {
        qCWarning(lcCheck) << "parts list: more than" << kMostPositions << "positions";
        *list = {};
        *error = QStringLiteral("清单超过 %1 个位置，无法校核。").arg(kMostPositions);
        return false;
    }
    if (!anyLine) {
        qCWarning(lcCheck) << "parts list: a title row on line" << titleRow + 1
                           << "and no part below it";
        *error = QStringLiteral("清单中没有元件。");
        return false;
    }
    return true;
}

bool readPartsListRows(const CellRows& rows, PartsList* list, QString* error)
{
    return readPartsListFrom(
        [&rows](const RowVisitor& visit, QString*) {
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (!visit(int(r), CellRow::fromList(rows[r])))
                    break;
            }
            return true;
        },
        list, error);
}

QString PartsListLine::notes() const
{
    QStringList all;
    if (!warning.isEmpty())
        all << warning;
    all << assumed;
    return all.join(QStringLiteral("；"));
}

bool readPartsList(const QString& path, PartsList* list, QString* error)
{
    return readPartsListFrom([&path](const RowVisitor& visit,
                                     QString* said) { return visitCellRows(path, visit, said); },
                             list, error);
}
