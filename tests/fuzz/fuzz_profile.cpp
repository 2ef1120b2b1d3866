// The customer profile: any file is read, its values written and read back the same, and every
// other line of the file is kept; any eight values read back as written (line breaks as blanks).
#include "CustomerProfile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

const QString& profilePath()
{
    static const QString path = [] {
        // In memory where there is such a folder: the profile is saved with a sync to disk.
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        const QString dir = base + QStringLiteral("/corvatin-fuzz-profile-%1").arg(getpid());
        QDir().mkpath(dir);
        return dir + QStringLiteral("/config.ini");
    }();
    return path;
}

QByteArray readFile()
{
    QFile file(profilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QByteArray& bytes)
{
    QFile file(profilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write the test file");
}

QList<QByteArray> linesOf(QByteArray bytes)
{
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void anyFile(const QByteArray& bytes)
{
    writeFile(bytes);
    const QStringList values = readCustomerProfile(profilePath());
    if (values.size() != 8 || !writeCustomerProfile(profilePath(), values))
        fail("profile not written");
    if (readCustomerProfile(profilePath()) != values)
        fail("values changed by writing them back");

    // The old lines stay, in their order, all but the (at most eight) key lines that were
    // replaced: a longest common subsequence of the files' lines finds which went.
    const QList<QByteArray> before = linesOf(bytes);
    const QList<QByteArray> after = linesOf(readFile());
    if (before.size() > 400)
        return;
    const qsizetype rows = before.size() + 1, columns = after.size() + 1;
    std::vector<int> common(size_t(rows * columns), 0);
    auto at = [&](qsizetype i, qsizetype j) -> int& { return common[size_t(i * columns + j)]; };
    for (qsizetype i = before.size() - 1; i >= 0; --i) {
        for (qsizetype j = after.size() - 1; j >= 0; --j)
            at(i, j) =
                before[i] == after[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
    int replaced = 0;
    for (qsizetype i = 0, j = 0; i < before.size();) {
        if (j < after.size() && before[i] == after[j]) {
            ++i;
            ++j;
        } else if (j < after.size() && at(i, j + 1) >= at(i + 1, j)) {
            ++j;
        } else {
            if (!before[i].contains('=') || ++replaced > 8)
                fail("a line the program does not own was lost");
            ++i;
        }
    }
}

void anyValues(const uint8_t* data, size_t size)
{
    QString all(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(all.data(), data, size / 2 * 2);
    QStringList values = all.split(QChar(1));
    values.resize(8);
    QFile::remove(profilePath());
    if (!writeCustomerProfile(profilePath(), values))
        fail("profile not written");
    for (QString& value : values) {
        value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        value.replace(QLatin1Char('\r'), QLatin1Char(' '));
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    if (readCustomerProfile(profilePath()) != values)
        fail("values do not read back as written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses: a file as found, or values as typed.
    if (size == 0)
        return 0;
    if (data[0] & 1)
        anyValues(data + 1, size - 1);
    else
        anyFile(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    return 0;
}
