#pragma once

#include "FontEngine.h"

#include <QFont>
#include <QFontMetrics>

#include <vector>

// Text through Qt's font engine (fontconfig and FreeType on Linux), drawn
// with QPainter on an image over the canvas's own pixels.
class TQtFontEngine final : public TFontEngine {
public:
    int TextWidth(const TFont& font, std::string_view text) override;
    int LineHeight(const TFont& font) override;
    void DrawText(const TPixelView& pixels, int x, int y, int quarters, const TFont& font,
                  std::string_view text) override;

private:
    struct Face {
        TFont font;
        int quarters;
        QFont qfont;
        QFontMetrics metrics;
    };
    // The font at a scale, built on first use: a frame's text takes a few
    // faces at one or two scales, and building a QFont and its metrics
    // costs more than drawing a counter.
    const Face& FaceFor(const TFont& font, int quarters);

    std::vector<Face> faces_;
};
