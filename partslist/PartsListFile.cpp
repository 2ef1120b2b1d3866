#include "PartsListFile.h"

#include "Gbk.h"
#include "LogCategories.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <csv.h>
#include <memory>
#include <zip.h>

namespace {

// A parts list of a few hundred lines is kilobytes; a file this large is not one, and reading
// it whole would only hold the window up.
constexpr qint64 kLargestFile = 64 * 1024 * 1024;

// One line's bytes as UTF-8 where they are that, else as GBK.
QString decodeLine(QByteArrayView line)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(line);
    return utf8.hasError() ? fromGbk(line.toByteArray()) : text;
}

QString decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // The byte-order mark says the order; the decoder is told it rather than left to guess.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE);
        return utf16.decode(QByteArrayView(bytes).sliced(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Chinese Excel saves "CSV" in the system's code page; a line typed into a UTF-8 list there
    // is GBK among UTF-8 ones. Each line is read as what it is (a GBK byte is never a line
    // break, so the lines split the same in both).
    QString mixed;
    mixed.reserve(bytes.size());
    qsizetype from = 0;
    while (from <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        mixed += decodeLine(QByteArrayView(bytes).sliced(from, end - from));
        if (end < bytes.size())
            mixed += u'\n';
        from = end + 1;
    }
    return mixed;
}

char detectDelimiter(const QString& text)
{
    // The one the first lines hold most of, outside quotes: a title line above the table
    // holds none.
    constexpr int kLinesLooked = 20;
    int counts[3] = {0, 0, 0};
    const char delimiters[3] = {',', ';', '\t'};
    bool quoted = false;
    int lines = 0;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == u'\n' && ++lines == kLinesLooked)
            break;
        for (int i = 0; i < 3; ++i)
            counts[i] += c == QLatin1Char(delimiters[i]);
    }
    int best = 0;
    for (int i = 1; i < 3; ++i) {
        if (counts[i] > counts[best])
            best = i;
    }
    return delimiters[best];
}

struct CsvSink
{
    CellRows rows;
    QStringList row;
};

void csvField(void* field, size_t length, void* data)
{
    auto* sink = static_cast<CsvSink*>(data);
    sink->row << QString::fromUtf8(static_cast<const char*>(field), qsizetype(length));
}

void csvRowEnd(int, void* data)
{
    auto* sink = static_cast<CsvSink*>(data);
    sink->rows.push_back(std::move(sink->row));
    sink->row.clear();
}

} // namespace

namespace {

// The line a quote opens on that is never closed, so that every line after it would be read
// into one field; 0 when every quote closes. libcsv's strict reading says whether one stays
// open; fed a line at a time, it says where.
int unclosedQuoteLine(const QByteArray& utf8, unsigned char delimiter)
{
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        return 0;
    csv_set_delim(&parser, delimiter);
    int rows = 0;
    auto rowEnd = [](int, void* data) { ++*static_cast<int*>(data); };
    int line = 0;
    int openedAt = 0; // the first line with text since the last row ended
    qsizetype from = 0;
    bool strayQuote = false;
    while (from < utf8.size() && !strayQuote) {
        qsizetype end = utf8.indexOf('\n', from);
        end = end < 0 ? utf8.size() : end + 1;
        ++line;
        const int before = rows;
        const size_t length = size_t(end - from);
        // A quote inside an unquoted field ("10"uF) is an error to the strict reading only.
        strayQuote =
            csv_parse(&parser, utf8.constData() + from, length, nullptr, rowEnd, &rows) != length;
        if (rows > before)
            openedAt = 0;
        else if (openedAt == 0 &&
                 !QByteArrayView(utf8).sliced(from, end - from).trimmed().isEmpty())
            openedAt = line;
        from = end;
    }
    const bool open = !strayQuote && csv_fini(&parser, nullptr, rowEnd, &rows) != 0 &&
                      csv_error(&parser) == CSV_EPARSE;
    csv_free(&parser);
    return open ? std::max(openedAt, 1) : 0;
}

} // namespace

