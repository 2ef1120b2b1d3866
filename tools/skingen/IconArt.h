#pragma once

#include "Picture.h"

#include <vector>

// The program's icon at the sizes desktops ask for: icon/corvatin-N.png.
namespace IconArt {
std::vector<Picture> pictures();
}
