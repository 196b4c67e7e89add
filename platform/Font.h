#pragma once

#include "Types.h"

#include <cstdint>
#include <string>

// Bold is the one style in use.
enum TFontStyle : std::uint8_t { fsBold = 1 };
using TFontStyles = std::uint8_t; // a set of TFontStyle bits

struct TFont {
    std::string Name = "Arial";
    int Size = 8; // points at 96 dpi
    TFontStyles Style = 0;
    TColor Color = clBlack;
};

inline bool SameFace(const TFont& a, const TFont& b) {
    return a.Name == b.Name && a.Size == b.Size && a.Style == b.Style;
}

// The scale of a canvas is kept in quarters: device pixels per four of the
// design's. Whole quarters map a 16-pixel pitch to whole device pixels, so
// every cell of such a grid comes out the same. 4 is the design's own size.
constexpr int kDesignQuarters = 4;
constexpr int kMaxQuarters = 32;
// The quarters for a device pixel ratio: the nearest quarter, at least 1x and
// at most 8x; a ratio that is not a number or not positive counts as 1x.
int QuartersFor(double devicePixelRatio);

// The font's height in device pixels: points to pixels at 96 dpi, rounded to
// the nearest pixel (10 points are 13 pixels), then to the scale: the
// design's size times the scale, so that text drawn at a scale fills the same
// part of the layout as at 1x (26 pixels at 2x, not the 27 that 10 points
// would be). Every font engine sizes its fonts by it.
int FontPixelSize(int points, int quarters);
