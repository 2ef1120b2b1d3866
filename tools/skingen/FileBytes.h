#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes as the whole file; false with the reason in error otherwise.
bool writeFileBytes(const QString& path, const QByteArray& bytes, QString* error);
