#include "PartsListFile.h"

#include "Gbk.h"
#include "LogCategories.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <csv.h>
#include <memory>
#include <optional>
#include <zip.h>

namespace {

// A sheet's widest row: columns A to XFD.
constexpr int kSheetColumns = 16384;

} // namespace

CellRow CellRow::fromList(const QStringList& cells)
{
    CellRow row;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (!cells[i].isEmpty())
            row.m_cells.emplace_back(int(i), cells[i]);
    }
    return row;
}

void CellRow::set(int column, QString text)
{
    if (!m_cells.empty() && column <= m_cells.back().first)
        m_sorted = false;
    m_cells.emplace_back(column, std::move(text));
    // Out of order, a row could name its columns again and again: it is put in order, each
    // column once, before it holds more than twice a sheet's width.
    if (!m_sorted && m_cells.size() >= 2 * kSheetColumns)
        finish();
}

void CellRow::finish()
{
    if (m_sorted)
        return;
    std::stable_sort(m_cells.begin(), m_cells.end(),
                     [](const Cell& a, const Cell& b) { return a.first < b.first; });
    // Of the cells of one column, the last given stands.
    auto kept = m_cells.begin();
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it) {
        if (it + 1 != m_cells.end() && (it + 1)->first == it->first)
            continue;
        if (kept != it)
            *kept = std::move(*it);
        ++kept;
    }
    m_cells.erase(kept, m_cells.end());
    m_sorted = true;
}

QString CellRow::text(int column) const
{
    const auto at = std::lower_bound(m_cells.begin(), m_cells.end(), column,
                                     [](const Cell& cell, int c) { return cell.first < c; });
    return at != m_cells.end() && at->first == column ? at->second : QString();
}

namespace {

// The most of a file read at a time.
constexpr qint64 kChunk = 64 * 1024;
// The delimiter is told by the first lines; a quote left open makes all the rest one line, of
// which this much is looked at.
constexpr qsizetype kDelimiterLookahead = 1024 * 1024;

// A file no program wrote as text: a known binary start, or NUL bytes all through its start.
bool looksBinary(const QByteArray& start)
{
    static const char* const kBinaryStarts[] = {"\xD0\xCF\x11\xE0", "\x89PNG", "%PDF", "GIF8",
                                                "\xFF\xD8\xFF",     "BM"};
    for (const char* binary : kBinaryStarts) {
        if (start.startsWith(binary))
            return true;
    }
    // A damaged text has a NUL here and there; a binary file has them in every few bytes.
    return start.count('\0') * 20 > start.size();
}

// The lines of a CSV file as UTF-8, each with its line break, read a chunk at a time: UTF-8
// with or without a BOM, UTF-16 by its BOM, else each line UTF-8 where it is that and GBK where
// not (Chinese Excel saves "CSV" in the system's code page; a line typed into a UTF-8 list there
// is GBK among UTF-8 ones, and a GBK byte is never a line break, so the lines split the same in
// both).
class CsvLines
{
public:
    // A list file is refused past kLargestListFile, and at a NUL byte; other texts are read
    // whole, a NUL a character like any.
    CsvLines(QIODevice& device, bool listFile) : m_device(device), m_listFile(listFile) {}

    // The next line; false at the end, or on a failure (message() then says which).
    bool next(QByteArray* line);
    // For the user, and the reason for the log; empty unless reading failed.
    const QString& message() const { return m_message; }
    const QString& reason() const { return m_reason; }

private:
    enum class Encoding
    {
        Unknown,
        Utf8Bom,
        Utf16,
        Guessed, // UTF-8 or GBK, line by line
    };
    bool fill();
    bool fail(const QString& message, const QString& reason);
    void decodeLine(QByteArrayView bytes, QByteArray* line) const;

