#include "ProfileFile.h"

#include "Gbk.h"

#include <QFile>
#include <QSaveFile>

namespace {

bool isSectionLine(const QString& line)
{
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'));
}

QString sectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    return trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
}

} // namespace

ProfileFile::ProfileFile(const QString& path) : m_path(path) {}

void ProfileFile::load()
{
    m_lines.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = fromGbk(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines = text.split(QLatin1Char('\n'));
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

bool ProfileFile::save() const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QString& line : m_lines)
        text += line + QStringLiteral("\r\n");
    file.write(toGbk(text));
    return file.commit();
}

int ProfileFile::sectionLine(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (isSectionLine(m_lines[i]) &&
            sectionName(m_lines[i]).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ProfileFile::keyLine(int section, const QString& key) const
{
    for (int i = section + 1; i < m_lines.size() && !isSectionLine(m_lines[i]); ++i) {
        const int equals = int(m_lines[i].indexOf(QLatin1Char('=')));
        if (equals > 0 && m_lines[i].left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ProfileFile::value(const QString& section, const QString& key) const
{
    const int s = sectionLine(section);
    const int k = s < 0 ? -1 : keyLine(s, key);
    if (k < 0)
        return {};
    const QString& line = m_lines[k];
    QString result = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (result.size() >= 2 && result.startsWith(QLatin1Char('"')) &&
        result.endsWith(QLatin1Char('"')))
        result = result.mid(1, result.size() - 2);
    return result;
}

void ProfileFile::setValue(const QString& section, const QString& key, const QString& value)
{
    QString oneLine = value;
    oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString entry = key + QLatin1Char('=') + oneLine;

    int s = sectionLine(section);
    if (s < 0) {
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        return;
    }
    const int k = keyLine(s, key);
    if (k >= 0) {
        m_lines[k] = entry;
        return;
    }
    // After the section's last key, before any blank lines that end it.
    int end = s + 1;
    while (end < m_lines.size() && !isSectionLine(m_lines[end]))
        ++end;
    while (end > s + 1 && m_lines[end - 1].trimmed().isEmpty())
        --end;
    m_lines.insert(end, entry);
}
