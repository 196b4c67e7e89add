#pragma once

#include "FontEngine.h"

// Text through the browser's own font engine: a 2D canvas of the page's
// measures and draws the letters, which are blended into our pixels in the
// font's colour, as Qt and GDI draw them on the desktops. "Arial" is the
// page's Arial, or where a system has none its metric twin (Liberation
// Sans, Arimo).
class TCanvasFontEngine final : public TFontEngine {
public:
    int TextWidth(const TFont& font, std::string_view text) override;
    int LineHeight(const TFont& font) override;
    void DrawText(const TPixelView& pixels, int x, int y, int quarters, const TFont& font,
                  std::string_view text) override;
};