    QIODevice& m_device;
    const bool m_listFile;
    Encoding m_encoding = Encoding::Unknown;
    QByteArray m_raw; // read and not yet given, from m_from
    qsizetype m_from = 0;
    qint64 m_read = 0;
    qint64 m_linesGiven = 0;
    QByteArray m_head; // the file's first bytes, to tell a binary file by
    std::optional<QStringDecoder> m_utf16;
    QString m_text; // UTF-16 decoded and not yet given, from m_textFrom
    qsizetype m_textFrom = 0;
    bool m_atEnd = false;
    QString m_message;
    QString m_reason;
};

bool CsvLines::fail(const QString& message, const QString& reason)
{
    m_message = message;
    m_reason = reason;
    m_atEnd = true;
    return false;
}

// Reads a chunk; false at the end of the file or on a failure.
bool CsvLines::fill()
{
    if (m_atEnd)
        return false;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    qint64 got = 0;
    // A file gives whole chunks; a short one only at its end.
    while (got < kChunk) {
        const qint64 n = m_device.read(chunk.data() + got, kChunk - got);
        if (n < 0)
            return fail(QStringLiteral("无法打开该文件。"), m_device.errorString());
        if (n == 0)
            break;
        got += n;
    }
    chunk.resize(got);
    if (got == 0) {
        m_atEnd = true;
        return false;
    }
    m_read += got;
    if (m_listFile && m_read > kLargestListFile)
        return fail(QStringLiteral("文件太大，不是元件清单。"),
                    QStringLiteral("more than %1 bytes").arg(kLargestListFile));
    if (m_head.size() < kChunk)
        m_head += chunk.first(std::min(got, kChunk - m_head.size()));
    if (m_encoding == Encoding::Unknown) {
        // The byte-order mark says the encoding; the decoder is told it rather than left to
        // guess.
        if (m_head.startsWith("\xEF\xBB\xBF")) {
            m_encoding = Encoding::Utf8Bom;
            chunk.remove(0, 3);
        } else if (m_head.startsWith("\xFF\xFE") || m_head.startsWith("\xFE\xFF")) {
            m_encoding = Encoding::Utf16;
            m_utf16.emplace(m_head.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE);
            chunk.remove(0, 2);
        } else {
            m_encoding = Encoding::Guessed;
        }
    }
    if (m_encoding == Encoding::Utf16) {
        m_text.remove(0, m_textFrom);
        m_textFrom = 0;
        m_text += m_utf16->decode(chunk);
        return true;
    }
    // A binary file (an old .xls, a picture) holds NUL bytes no CSV has, in any encoding but
    // UTF-16; a text with a stray one is a damaged list, said with its line.
    if (const qsizetype at = m_listFile ? chunk.indexOf('\0') : -1; at >= 0) {
        if (looksBinary(m_head.first(std::min(m_head.size(), qsizetype(4096)))))
            return fail(QStringLiteral("只能读取 CSV 或 .xlsx 格式的元件清单。"),
                        QStringLiteral("neither CSV nor .xlsx"));
        const qint64 line = m_linesGiven + QByteArrayView(m_raw).sliced(m_from).count('\n') +
                            QByteArrayView(chunk).first(at).count('\n') + 1;
        return fail(QStringLiteral("第 %1 行含有空字节（NUL），文件可能已损坏。").arg(line),
                    QStringLiteral("a NUL byte on line %1").arg(line));
    }
    m_raw.remove(0, m_from);
    m_from = 0;
    m_raw += chunk;
    return true;
}

void CsvLines::decodeLine(QByteArrayView bytes, QByteArray* line) const
{
    if (bytes.isValidUtf8())
        *line = bytes.toByteArray();
    else if (m_encoding == Encoding::Utf8Bom)
        *line = QString::fromUtf8(bytes).toUtf8(); // marked as UTF-8: what is not is replaced
    else
        *line = fromGbk(bytes.toByteArray()).toUtf8();
}

bool CsvLines::next(QByteArray* line)
{
    for (;;) {
        if (m_encoding == Encoding::Utf16) {
            const qsizetype end = m_text.indexOf(u'\n', m_textFrom);
            if (end >= 0 || (m_atEnd && m_textFrom < m_text.size())) {
                const qsizetype length = (end >= 0 ? end + 1 : m_text.size()) - m_textFrom;
                *line = QStringView(m_text).sliced(m_textFrom, length).toUtf8();
                m_textFrom += length;
                return true;
            }
        } else if (m_encoding != Encoding::Unknown) {
            const qsizetype end = m_raw.indexOf('\n', m_from);
            if (end >= 0 || (m_atEnd && m_from < m_raw.size())) {
                const qsizetype length = (end >= 0 ? end + 1 : m_raw.size()) - m_from;
                decodeLine(QByteArrayView(m_raw).sliced(m_from, length), line);
                m_from += length;
                ++m_linesGiven;
                return true;
            }
        }
        if (!fill() && m_atEnd) {
            // What is left after the last line break is the last line.
            if (!m_message.isEmpty())
                return false;
            if (m_encoding == Encoding::Utf16 ? m_textFrom >= m_text.size()
                                              : m_from >= m_raw.size())
                return false;
        }
    }
}

// The field separator the first lines hold most of, outside quotes (a title line above the
// table holds none), counted as the lines come.
class DelimiterCount
{
public:
    // Whether the lines so far tell it: 20 lines outside quotes, or all that a quote left open
    // lets be looked at.
    bool add(const QByteArray& line);
    char delimiter() const;

private:
    static constexpr int kLinesLooked = 20;
    static constexpr char kDelimiters[3] = {',', ';', '\t'};
    int m_counts[3] = {0, 0, 0};
    bool m_quoted = false;
    int m_lines = 0;
    qsizetype m_bytes = 0;
};

bool DelimiterCount::add(const QByteArray& line)
{
    m_bytes += line.size();
    for (const char c : line) {
        if (c == '"')
            m_quoted = !m_quoted;
        if (m_quoted)
            continue;
        if (c == '\n' && ++m_lines == kLinesLooked)
            return true;
        for (int i = 0; i < 3; ++i)
            m_counts[i] += c == kDelimiters[i];
    }
    return m_bytes >= kDelimiterLookahead;
}

char DelimiterCount::delimiter() const
{
    int best = 0;
    for (int i = 1; i < 3; ++i) {
        if (m_counts[i] > m_counts[best])
            best = i;
    }
    return kDelimiters[best];
}

// The rows of CSV lines, by libcsv, and the line a quote opens on that is never closed (so
// that every line after it would be read into one field): libcsv's strict reading says
// whether one stays open; fed a line at a time, it says where.
class CsvRows
{
public:
    using Visit = std::function<bool(int row, QStringList&& fields)>;

