#pragma once

#include <QByteArray>
#include <QRegion>
#include <QRgb>

class QWidget;

// The region of the mask's pixels whose colour is not the key colour, built
// row by row from runs of such pixels; the mask's top-left pixel lies on the
// window's top-left corner.
QRegion regionFromMask(const QImage& mask, QRgb keyColor);

// Decodes the mask picture and makes its region the window's shape; false
// when the picture cannot be decoded.
bool ApplyWindowShape(QWidget* window, const QByteArray& maskPicture, QRgb keyColor);
