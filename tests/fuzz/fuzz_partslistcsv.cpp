// A parts list as CSV in any bytes: the encodings (UTF-8, UTF-16 by its mark, GBK, GBK lines
// among UTF-8 ones), libcsv's fields read a row at a time and the reading of titles, marks,
// quantities, values and footprints. Nothing crashes, and a list read is one the check can take:
// every position not marked as unplaced is either unreadable with a reason or has a capacitance.
#include "PartsList.h"
#include "PartsListFile.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const PartsListLine& line)
{
    std::fprintf(stderr, "%s: row %d %s\n", what, line.fileRow,
                 line.reference.toUtf8().toPercentEncoding().constData());
    std::abort();
}

} // namespace

// Every refused input logs its reason; the log would take most of the run's time.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("corvatin.check.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As a file is read: a row at a time, twice where the value column must be told.
    PartsList list;
    QString message;
    const RowSource rows = [&bytes](const RowVisitor& visit, QString* said) {
        return visitCsvBytes(bytes, visit, said);
    };
    if (!readPartsListFrom(rows, &list, &message)) {
        if (message.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    for (const PartsListLine& line : list.lines) {
        if (line.notFitted && !line.isReadable())
            fail("a line not placed with a reason it cannot be read", line);
        if (!line.notFitted && line.isReadable() && !line.microfarads)
            fail("a readable line without a capacitance", line);
        if (line.quantity < 0)
            fail("a negative quantity", line);
    }
    return 0;
}
