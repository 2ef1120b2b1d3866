// The spreadsheet writer fed any table: its file, walked record by record, holds a BOF record,
// one BLANK or LABEL record per cell in table order with the cell's row, column and GBK text,
// and an EOF record, and nothing else.
#include "Gbk.h"
#include "XlsWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what, qsizetype at)
{
    std::fprintf(stderr, "%s at byte %lld\n", what, static_cast<long long>(at));
    std::abort();
}

const QString& sheetPath()
{
    static const QString path = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        return base + QStringLiteral("/corvatin-fuzz-%1.xls").arg(getpid());
    }();
    return path;
}

// Reads the file one record at a time.
class Records
{
public:
    explicit Records(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    quint16 word()
    {
        if (m_at + 2 > m_bytes.size())
            fail("file ends inside a record", m_at);
        const quint16 value = qFromLittleEndian<quint16>(m_bytes.constData() + m_at);
        m_at += 2;
        return value;
    }
    QByteArray bytes(qsizetype count)
    {
        if (m_at + count > m_bytes.size())
            fail("file ends inside a text", m_at);
        const QByteArray taken = m_bytes.mid(m_at, count);
        m_at += count;
        return taken;
    }
    void expect(std::initializer_list<quint16> words, const char* what)
    {
        for (const quint16 expected : words) {
            if (word() != expected)
                fail(what, m_at - 2);
        }
    }
    bool atEnd() const { return m_at == m_bytes.size(); }
    qsizetype at() const { return m_at; }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

void checkLabelText(const QString& text, const QByteArray& written, qsizetype at)
{
    const QByteArray whole = toGbk(text);
    if (whole.size() <= XlsWriter::kMaxTextBytes) {
        if (written != whole)
            fail("label text differs from the cell's GBK bytes", at);
        return;
    }
    // Too long for one record: cut after the last whole character that fits.
    if (!whole.startsWith(written) || written.size() > XlsWriter::kMaxTextBytes ||
        written.size() < XlsWriter::kMaxTextBytes - 1 || toGbk(fromGbk(written)) != written)
        fail("long label text not cut after a whole character", at);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The writer lets the window's events run between cells.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    QString all(qsizetype((size - 1) / 2), Qt::Uninitialized);
    std::memcpy(all.data(), data + 1, (size - 1) / 2 * 2);
    HistoryTable table;
    for (const QString& row : all.split(QChar(2)))
        table.push_back(row.split(QChar(1)));
    // Now and then a first cell long enough to need cutting.
    QString& first = table.front().front();
    if (data[0] & 1 && !first.isEmpty())
        first = first.repeated(70000 / first.size() + 1);

    XlsWriter writer;
    if (!writer.SaveTable(table, sheetPath()))
        fail("table not written", 0);
    QFile file(sheetPath());
    if (!file.open(QIODevice::ReadOnly))
        fail("file not there", 0);
    Records records(file.readAll());

    records.expect({0x0809, 0x0008, 0x0000, 0x0010, 0x0000, 0x0000}, "no BOF record first");
    for (size_t row = 0; row < table.size(); ++row) {
        for (qsizetype column = 0; column < table[row].size(); ++column) {
            const QString& text = table[row][column];
            const qsizetype at = records.at();
            if (text.isEmpty()) {
                records.expect({0x0201, 0x0006, quint16(row), quint16(column), 0x0017},
                               "BLANK record out of place");
                continue;
            }
            records.expect({0x0204}, "LABEL record out of place");
            const quint16 length = records.word();
            records.expect({quint16(row), quint16(column), 0x0000}, "LABEL for another cell");
            const quint16 textLength = records.word();
            if (length != textLength + 8)
                fail("LABEL length does not match its text", at);
            checkLabelText(text, records.bytes(textLength), at);
        }
    }
    records.expect({0x000A, 0x0000}, "no EOF record last");
    if (!records.atEnd())
        fail("bytes after the EOF record", records.at());
    return 0;
}