    CsvRows(unsigned char delimiter, const Visit& visit);
    ~CsvRows();
    CsvRows(const CsvRows&) = delete;
    CsvRows& operator=(const CsvRows&) = delete;

    // False once the visitor wants no more rows.
    bool feed(const QByteArray& line);
    // The last row; the line of the quote never closed, 0 when every quote closes.
    int finish();

private:
    static void field(void* text, size_t length, void* data);
    static void rowEnd(int, void* data);
    static void strictRowEnd(int, void* data);

    const Visit& m_visit;
    csv_parser m_fields;
    csv_parser m_strict;
    bool m_strictOpen = false;
    QStringList m_row;
    int m_rows = 0;
    bool m_stopped = false;
    int m_strictRows = 0;
    int m_line = 0;
    int m_openedAt = 0; // the first line with text since the last row ended
    bool m_strayQuote = false;
};

CsvRows::CsvRows(unsigned char delimiter, const Visit& visit) : m_visit(visit)
{
    csv_init(&m_fields, CSV_APPEND_NULL);
    csv_set_delim(&m_fields, delimiter);
    m_strictOpen = csv_init(&m_strict, CSV_STRICT | CSV_STRICT_FINI) == 0;
    if (m_strictOpen)
        csv_set_delim(&m_strict, delimiter);
}

CsvRows::~CsvRows()
{
    csv_free(&m_fields);
    if (m_strictOpen)
        csv_free(&m_strict);
}

void CsvRows::field(void* text, size_t length, void* data)
{
    auto* rows = static_cast<CsvRows*>(data);
    if (!rows->m_stopped)
        rows->m_row << QString::fromUtf8(static_cast<const char*>(text), qsizetype(length));
}

void CsvRows::rowEnd(int, void* data)
{
    auto* rows = static_cast<CsvRows*>(data);
    if (!rows->m_stopped)
        rows->m_stopped = !rows->m_visit(rows->m_rows++, std::move(rows->m_row));
    rows->m_row.clear();
}

void CsvRows::strictRowEnd(int, void* data)
{
    ++static_cast<CsvRows*>(data)->m_strictRows;
}

bool CsvRows::feed(const QByteArray& line)
{
    csv_parse(&m_fields, line.constData(), size_t(line.size()), field, rowEnd, this);
    if (m_strictOpen && !m_strayQuote) {
        ++m_line;
        const int before = m_strictRows;
        // A quote inside an unquoted field ("10"uF) is an error to the strict reading only.
        m_strayQuote = csv_parse(&m_strict, line.constData(), size_t(line.size()), nullptr,
                                 strictRowEnd, this) != size_t(line.size());
        if (m_strictRows > before)
            m_openedAt = 0;
        else if (m_openedAt == 0 && !line.trimmed().isEmpty())
            m_openedAt = m_line;
    }
    return !m_stopped;
}

int CsvRows::finish()
{
    csv_fini(&m_fields, field, rowEnd, this);
    const bool open = m_strictOpen && !m_strayQuote &&
                      csv_fini(&m_strict, nullptr, strictRowEnd, this) != 0 &&
                      csv_error(&m_strict) == CSV_EPARSE;
    return open ? std::max(m_openedAt, 1) : 0;
}

// The rows of a CSV file with all their fields, as they come; false with a short text for the
// user (and the reason logged) when the file cannot be read or a quote is never closed.
bool readCsvDevice(QIODevice& device, bool listFile, const CsvRows::Visit& visit, QString* error)
{
    CsvLines lines(device, listFile);
    // The first lines wait until they tell the delimiter.
    std::vector<QByteArray> first;
    DelimiterCount count;
    QByteArray line;
    bool more = true;
    bool told = false;
    while (!told && (more = lines.next(&line))) {
        told = count.add(line);
        first.push_back(std::move(line));
    }
    CsvRows rows(static_cast<unsigned char>(count.delimiter()), visit);
    bool wanted = true;
    for (const QByteArray& l : first) {
        if (!(wanted = rows.feed(l)))
            break;
    }
    first.clear();
    while (wanted && more && (more = lines.next(&line)))
        wanted = rows.feed(line);
    if (!lines.message().isEmpty()) {
        qCWarning(lcCheck) << "parts list:" << lines.reason();
        *error = lines.message();
        return false;
    }
    if (!wanted)
        return true; // the rest is not wanted
    if (const int open = rows.finish(); open > 0) {
        qCWarning(lcCheck) << "parts list: the quote opened on line" << open << "is never closed";
        *error = QStringLiteral("第 %1 行的引号没有结束。").arg(open);
        return false;
    }
    return true;
}

// Only the cells with a text, for visitCellRows.
CsvRows::Visit sparseRows(const RowVisitor& visit)
{
    return [&visit](int row, QStringList&& fields) {
        CellRow cells;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (!fields[i].isEmpty())
                cells.set(int(i), std::move(fields[i]));
        }
        return visit(row, cells);
    };
}

} // namespace