bool readCsvRows(const QByteArray& bytes, CellRows* rows, QString* message)
{
    const QString text = decodeText(bytes);
    const QByteArray utf8 = text.toUtf8();
    const auto delimiter = static_cast<unsigned char>(detectDelimiter(text));
    csv_parser parser;
    csv_init(&parser, CSV_APPEND_NULL);
    csv_set_delim(&parser, delimiter);
    CsvSink sink;
    csv_parse(&parser, utf8.constData(), size_t(utf8.size()), csvField, csvRowEnd, &sink);
    csv_fini(&parser, csvField, csvRowEnd, &sink);
    csv_free(&parser);
    *rows = std::move(sink.rows);
    if (const int line = unclosedQuoteLine(utf8, delimiter); line > 0) {
        qCWarning(lcCheck) << "parts list: the quote opened on line" << line << "is never closed";
        *message = QStringLiteral("第 %1 行的引号没有结束。").arg(line);
        return false;
    }
    return true;
}

CellRows readCsvCells(const QByteArray& bytes)
{
    CellRows rows;
    QString message;
    readCsvRows(bytes, &rows, &message);
    return rows;
}

namespace {

// A file no program wrote as text: a known binary start, or NUL bytes all through its start.
bool looksBinary(const QByteArray& bytes)
{
    static const char* const kBinaryStarts[] = {"\xD0\xCF\x11\xE0", "\x89PNG", "%PDF", "GIF8",
                                                "\xFF\xD8\xFF",     "BM"};
    for (const char* start : kBinaryStarts) {
        if (bytes.startsWith(start))
            return true;
    }
    constexpr qsizetype kLooked = 4096;
    const QByteArrayView start = QByteArrayView(bytes).first(std::min(bytes.size(), kLooked));
    // A damaged text has a NUL here and there; a binary file has them in every few bytes.
    return start.count('\0') * 20 > start.size();
}

struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

// One member of the archive; empty when it is not there.
bool readMember(zip_t* archive, const char* name, QByteArray* bytes)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > zip_uint64_t(kLargestFile))
        return false;
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file)
        return false;
    bytes->resize(qsizetype(stat.size));
    const zip_int64_t read = zip_fread(file, bytes->data(), stat.size);
    zip_fclose(file);
    return read == zip_int64_t(stat.size);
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

QStringList sharedStrings(const QByteArray& bytes)
{
    QStringList strings;
    QXmlStreamReader xml(bytes);
    while (xml.readNextStartElement()) {
        if (xml.name() == u"sst")
            continue;
        if (xml.name() == u"si")
            strings << stringItem(xml);
        else
            xml.skipCurrentElement();
    }
    return strings;
}

