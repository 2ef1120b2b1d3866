#pragma once

#include "Picture.h"

#include <vector>

// The command buttons on the title band: a white icon over a small caption, in normal,
// pointed-at and pressed looks. They are cut from the background so they sit on the band
// without a seam.
namespace CommandButtonArt {

std::vector<Picture> pictures(const QImage& background);

} // namespace CommandButtonArt
