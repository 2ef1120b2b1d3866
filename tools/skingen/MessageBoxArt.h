#pragma once

#include "Picture.h"

#include <vector>

// The message box: its frame pieces, title buttons, push buttons and icons.
namespace MessageBoxArt {

constexpr int BandHeight = 41;
constexpr int FrameWidth = 6;

std::vector<Picture> pictures();

} // namespace MessageBoxArt
