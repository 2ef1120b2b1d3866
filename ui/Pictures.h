#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

// Pictures are JPEG, GIF or BMP bytes; the format is read from the bytes.
QImage decodePicture(const QByteArray& bytes);
// From a file or a resource path (":/..."); a null pixmap when it cannot be read.
QPixmap loadPicture(const QString& path);
