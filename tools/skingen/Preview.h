#pragma once

#include "Picture.h"

#include <QString>

#include <vector>

// Puts the written pictures together the way the program will show them, so the skin
// can be judged as a whole: the main window, a message box, and a sheet of every piece.
namespace Preview {

bool write(const std::vector<Picture>& pictures, const std::vector<QImage>& readBack,
           const QString& dir);

} // namespace Preview