bool readCsvRows(const QByteArray& bytes, CellRows* rows, QString* error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    rows->clear();
    const CsvRows::Visit visit = [rows](int, QStringList&& fields) {
        rows->push_back(std::move(fields));
        return true;
    };
    // Texts of any kind (the catalogue's own tables too): a NUL byte is only a character here.
    return readCsvDevice(buffer, false, visit, error);
}

CellRows readCsvCells(const QByteArray& bytes)
{
    CellRows rows;
    QString error;
    readCsvRows(bytes, &rows, &error);
    return rows;
}

bool visitCsvBytes(const QByteArray& bytes, const RowVisitor& visit, QString* error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const CsvRows::Visit sparse = sparseRows(visit);
    return readCsvDevice(buffer, true, sparse, error);
}

namespace {

struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

// One member of the archive as it unpacks, for QXmlStreamReader to read from: nothing is held
// but the reader's buffer, and never more than kLargestXlsxPart is unpacked, whatever the
// archive says of its size.
class ZipMember : public QIODevice
{
public:
    ZipMember(zip_t* archive, const char* name);
    ~ZipMember() override;

    bool isOpen() const { return m_file != nullptr; }
    bool isTooLarge() const { return m_tooLarge; }
    bool hasFailed() const { return m_failed; }
    const QString& failure() const { return m_failure; }

