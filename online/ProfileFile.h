#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A Windows profile file ("[section]" lines and "key=value" lines) kept in
// GBK. Section and key names compare without regard to case; everything the
// program does not touch (other sections, keys, comments, order) is written
// back byte for byte as it was read.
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
    // Line breaks in a value become blanks: a value never breaks the file's lines. Any other
    // value reads back as written: it is quoted where its blanks or quotes would be lost, and
    // characters GBK lacks are kept as numeric references (escapeNonGbk).
    void setValue(const QString& section, const QString& key, const QString& value);

private:
    struct Line
    {
        QString text;
        // The bytes the line was read as; empty once the program wrote the line.
        QByteArray bytes;
    };

    int sectionLine(const QString& section) const; // -1 when absent
    int keyLine(int sectionLine, const QString& key) const;

    QString m_path;
    QList<Line> m_lines;
};
