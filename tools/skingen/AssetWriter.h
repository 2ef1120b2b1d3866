#pragma once

#include "Picture.h"

#include <QDir>

#include <vector>

// Writes the pictures with Qt's image writers, reads each back to check it, and lists them
// in assets.qrc.
class AssetWriter
{
public:
    explicit AssetWriter(const QDir& outDir);

    // Returns false when any file could not be written or failed its check; the
    // reasons are printed.
    bool writeAll(const std::vector<Picture>& pictures);
    bool writeResourceFile(const std::vector<Picture>& pictures);

private:
    bool writeOne(const Picture& picture, QString* failure);
    bool check(const Picture& picture, const QByteArray& format, QString* failure);

    QDir m_outDir;
};