    bool isSequential() const override { return true; }
    // QXmlStreamReader, at a document that stops short, asks the device whether more may come:
    // after a failure none will.
    bool atEnd() const override
    {
        return (m_finished || m_failed || !m_file) && QIODevice::bytesAvailable() == 0;
    }

protected:
    qint64 readData(char* data, qint64 most) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_file = nullptr;
    qint64 m_unpacked = 0;
    bool m_tooLarge = false;
    bool m_failed = false;
    bool m_finished = false;
    QString m_failure;
};

ZipMember::ZipMember(zip_t* archive, const char* name)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name, 0, &stat) != 0) {
        m_failure = QString::fromUtf8(zip_strerror(archive));
        return;
    }
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(kLargestXlsxPart)) {
        m_tooLarge = true;
        m_failure =
            QStringLiteral("%1 unpacks to %2 bytes").arg(QString::fromUtf8(name)).arg(stat.size);
        return;
    }
    m_file = zip_fopen(archive, name, 0);
    if (!m_file) {
        m_failure = QString::fromUtf8(zip_strerror(archive));
        return;
    }
    QIODevice::open(QIODevice::ReadOnly);
}

ZipMember::~ZipMember()
{
    if (m_file)
        zip_fclose(m_file);
}

qint64 ZipMember::readData(char* data, qint64 most)
{
    if (!m_file || m_failed || m_finished)
        return -1;
    if (most <= 0)
        return 0; // asked for nothing: no end yet
    // One byte past the limit tells a member that goes on beyond it.
    const qint64 room = kLargestXlsxPart + 1 - m_unpacked;
    const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(std::min(most, room)));
    if (got < 0) {
        m_failed = true;
        m_failure = QString::fromUtf8(zip_file_strerror(m_file));
        return -1;
    }
    if (got == 0) {
        m_finished = true;
        return -1;
    }
    m_unpacked += got;
    if (m_unpacked > kLargestXlsxPart) {
        m_failed = true;
        m_tooLarge = true;
        m_failure = QStringLiteral("a member unpacks to more than %1 bytes").arg(kLargestXlsxPart);
        return -1;
    }
    return got;
}

// The text of an <si> or <is>, read from its start to its end: its <t>, or the <t> of each run
// of a rich text; the phonetic guides (<rPh>) are not the cell's text.
QString stringItem(QXmlStreamReader& xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"t")
                text += xml.readElementText();
            else if (xml.name() == u"rPh")
                xml.skipCurrentElement();
            else
                ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return text;
}

// "BC12" → 54 (zero-based column); -1 when the reference has no letters.
int columnOf(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z' || letters == 4)
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
        ++letters;
    }
    return letters > 0 ? column - 1 : -1;
}

// A number cell: its shortest exact text, so that 0.1 stays "0.1".
QString numberText(const QString& stored)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    return ok ? QString::number(value, 'g', 15) : stored;
}

// The first sheet of a workbook, read as it unpacks.
class XlsxSheet
{
public:
    explicit XlsxSheet(zip_t* archive) : m_archive(archive) {}

    bool read(const RowVisitor& visit);
    // The reason, for the log, and whether a member unpacks to more than kLargestXlsxPart.
    const QString& reason() const { return m_reason; }
    bool isTooLarge() const { return m_tooLarge; }

private:
    bool fail(const ZipMember& member, const QString& reason);
    bool readSharedStrings();
    QString firstSheetPath();
    QString sharedString(const QString& index) const;

    zip_t* m_archive;
    // Every shared string in one block of UTF-8, each ending where m_stringEnds says: a
    // workbook of many short strings costs their texts, not a QString each.
    QByteArray m_strings;
    std::vector<quint32> m_stringEnds;
    QString m_reason;
    bool m_tooLarge = false;
};

bool XlsxSheet::fail(const ZipMember& member, const QString& reason)
{
    m_tooLarge = member.isTooLarge();
    m_reason = m_tooLarge ? member.failure() : reason;
    return false;
}

