#pragma once

#include <QString>

// The file an export writes, as the user chose it in the save dialog (which does not ask
// before replacing one).

// Asks before an export replaces a file that is there, as desktop programs do; true to go on.
bool mayReplaceFile(const QString& path);

// What the user is told when the file cannot be written, with what to do:
// "无法写入“/home/li/报告.xlsx”：文件夹只读，请另选位置。". The reason is read off the file system;
// where it tells nothing, the writer's own (libraryReason, in English) is given instead.
QString exportFailureText(const QString& path, const QString& libraryReason);
