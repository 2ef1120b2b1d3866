#include "CsvOutput.h"

#include "CsvText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool writeCsvToStandardOutput(const QStringList& header, std::size_t count,
                              const std::function<QString(std::size_t)>& line)
{
    auto put = [](const QString& text) {
        const QByteArray bytes = text.toUtf8() + '\n';
        return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
               size_t(bytes.size());
    };
    bool written = put(csvLine(header));
    for (std::size_t i = 0; written && i < count; ++i)
        written = put(line(i));
    written = written && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written)
        std::fprintf(stderr, "corvatin-check: cannot write the results to standard output: %s\n",
                     std::strerror(errno));
    return written;
}