bool XlsxSheet::readSharedStrings()
{
    ZipMember member(m_archive, "xl/sharedStrings.xml");
    if (member.isTooLarge())
        return fail(member, {});
    if (!member.isOpen())
        return true; // a workbook of numbers only has none
    QXmlStreamReader xml(&member);
    while (xml.readNextStartElement()) {
        if (xml.name() == u"sst")
            continue;
        if (xml.name() == u"si") {
            m_strings += stringItem(xml).toUtf8();
            m_stringEnds.push_back(quint32(m_strings.size()));
        } else {
            xml.skipCurrentElement();
        }
    }
    if (member.isTooLarge())
        return fail(member, {});
    // Strings that cannot be unpacked are none, as a member that cannot be read at all.
    if (member.hasFailed()) {
        qCWarning(lcCheck) << "parts list: the shared strings cannot be read:" << member.failure();
        m_strings.clear();
        m_stringEnds.clear();
    }
    return true;
}

QString XlsxSheet::sharedString(const QString& index) const
{
    bool ok = false;
    const qsizetype i = index.toInt(&ok);
    if (!ok || i < 0 || size_t(i) >= m_stringEnds.size())
        return {};
    const qsizetype from = i == 0 ? 0 : qsizetype(m_stringEnds[size_t(i) - 1]);
    return QString::fromUtf8(
        QByteArrayView(m_strings).sliced(from, qsizetype(m_stringEnds[size_t(i)]) - from));
}

// The path of the workbook's first sheet, by the workbook's list and its relations.
QString XlsxSheet::firstSheetPath()
{
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    ZipMember workbook(m_archive, "xl/workbook.xml");
    ZipMember relations(m_archive, "xl/_rels/workbook.xml.rels");
    if (!workbook.isOpen() || !relations.isOpen())
        return fallback;
    QString id;
    QXmlStreamReader xml(&workbook);
    while (!xml.atEnd() && id.isEmpty()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (a.name() == u"id")
                    id = a.value().toString();
            }
        }
    }
    QXmlStreamReader rels(&relations);
    while (!rels.atEnd()) {
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == u"Relationship" &&
            rels.attributes().value(QLatin1String("Id")) == id) {
            const QString target = rels.attributes().value(QLatin1String("Target")).toString();
            return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return fallback;
}

bool XlsxSheet::read(const RowVisitor& visit)
{
    if (!readSharedStrings())
        return false;
    const QByteArray sheetPath = firstSheetPath().toUtf8();
    ZipMember sheet(m_archive, sheetPath.constData());
    if (!sheet.isOpen()) {
        return fail(sheet,
                    QStringLiteral("no sheet %1 in the archive").arg(QString::fromUtf8(sheetPath)));
    }
    QXmlStreamReader xml(&sheet);
    CellRow row;
    int rowIndex = -1;
    int width = 0; // the row's last column and one
    // A row is whole when the next begins or the sheet ends.
    auto rowDone = [&]() {
        if (rowIndex < 0)
            return true;
        row.finish();
        const bool wanted = visit(rowIndex, row);
        row.clear();
        width = 0;
        return wanted;
    };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            if (!rowDone())
                return true;
            // A row's number may skip empty rows; one without keeps the order.
            bool ok = false;
            const int number = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            rowIndex = ok && number > rowIndex + 1 ? number - 1 : rowIndex + 1;
            if (rowIndex > 1048575) {
                rowIndex = -1;
                break;
            }
            continue;
        }
        if (xml.name() != u"c" || rowIndex < 0)
            continue;
        const int at = columnOf(xml.attributes().value(QLatin1String("r")));
        const int column = at >= 0 ? at : width;
        const QString type = xml.attributes().value(QLatin1String("t")).toString();
        QString text;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"v")
                text = xml.readElementText();
            else if (xml.name() == u"is")
                text = stringItem(xml);
            else
                xml.skipCurrentElement();
        }
        if (type == u"s")
            text = sharedString(text);
        else if (type.isEmpty() || type == u"n")
            text = numberText(text);
        // A sheet's widest column is 16384; a cell further out is not a parts list's.
        if (column >= kSheetColumns)
            continue;
        width = std::max(width, column + 1);
        row.set(column, std::move(text));
    }
    if (sheet.hasFailed() || xml.hasError())
        return fail(sheet, sheet.hasFailed() ? sheet.failure() : xml.errorString());
    rowDone();
    return true;
}

