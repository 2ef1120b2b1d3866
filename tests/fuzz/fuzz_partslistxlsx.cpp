// A parts list as an .xlsx in any bytes: libzip's archive, the shared strings and the first
// sheet streamed through QXmlStreamReader as they unpack, then the list's reading. Nothing
// crashes; a workbook that cannot be read says why.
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
    // As a file is read: a row at a time, twice where the value column must be told.
    const RowSource rows = [&bytes](const RowVisitor& visit, QString* message) {
        QString reason;
        if (visitXlsxBytes(bytes, visit, &reason, message))
            return true;
        if (reason.isEmpty() || message->isEmpty())
            std::abort();
        return false;
    };
    PartsList list;
    QString message;
    if (!readPartsListFrom(rows, &list, &message) && message.isEmpty())
        std::abort();
    return 0;
}