// The path of the workbook's first sheet, by the workbook's list and its relations.
QString firstSheetPath(zip_t* archive)
{
    QByteArray workbook;
    QByteArray relations;
    if (!readMember(archive, "xl/workbook.xml", &workbook) ||
        !readMember(archive, "xl/_rels/workbook.xml.rels", &relations))
        return QStringLiteral("xl/worksheets/sheet1.xml");
    QString id;
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd() && id.isEmpty()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (a.name() == u"id")
                    id = a.value().toString();
            }
        }
    }
    QXmlStreamReader rels(relations);
    while (!rels.atEnd()) {
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == u"Relationship" &&
            rels.attributes().value(QLatin1String("Id")) == id) {
            const QString target = rels.attributes().value(QLatin1String("Target")).toString();
            return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// "BC12" → 54 (zero-based column); -1 when the reference has no letters.
int columnOf(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z')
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

} // namespace

bool readXlsxCells(const QString& path, CellRows* rows, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    if (file.size() > kLargestFile) {
        *reason = QStringLiteral("%1 bytes").arg(file.size());
        return false;
    }
    return readXlsxBytes(file.readAll(), rows, reason);
}

bool readXlsxBytes(const QByteArray& workbook, CellRows* rows, QString* reason)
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
        *reason = QString::fromUtf8(zip_error_strerror(&why));
        zip_error_fini(&why);
        return false;
    }
    zip_error_fini(&why);
    QByteArray bytes;
    QStringList strings;
    if (readMember(archive.get(), "xl/sharedStrings.xml", &bytes))
        strings = sharedStrings(bytes);
    const QByteArray sheetPath = firstSheetPath(archive.get()).toUtf8();
    if (!readMember(archive.get(), sheetPath.constData(), &bytes)) {
        *reason = QStringLiteral("no sheet %1 in the archive").arg(QString::fromUtf8(sheetPath));
        return false;
    }
    rows->clear();
    QXmlStreamReader xml(bytes);
    int rowIndex = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            // A row's number may skip empty rows; one without keeps the order.
            bool ok = false;
            const int number = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            rowIndex = ok && number > rowIndex + 1 ? number - 1 : rowIndex + 1;
            if (rowIndex > 1048575)
                break;
            rows->resize(size_t(rowIndex) + 1);
            continue;
        }
        if (xml.name() != u"c" || rowIndex < 0)
            continue;
        QStringList& row = (*rows)[size_t(rowIndex)];
        const int at = columnOf(xml.attributes().value(QLatin1String("r")));
        const int column = at >= 0 ? at : int(row.size());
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
        if (type == u"s") {
            bool ok = false;
            const int index = text.toInt(&ok);
            text = ok && index >= 0 && index < strings.size() ? strings.at(index) : QString();
        } else if (type.isEmpty() || type == u"n") {
            text = numberText(text);
        }
        // A sheet's widest column is 16384; a cell further out is not a parts list's.
        if (column >= 16384)
            continue;
        while (row.size() <= column)
            row << QString();
        row[column] = text;
    }
    if (xml.hasError()) {
        *reason = xml.errorString();
        return false;
    }
    return true;
}

bool readCellRows(const QString& path, CellRows* rows, QString* message)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCheck) << "parts list: cannot open" << path << "-" << file.errorString();
        *message = QStringLiteral("无法打开该文件。");
        return false;
    }
    if (file.size() > kLargestFile) {
        qCWarning(lcCheck) << "parts list:" << path << "is" << file.size() << "bytes";
        *message = QStringLiteral("文件太大，不是元件清单。");
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.startsWith("PK\x03\x04")) {
        QString reason;
        if (!readXlsxBytes(bytes, rows, &reason)) {
            qCWarning(lcCheck) << "parts list: cannot read the workbook" << path << "-" << reason;
            *message = QStringLiteral("无法读取该 Excel 文件。");
            return false;
        }
        return true;
    }
    // A binary file (an old .xls, a picture) holds NUL bytes no CSV has, in any encoding but
    // UTF-16; a text with a stray one is a damaged list, said with its line.
    if (bytes.contains('\0') && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
        if (looksBinary(bytes)) {
            qCWarning(lcCheck) << "parts list:" << path << "is neither CSV nor .xlsx";
            *message = QStringLiteral("只能读取 CSV 或 .xlsx 格式的元件清单。");
            return false;
        }
        const qsizetype at = bytes.indexOf('\0');
        const qsizetype line = QByteArrayView(bytes).first(at).count('\n') + 1;
        qCWarning(lcCheck) << "parts list:" << path << "has a NUL byte at" << at << "on line"
                           << line;
        *message = QStringLiteral("第 %1 行含有空字节（NUL），文件可能已损坏。").arg(line);
        return false;
    }
    if (!readCsvRows(bytes, rows, message)) {
        qCWarning(lcCheck) << "parts list: cannot read" << path << "-" << *message;
        return false;
    }
    return true;
}
