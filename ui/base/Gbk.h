#pragma once

#include <QByteArray>
#include <QString>

// GBK (code page 936) is the byte form of every text where bytes count:
// lengths in checks and layout, HTTP bodies, the profile and spreadsheet files.
QByteArray toGbk(const QString& text);
QString fromGbk(const QByteArray& bytes);

// Byte length of the GBK form: 1 per ASCII character, 2 per Chinese character.
int gbkLength(const QString& text);
