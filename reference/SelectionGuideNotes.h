#pragma once

// The note a selection-guide link shows in the message box when pressed.
struct SelectionGuideNote
{
    const char* link; // object name of the link on the page
    const char16_t* title;
    int width;  // 0 = automatic
    int height; // 0 = automatic
    const char16_t* text;
};

inline constexpr int kSelectionGuideNoteCount = 24;
extern const SelectionGuideNote kSelectionGuideNotes[kSelectionGuideNoteCount];
