#pragma once

#include "Picture.h"

#include <vector>

// The navigation column's entries, each in its normal, pointed-at and current look.
// They are cut from the background so their edges meet it without a seam.
namespace NavigationArt {

std::vector<Picture> pictures(const QImage& background);

} // namespace NavigationArt
