#pragma once

#include <QString>

// The run directory is the program's own folder: the catalogue, the profile and
// the pictures live beside the executable. Tests point it at a temporary folder.
QString runDirectory();
void setRunDirectory(const QString& path);

// runDirectory() followed by a relative path such as "\db\vornix.dat"; either
// kind of separator is accepted.
QString runPath(const QString& relativePath);
