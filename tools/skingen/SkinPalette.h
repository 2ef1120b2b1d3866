#pragma once

#include <QColor>

// One set of colours for every window of the program.
namespace SkinPalette {

// Title bands
inline const QColor BandTop{0x2A, 0x57, 0x8F};
inline const QColor BandBottom{0x1F, 0x3F, 0x6E};
inline const QColor BandSheen{0x3F, 0x6C, 0xA6}; // first row under the outer edge
inline const QColor BandEdge{0x15, 0x2E, 0x52};  // outer window border, band separators

// Frames, panels and borders
inline const QColor FrameLight{0xDD, 0xE7, 0xF2};
inline const QColor FrameMid{0xB9, 0xCC, 0xE0};
inline const QColor FrameHighlight{0xEE, 0xF3, 0xF9};
inline const QColor PanelBorder{0x7F, 0x9D, 0xB9};
inline const QColor Panel{0xFF, 0xFF, 0xFF};
inline const QColor MessageBackground{0xED, 0xF2, 0xF5};

// Text
inline const QColor Text{0x33, 0x33, 0x33};
inline const QColor HeadingText{0x1F, 0x3F, 0x6E};
inline const QColor CaptionText{0xFF, 0xFF, 0xFF};
inline const QColor SubtitleText{0xC9, 0xD9, 0xEC};

// Accents
inline const QColor Focus{0x2C, 0x5A, 0x94};
inline const QColor Alert{0xC8, 0x38, 0x2E};
inline const QColor AlertPressed{0xA3, 0x2B, 0x23};

// Transparent key of the 24-bit button bitmaps.
inline const QColor Key{0xFF, 0x00, 0xFF};

} // namespace SkinPalette
