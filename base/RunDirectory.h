#pragma once

#include <QString>

// The run directory is the program's own folder: the catalogue, the profile and
// the pictures live beside the executable. Tests point it at a temporary folder.
QString runDirectory();
void setRunDirectory(const QString& path);

// runDirectory() followed by a relative path such as "\db\vornix.dat"; either
// kind of separator is accepted.
QString runPath(const QString& relativePath);

// Where the program's data files live: the catalogue with its order history
// and "config.ini", which it writes, and "corvatin.ini", which a person writes
// and the program only reads. Beside the program, unless a file
// named "per-user-data" there says the program is installed (its folder is
// read-only for users); then in the user's data folder.
bool isInstalled();
QString dataDirectory();
QString dataPath(const QString& relativePath);

// Installed: makes the user's data folder and, the first time only, copies
// the bundled catalogue there. Never overwrites a catalogue the user has.
// False when the copy could not be made.
bool prepareDataDirectory();
