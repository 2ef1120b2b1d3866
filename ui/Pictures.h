#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

// Pictures are bytes of any format Qt reads (the skin uses JPEG, PNG and BMP; the server's
// captcha is BMP); the format is read from the bytes.
QImage decodePicture(const QByteArray& bytes);
// From a file or a resource path (":/..."); a null pixmap when it cannot be read.
QPixmap loadPicture(const QString& path);
