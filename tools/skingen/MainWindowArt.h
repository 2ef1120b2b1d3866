#pragma once

#include "Picture.h"

#include <vector>

// The main window: its shape mask, background, splash and the buttons drawn on it.
namespace MainWindowArt {

constexpr int Width = 800;
constexpr int Height = 570;

std::vector<Picture> pictures();

} // namespace MainWindowArt