bool visitArchive(zip_t* archive, const RowVisitor& visit, QString* reason, QString* message)
{
    XlsxSheet sheet(archive);
    if (sheet.read(visit))
        return true;
    *reason = sheet.reason();
    *message = sheet.isTooLarge() ? QStringLiteral("Excel 文件解压后超过 %1 MB，无法读取。")
                                        .arg(kLargestXlsxPart / (1024 * 1024))
                                  : QStringLiteral("无法读取该 Excel 文件。");
    return false;
}

QString zipFailure(zip_error_t* why)
{
    const QString text = QString::fromUtf8(zip_error_strerror(why));
    zip_error_fini(why);
    return text;
}

// Rows as a dense table, each cell at its column.
RowVisitor denseRows(CellRows* rows)
{
    rows->clear();
    return [rows](int index, const CellRow& cells) {
        rows->resize(size_t(index) + 1);
        QStringList& row = rows->back();
        for (const CellRow::Cell& cell : cells.cells()) {
            while (row.size() < cell.first)
                row << QString();
            row << cell.second;
        }
        return true;
    };
}

} // namespace

bool visitXlsxBytes(const QByteArray& workbook, const RowVisitor& visit, QString* reason,
                    QString* message)
{
    // The archive is read where it lies in memory: the bytes outlive it.
    zip_error_t why;
    zip_error_init(&why);
    zip_source_t* source =
        zip_source_buffer_create(workbook.constData(), zip_uint64_t(workbook.size()), 0, &why);
    ZipArchive archive(source ? zip_open_from_source(source, ZIP_RDONLY, &why) : nullptr);
    if (!archive) {
        if (source)
            zip_source_free(source);
        *reason = zipFailure(&why);
        *message = QStringLiteral("无法读取该 Excel 文件。");
        return false;
    }
    zip_error_fini(&why);
    return visitArchive(archive.get(), visit, reason, message);
}

bool readXlsxBytes(const QByteArray& bytes, CellRows* rows, QString* error)
{
    QString message;
    return visitXlsxBytes(bytes, denseRows(rows), error, &message);
}

bool readXlsxCells(const QString& path, CellRows* rows, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.size() > kLargestListFile) {
        *error = QStringLiteral("%1 bytes").arg(file.size());
        return false;
    }
    return readXlsxBytes(file.readAll(), rows, error);
}

bool visitCellRows(const QString& path, const RowVisitor& visit, QString* error)
{
    // A folder, a device or a pipe is no list: /dev/zero would be read for ever, a pipe wait
    // for a writer.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        qCWarning(lcCheck) << "parts list:" << path << "is not a regular file"
                           << (info.isDir() ? "(a folder)" : "(a device or a pipe)");
        *error = QStringLiteral("所选路径不是普通文件，无法读取。");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCheck) << "parts list: cannot open" << path << "-" << file.errorString();
        *error = QStringLiteral("无法打开该文件。");
        return false;
    }
    if (file.size() > kLargestListFile) {
        qCWarning(lcCheck) << "parts list:" << path << "is" << file.size() << "bytes";
        *error = QStringLiteral("文件太大，不是元件清单。");
        return false;
    }
    if (file.peek(4).startsWith("PK\x03\x04")) {
        file.close();
        int zipCode = 0;
        ZipArchive archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &zipCode));
        QString reason;
        bool read = false;
        if (!archive) {
            zip_error_t why;
            zip_error_init_with_code(&why, zipCode);
            reason = zipFailure(&why);
            *error = QStringLiteral("无法读取该 Excel 文件。");
        } else {
            read = visitArchive(archive.get(), visit, &reason, error);
        }
        if (!read)
            qCWarning(lcCheck) << "parts list: cannot read the workbook" << path << "-" << reason;
        return read;
    }
    const CsvRows::Visit sparse = sparseRows(visit);
    if (!readCsvDevice(file, true, sparse, error)) {
        qCWarning(lcCheck) << "parts list: cannot read" << path << "-" << *error;
        return false;
    }
    return true;
}
