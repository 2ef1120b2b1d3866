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

// A picture read the first time it is drawn. Most of the skin is never drawn in a run (the
// pointed-at and pressed states, pages not opened), and decoding it all up front was the
// largest part of building the main window.
class PendingPicture
{
public:
    PendingPicture() = default;
    explicit PendingPicture(const QString& path) : m_path(path), m_read(path.isEmpty()) {}
    explicit PendingPicture(const QPixmap& picture) : m_picture(picture) {}

    const QPixmap& get() const
    {
        if (!m_read) {
            m_picture = loadPicture(m_path);
            m_read = true;
        }
        return m_picture;
    }

private:
    QString m_path;
    mutable QPixmap m_picture;
    mutable bool m_read = true;
};
