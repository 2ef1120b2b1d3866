#pragma once

#include "Picture.h"

#include <QRect>

#include <vector>

// The main window: its shape mask, background, splash and the buttons drawn on it.
namespace MainWindowArt {

constexpr int Width = 800;
constexpr int Height = 570;

// The navigation entries, top to bottom. Together they fill the column inside its border,
// plus the window's outer edge at x = 0.
struct NavEntry
{
    const char* name;    // file base name under nav/
    const char* caption; // UTF-8
    QRect place;
};
inline constexpr NavEntry NavEntries[] = {
    {"catalogue", "电容速查", QRect(0, 137, 234, 54)},
    {"derating", "降额设计", QRect(0, 191, 234, 53)},
    {"power", "功耗设计", QRect(0, 244, 234, 53)},
    {"guide", "选型指南", QRect(0, 297, 234, 54)},
    {"order", "在线订购", QRect(0, 351, 234, 53)},
    {"history", "历史订单", QRect(0, 404, 234, 53)},
    {"about", "关于我们", QRect(0, 457, 234, 53)},
};

// The command buttons at the right of the title band.
struct CommandButton
{
    const char* name;
    const char* caption; // UTF-8, shown under the icon
    QRect place;
};
inline constexpr CommandButton CommandButtons[] = {
    {"version", "升级", QRect(614, 45, 38, 48)},
    {"add", "添加", QRect(658, 45, 38, 48)},
    {"modify", "修改", QRect(702, 45, 38, 48)},
    {"help", "帮助", QRect(747, 45, 38, 48)},
};

constexpr QSize AboutEmblemSize(128, 128);

std::vector<Picture> pictures();

} // namespace MainWindowArt
