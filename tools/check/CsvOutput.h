#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

// Writes a header and `count` lines as CSV to standard output; false, with the reason on
// standard error, when they did not all get there (a full disk, a closed pipe).
bool writeCsvToStandardOutput(const QStringList& header, std::size_t count,
                              const std::function<QString(std::size_t)>& line);
