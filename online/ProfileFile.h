#pragma once

#include <QString>
#include <QStringList>

// A Windows profile file ("[section]" lines and "key=value" lines) kept in
// GBK. Section and key names compare without regard to case; everything the
// program does not touch (other sections, keys, comments, order) is kept as
// it was when the file is written back.
class ProfileFile
{
public:
    explicit ProfileFile(const QString& path);

    // A missing or unreadable file reads as empty.
    void load();
    // Replaces the file as a whole, so that a crash never leaves half a file.
    bool save() const;

    // The value, without surrounding blanks or one pair of quotes; empty when absent.
    QString value(const QString& section, const QString& key) const;
    // Line breaks in a value become blanks: a value never breaks the file's lines.
    void setValue(const QString& section, const QString& key, const QString& value);

private:
    int sectionLine(const QString& section) const; // -1 when absent
    int keyLine(int sectionLine, const QString& key) const;

    QString m_path;
    QStringList m_lines;
};
