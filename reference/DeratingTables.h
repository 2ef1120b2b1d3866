#pragma once

#include <QString>

// One item of the component tree TreeBox1. The items are listed depth first,
// parent before children, so the position in the table is the flat index.
struct DeratingTreeItem
{
    const char16_t* text;
    int level; // 1 = top level
};

inline constexpr int kDeratingTreeSize = 54;
extern const DeratingTreeItem kDeratingTree[kDeratingTreeSize];

// An application range of ComboBox2 and the strongest and weakest derating
// levels recommended for it, as item indexes of ComboBox1 and ComboBox4.
struct ApplicationRange
{
    const char16_t* name;
    int strongest;
    int weakest;
};

inline constexpr int kApplicationRangeCount = 7;
extern const ApplicationRange kApplicationRanges[kApplicationRangeCount];

// The items of ComboBox1 and ComboBox4; an item's index is the level (0 = level I).
inline constexpr int kDeratingLevelCount = 3;
extern const char16_t* const kDeratingLevels[kDeratingLevelCount];
