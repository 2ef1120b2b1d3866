#pragma once

#include <QString>

#include <span>

// The derating rules of one component kind as editbox1 shows them: a centred
// title line, then blocks of a parameter line and the level I / II / III
// values, notes last; CR LF line breaks, no break at the end.
struct DeratingText
{
    int flatIndex; // of the item in TreeBox1
    const char16_t* text;
};

inline constexpr int kDeratingTextCount = 43;

// The text of a tree item by its flat index; empty for a branch or an index
// outside the tree.
QString deratingText(int flatIndex);

// Every text, in the order of the tree.
std::span<const DeratingText> deratingTexts();
