#include "PartValues.h"

#include "LogCategories.h"
#include "PartsListFile.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace {

// A number the way it is written, moved by a power of ten: "100" and -3 give exactly 0.1,
// the catalogue's own figure, where 100 × 0.001 would not.
std::optional<double> scaledNumber(const QString& digits, int exponent)
{
    bool ok = false;
    const double value = (digits + u'e' + QString::number(exponent)).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// The powers of ten of the prefixes a capacitance is written with, to µF.
int prefixExponent(QChar prefix)
{
    switch (prefix.toUpper().unicode()) {
    case u'P':
        return -6;
    case u'N':
        return -3;
    default:
        return 0; // U
    }
}

std::optional<double> readCapacitanceToken(const QString& token)
{
    // "10U", "10UF", "0.1UF", "100N"
    static const QRegularExpression withUnit(QStringLiteral("^(\\d+(?:\\.\\d+)?)([PNU])F?$"));
    // "4U7": the prefix in place of the point
    static const QRegularExpression inPlace(QStringLiteral("^(\\d+)([PNU])(\\d+)F?$"));
    // "106": two digits and the power of ten, in pF (9 stands for 0.1)
    static const QRegularExpression code(QStringLiteral("^(\\d\\d)(\\d)$"));
    QRegularExpressionMatch m = withUnit.match(token);
    if (m.hasMatch())
        return scaledNumber(m.captured(1), prefixExponent(m.captured(2).front()));
    m = inPlace.match(token);
    if (m.hasMatch()) {
        return scaledNumber(m.captured(1) + u'.' + m.captured(3),
                            prefixExponent(m.captured(2).front()));
    }
    m = code.match(token);
    if (m.hasMatch()) {
        const int power = m.captured(2).toInt();
        return scaledNumber(m.captured(1), (power == 9 ? -1 : power) - 6);
    }
    return std::nullopt;
}

std::optional<double> readVoltsToken(const QString& token)
{
    static const QRegularExpression plain(QStringLiteral("^(\\d+(?:\\.\\d+)?)V(?:DC)?$"));
    static const QRegularExpression inPlace(QStringLiteral("^(\\d+)V(\\d+)$")); // "6V3"
    QRegularExpressionMatch m = plain.match(token);
    if (m.hasMatch())
        return scaledNumber(m.captured(1), 0);
    m = inPlace.match(token);
    if (m.hasMatch())
        return scaledNumber(m.captured(1) + u'.' + m.captured(2), 0);
    return std::nullopt;
}

QString upperAscii(QString text)
{
    // µ (micro sign) and μ (Greek mu) both stand for micro.
    text.replace(QChar(0x00B5), u'U').replace(QChar(0x03BC), u'U').replace(QChar(0x039C), u'U');
    return text.trimmed().toUpper();
}

// The fields of an ordering code after its model: case, voltage, capacitance and the tolerance
// letter if any.
bool readCodeFields(const QStringList& fields, OrderingCode* code)
{
    static const QRegularExpression caseCode(QStringLiteral("^[A-Z0-9]{1,5}$"));
    static const QRegularExpression tolerance(QStringLiteral("^[KMJ]$"));
    if (fields.size() != 3 && fields.size() != 4)
        return false;
    const std::optional<double> volts = readVoltsToken(fields[1]);
    const std::optional<double> capacity = readCapacitanceToken(fields[2]);
    if (!caseCode.match(fields[0]).hasMatch() || !volts || !capacity ||
        (fields.size() == 4 && !tolerance.match(fields[3]).hasMatch()))
        return false;
    code->caseCode = fields[0];
    code->ratedVolts = *volts;
    code->microfarads = *capacity;
    code->tolerance = fields.value(3);
    return true;
}

} // namespace

std::optional<OrderingCode> readOrderingCode(const QString& text)
{
    // Most values have no hyphens at all: a long list is not split line by line for nothing.
    if (text.count(u'-') < 3)
        return std::nullopt;
    const QString trimmed = text.trimmed();
    const QStringList fields = upperAscii(trimmed).split(u'-');
    // With the tolerance letter and without it; the model is the rest, one field at least.
    for (const qsizetype count : {4, 3}) {
        if (fields.size() <= count)
            continue;
        OrderingCode code;
        if (!readCodeFields(fields.mid(fields.size() - count), &code))
            continue;
        qsizetype modelLength = -1; // the fields before, with their hyphens
        for (qsizetype i = 0; i < fields.size() - count; ++i)
            modelLength += fields[i].size() + 1;
        code.model = trimmed.left(modelLength).trimmed();
        if (code.model.isEmpty())
            return std::nullopt;
        return code;
    }
    return std::nullopt;
}

