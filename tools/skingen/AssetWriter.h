#pragma once

#include "Picture.h"

#include <QDir>
#include <QStringList>

#include <vector>

// Writes the pictures, reads each back to check it, and lists them in assets.qrc.
class AssetWriter
{
public:
    explicit AssetWriter(const QDir& outDir);

    // Returns false when any file could not be written or failed its check; the
    // reasons are printed.
    bool writeAll(const std::vector<Picture>& pictures);
    bool writeResourceFile(const std::vector<Picture>& pictures);

    // The pictures as read back from disk, in writeAll() order.
    const std::vector<QImage>& readBack() const { return m_readBack; }

private:
    bool writeOne(const Picture& picture, QString* failure);
    bool check(const Picture& picture, const QImage& expected, QString* failure);

    QDir m_outDir;
    std::vector<QImage> m_readBack;
};
