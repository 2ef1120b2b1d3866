// A parts list as an .xlsx in any bytes: libzip's archive, the shared strings and the first
// sheet through QXmlStreamReader, then the list's reading. Nothing crashes; a workbook that
// cannot be read says why.
#include "PartsList.h"
#include "PartsListFile.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

// Every refused input logs its reason; the log would take most of the run's time.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("corvatin.check.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CellRows rows;
    QString reason;
    if (!readXlsxBytes(bytes, &rows, &reason)) {
        if (reason.isEmpty())
            std::abort();
        return 0;
    }
    PartsList list;
    QString message;
    if (!readPartsListRows(rows, &list, &message) && message.isEmpty())
        std::abort();
    return 0;
}
