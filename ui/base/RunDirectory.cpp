#include "RunDirectory.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overriddenRunDirectory()
{
    static QString path;
    return path;
}
} // namespace

QString runDirectory()
{
    const QString& path = overriddenRunDirectory();
    return path.isEmpty() ? QCoreApplication::applicationDirPath() : path;
}

void setRunDirectory(const QString& path)
{
    overriddenRunDirectory() = QDir::cleanPath(path);
}

QString runPath(const QString& relativePath)
{
    QString relative = relativePath;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!relative.startsWith(QLatin1Char('/')))
        relative.prepend(QLatin1Char('/'));
    return runDirectory() + relative;
}