std::optional<OrderingCode> readOrderingCode(const QString& text, const QString& model)
{
    const QString trimmed = text.trimmed();
    if (model.isEmpty() || !trimmed.startsWith(model, Qt::CaseInsensitive) ||
        trimmed.mid(model.size(), 1) != u"-")
        return std::nullopt;
    OrderingCode code;
    if (!readCodeFields(upperAscii(trimmed.mid(model.size() + 1)).split(u'-'), &code))
        return std::nullopt;
    code.model = trimmed.left(model.size());
    return code;
}

namespace {

// A value as people type it, made plain: "4,7 µF±10%" → "4.7UF ±10%".
QString plainValue(const QString& text)
{
    // A decimal comma has one or two digits after it; "1,000" is a thousand.
    static const QRegularExpression decimalComma(QStringLiteral("(\\d),(\\d{1,2})(?!\\d)"));
    static const QRegularExpression tolerance(QStringLiteral("\\s*(?:±|\\+/?-)\\s*"));
    // A space between a number and its unit: "6.8 uF", "10 µF", "25 V".
    static const QRegularExpression spacedUnit(
        QStringLiteral("(\\d)\\s+(?=(?:[PNU]F?|V|VDC)(?![A-Z0-9]))"));
    QString plain = upperAscii(text);
    plain.replace(decimalComma, QStringLiteral("\\1.\\2"));
    plain.replace(tolerance, QStringLiteral(" ±"));
    plain.replace(spacedUnit, QStringLiteral("\\1"));
    return plain;
}

// A case written in a value: "B壳", "C型", "3528", "7343-31".
bool isCaseToken(const QString& token)
{
    static const QRegularExpression letter(QStringLiteral("^[A-Z](?:型|壳|壳号)$"));
    static const QRegularExpression size(QStringLiteral("^(?:EIA-?)?\\d{4}(?:-\\d{2})?$"));
    if (letter.match(token).hasMatch())
        return true;
    if (!size.match(token).hasMatch())
        return false;
    // An imperial size too: whether it is read as one is the line's kind's to say.
    const std::optional<Footprint> f = readFootprint(token, true);
    return f && !f->eiaCode.isEmpty();
}

// The capacitance, voltage and case of a value's words; `strict` refuses a number that is none
// of these (a value misread), else such words are passed over (a description's part number).
std::optional<PartValue> readValueWords(const QString& text, bool strict)
{
    static const QRegularExpression separators(QStringLiteral("[/\\s,;_]+"));
    static const QRegularExpression tolerance(QStringLiteral("^[±+\\-]?\\d+(?:\\.\\d+)?%$"));
    static const QRegularExpression caseLetter(QStringLiteral("^[A-Z]$"));
    static const QRegularExpression digit(QStringLiteral("\\d"));
    const QStringList tokens = plainValue(text).split(separators, Qt::SkipEmptyParts);
    PartValue value;
    bool haveCapacity = false;
    for (const QString& token : tokens) {
        if (!haveCapacity) {
            if (const std::optional<double> c = readCapacitanceToken(token)) {
                value.microfarads = *c;
                haveCapacity = true;
                continue;
            }
        }
        if (const std::optional<double> v = readVoltsToken(token)) {
            if (value.ratedVolts) {
                if (strict)
                    return std::nullopt;
                continue;
            }
            value.ratedVolts = v;
            continue;
        }
        if (value.caseCode.isEmpty() &&
            ((haveCapacity && caseLetter.match(token).hasMatch()) || isCaseToken(token))) {
            value.caseCode = token;
            continue;
        }
        // Words ("TANTALUM") and tolerances say nothing of the figures; a number that is
        // none of these is a value misread.
        if (tolerance.match(token).hasMatch() || !token.contains(digit) || !strict)
            continue;
        return std::nullopt;
    }
    if (!haveCapacity)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<PartValue> readPartValue(const QString& text)
{
    return readValueWords(text, true);
}

std::optional<PartValue> readDescribedValue(const QString& text)
{
    return readValueWords(text, false);
}

std::optional<double> readQuantityText(const QString& text, const std::vector<UnitFactor>& units,
                                       double bareFactor)
{
    static const QRegularExpression number(
        QStringLiteral("^([+-]?\\d+(?:\\.\\d+)?)\\s*([^\\d\\s].*)?$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const QString unit = m.captured(2).trimmed();
    if (unit.isEmpty())
        return value * bareFactor;
    for (const UnitFactor& u : units) {
        if (unit.compare(QLatin1String(u.name), Qt::CaseInsensitive) == 0 ||
            unit == QString::fromUtf8(u.name))
            return value * u.factor;
    }
    return std::nullopt;
}

const std::vector<EiaCase>& eiaCases()
{
    static const std::vector<EiaCase> cases = [] {
        std::vector<EiaCase> read;
        QFile file(QStringLiteral(":/partslist/eia_cases.csv"));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcCheck) << "parts list: the EIA case table is missing";
            return read;
        }
        const CellRows rows = readCsvCells(file.readAll());
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const QStringList& row = rows[i];
            if (row.size() < 5)
                continue;
            read.push_back({row[0], row[1], row[2].toDouble(), row[3].toDouble(), row[4].toDouble(),
                            row.value(5)});
        }
        return read;
    }();
    return cases;
}

namespace {

const EiaCase* eiaByCode(QStringView code)
{
    for (const EiaCase& c : eiaCases()) {
        if (c.code == code)
            return &c;
    }
    return nullptr;
}

const EiaCase* eiaByImperial(QStringView code)
{
    for (const EiaCase& c : eiaCases()) {
        if (!c.imperial.isEmpty() && c.imperial == code)
            return &c;
    }
    return nullptr;
}

const EiaCase* eiaByLetter(QStringView letter)
{
    for (const EiaCase& c : eiaCases()) {
        if (c.letter == letter)
            return &c;
    }
    return nullptr;
}

Footprint eiaFootprint(const EiaCase& eia, std::optional<double> height)
{
    Footprint f;
    f.eiaCode = eia.code;
    f.length = eia.length;
    f.width = eia.width;
    f.height = height;
    return f;
}

} // namespace

std::optional<Footprint> eiaLetterFootprint(const QString& letter)
{
    const EiaCase* eia = eiaByLetter(letter);
    if (!eia)
        return std::nullopt;
    return eiaFootprint(*eia, eia->height);
}

std::optional<Footprint> readFootprint(const QString& text, bool imperialSizes)
{
    const QString upper = upperAscii(text);
    if (upper.isEmpty())
        return Footprint{};
    // The catalogue's own case, as a buyer writes it: "B", "B型", "B壳", "3" (a leaded case).
    static const QRegularExpression own(QStringLiteral("^([A-Z0-9])(?:型|壳|壳号)?$"));
    QRegularExpressionMatch m = own.match(upper);
    if (m.hasMatch()) {
        Footprint f;
        f.caseCode = m.captured(1);
        return f;
    }
    // An EIA size anywhere in a name: "7343-31", "EIA-3528-21", "CASE_B_3528".
    static const QRegularExpression size(QStringLiteral("(?<!\\d)(\\d{4})(?:-(\\d{2}))?(?!\\d)"));
    QRegularExpressionMatchIterator sizes = size.globalMatch(upper);
    const EiaCase* imperial = nullptr;
    while (sizes.hasNext()) {
        m = sizes.next();
        if (const EiaCase* eia = eiaByCode(m.captured(1))) {
            std::optional<double> height;
            if (m.hasCaptured(2))
                height = m.captured(2).toDouble() / 10.0;
            return eiaFootprint(*eia, height);
        }
        if (!imperial && imperialSizes)
            imperial = eiaByImperial(m.captured(1));
    }
    // "C_1206_3216Metric" has said its metric size above; a bare "1206" is the EIA's 3216.
    if (imperial)
        return eiaFootprint(*imperial, std::nullopt);
    // A design library's letter, which is the EIA's: "TANTALC_SIZED", "CASE-B".
    static const QRegularExpression letter(QStringLiteral("(?:CASE|SIZE)[-_ ]?([A-Z])(?![A-Z])"));
    m = letter.match(upper);
    if (m.hasMatch()) {
        if (const EiaCase* eia = eiaByLetter(m.captured(1)))
            return eiaFootprint(*eia, std::nullopt);
    }
    return std::nullopt;
}

DescribedKind describedKind(const QString& text)
{
    static const QRegularExpression tantalum(QStringLiteral("(?<![A-Z])TANT|钽"));
    // Ceramic, aluminium and film capacitors, and parts that are no capacitor at all.
    static const QRegularExpression other(QStringLiteral(
        "(?<![A-Z])(?:CER|CERAMIC|MLCC|X5R|X7R|X6S|X7S|X8R|C0G|COG|NP0|NPO|Y5V|Z5U|ELEC|"
        "ELECTROLYTIC|ALU|ALUM|ALUMINIUM|ALUMINUM|FILM|POLYESTER|POLYPROPYLENE|RES|RESISTOR|IND|"
        "INDUCTOR|FERRITE|BEAD|DIODE|LED|XTAL|CRYSTAL|CONN|CONNECTOR|FUSE|IC)(?![A-Z])|"
        "陶瓷|瓷片|贴片电容|铝电解|电解|薄膜|电阻|电感|磁珠|二极管|晶振|连接器"));
    const QString upper = upperAscii(text);
    if (tantalum.match(upper).hasMatch())
        return DescribedKind::Tantalum;
    if (other.match(upper).hasMatch())
        return DescribedKind::Other;
    return DescribedKind::Unsaid;
}

bool isOtherPart(const QString& reference, const QString& value, const QString& footprint,
                 const QString& described)
{
    // A description or a symbol says what the part is, whatever its footprint could hold.
    switch (describedKind(described)) {
    case DescribedKind::Tantalum:
        return false;
    case DescribedKind::Other:
        return true;
    case DescribedKind::Unsaid:
        break;
    }
    const QString ref = reference.trimmed().toUpper();
    // KiCad names a footprint with its library: "Capacitor_SMD:C_0603_1608Metric".
    const QString foot = upperAscii(footprint.section(u':', -1));
    const QString val = upperAscii(value);
    // A tantalum part's own words win over everything below.
    static const QRegularExpression tantalum(QStringLiteral("TANTAL|钽|CP_TANT"));
    if (tantalum.match(foot).hasMatch() || tantalum.match(val).hasMatch())
        return false;
    // The letters of the first reference: C, CT, CE, TC, EC are capacitors; R, U, L... are not.
    static const QRegularExpression prefix(QStringLiteral("^([A-Z]+)\\d"));
    const QRegularExpressionMatch m = prefix.match(ref);
    if (m.hasMatch()) {
        static const QStringList capacitors{QStringLiteral("C"),  QStringLiteral("CT"),
                                            QStringLiteral("CE"), QStringLiteral("TC"),
                                            QStringLiteral("EC"), QStringLiteral("CP")};
        if (!capacitors.contains(m.captured(1)))
            return true;
    }
    // Ceramic chips by their imperial size ("C_0603_1608Metric", "0805"), aluminium ones by
    // their library's words; ceramic dielectrics and "电解" in the value.
    static const QRegularExpression ceramicFoot(
        QStringLiteral("^(?:(?:C|CAP|CC)[_-]?)?(?:0201|0402|0603|0805|1206|1210|1812|2220)(?!\\d)|"
                       "ELEC|ALUM|MLCC|CERAMIC|RADIAL_D|CP_RADIAL"));
    static const QRegularExpression ceramicValue(
        QStringLiteral("X7R|X5R|X6S|X7S|C0G|COG|NP0|NPO|Y5V|Z5U|CERAMIC|MLCC|陶瓷|瓷片|电解|铝|(?<!"
                       "[A-Z])CER(?![A-Z])|"
                       "贴片电容|薄膜|(?<![A-Z])FILM(?![A-Z])"));
    return ceramicFoot.match(foot).hasMatch() || ceramicValue.match(val).hasMatch();
}
