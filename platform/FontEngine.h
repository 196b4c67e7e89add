#pragma once

#include "Font.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// 32-bit pixels to draw on: rows top to bottom, `stride` pixels apart, each
// pixel 0xFFRRGGBB in a 32-bit word (the layout of Qt's RGB32 images and of a
// top-down 32-bit DIB alike).
struct TPixelView {
    std::uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

// What a canvas needs of a toolkit's font engine: text is the one thing our
// platform layer does not draw itself. The toolkit's half installs one at
// start-up (Qt's, or GDI's on Windows); without one, text measures 0 and
// draws nothing, which is all a test of rules or pixels needs.
class TFontEngine {
public:
    virtual ~TFontEngine() = default;

    // The text cell's width and the font's line height, in the design's
    // pixels: the font at its design size.
    virtual int TextWidth(const TFont& font, std::string_view text) = 0;
    virtual int LineHeight(const TFont& font) = 0;
    // Draws the letters alone, in the font's colour, with the text cell's
    // top-left corner at device pixel (x, y) and the font at the scale of
    // `quarters`; clipped to the pixels. Only these pixels may change.
    virtual void DrawText(const TPixelView& pixels, int x, int y, int quarters, const TFont& font,
                          std::string_view text) = 0;

    // The engine every canvas uses; not owned. Install on the GUI thread
    // before the first canvas draws text.
    static TFontEngine* Installed();
    static void Install(TFontEngine* engine);
};
