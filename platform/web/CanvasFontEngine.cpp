#include "CanvasFontEngine.h"

#include <emscripten.h>

#include <string>

namespace {

// One canvas for every measure and every drawing, made on first use. A
// font's line is its ascent and descent, each rounded up to a whole pixel,
// as FreeType's and GDI's metrics give them; the letters' baseline lies the
// ascent below the top of their cell.
//
// The bodies below are JavaScript, which clang-format would take for C++
// and break ("!==" becomes "!= ="): it leaves them as they are.
// clang-format off
EM_JS(void, brixel_font_metrics,
      (const char* family, int pixels, int bold, const char* text, int* out), {
    let context = Module.brixelTextContext;
    if (!context) {
        const canvas = typeof OffscreenCanvas !== "undefined"
            ? new OffscreenCanvas(1, 1) : document.createElement("canvas");
        context = canvas.getContext("2d", { willReadFrequently: true });
        Module.brixelTextContext = context;
    }
    context.font = (bold ? "bold " : "") + pixels + "px " + UTF8ToString(family);
    const measured = context.measureText(UTF8ToString(text));
    HEAP32[out >> 2] = Math.round(measured.width);
    HEAP32[(out >> 2) + 1] = Math.ceil(measured.fontBoundingBoxAscent);
    HEAP32[(out >> 2) + 2] = Math.ceil(measured.fontBoundingBoxDescent);
    // Where the letters' ink reaches left of their start and right of their
    // advance, so that the drawing takes all of it.
    HEAP32[(out >> 2) + 3] = Math.ceil(Math.max(0, measured.actualBoundingBoxLeft));
    HEAP32[(out >> 2) + 4] = Math.ceil(Math.max(measured.width, measured.actualBoundingBoxRight));
});

// Draws the text white on nothing, then lays its coverage over the pixels
// in the colour: bits are 0xFFRRGGBB words, `stride` apart a row.
EM_JS(void, brixel_font_draw,
      (const char* family, int pixels, int bold, const char* text, int left, int right,
       int ascent, int height, int* bits, int width, int rows, int stride, int x, int y,
       int color), {
    const context = Module.brixelTextContext;
    const cellWidth = left + right + 1;
    if (cellWidth <= 0 || height <= 0) {
        return;
    }
    const canvas = context.canvas;
    if (canvas.width < cellWidth || canvas.height < height) {
        canvas.width = Math.max(canvas.width, cellWidth);
        canvas.height = Math.max(canvas.height, height);
    }
    context.clearRect(0, 0, cellWidth, height);
    context.font = (bold ? "bold " : "") + pixels + "px " + UTF8ToString(family);
    context.fillStyle = "#fff";
    context.textBaseline = "alphabetic";
    context.fillText(UTF8ToString(text), left, ascent);
    const coverage = context.getImageData(0, 0, cellWidth, height).data;
    const red = (color >> 16) & 255, green = (color >> 8) & 255, blue = color & 255;
    const base = bits >> 2;
    for (let row = 0; row < height; ++row) {
        const targetY = y + row;
        if (targetY < 0 || targetY >= rows) {
            continue;
        }
        for (let column = 0; column < cellWidth; ++column) {
            const targetX = x - left + column;
            const alpha = coverage[(row * cellWidth + column) * 4 + 3];
            if (alpha === 0 || targetX < 0 || targetX >= width) {
                continue;
            }
            const at = base + targetY * stride + targetX;
            const under = HEAPU32[at];
            const mix = (over, shift) => {
                const was = (under >>> shift) & 255;
                return Math.round((over * alpha + was * (255 - alpha)) / 255);
            };
            HEAPU32[at] =
                (0xFF000000 | (mix(red, 16) << 16) | (mix(green, 8) << 8) | mix(blue, 0)) >>> 0;
        }
    }
});
// clang-format on

// The page's font for a family of the design.
std::string Family(const std::string& name) {
    if (name == "Arial") {
        return "Arial, \"Liberation Sans\", Arimo, sans-serif";
    }
    return "\"" + name + "\", sans-serif";
}

struct Metrics {
    int width, ascent, descent, left, right;
};

Metrics Measure(const TFont& font, int pixels, std::string_view text) {
    int out[5] = {};
    const std::string family = Family(font.Name);
    const std::string letters(text);
    brixel_font_metrics(family.c_str(), pixels, (font.Style & fsBold) != 0, letters.c_str(), out);
    return {out[0], out[1], out[2], out[3], out[4]};
}

} // namespace

int TCanvasFontEngine::TextWidth(const TFont& font, std::string_view text) {
    return Measure(font, FontPixelSize(font.Size, kDesignQuarters), text).width;
}

int TCanvasFontEngine::LineHeight(const TFont& font) {
    const Metrics m = Measure(font, FontPixelSize(font.Size, kDesignQuarters), "0");
    return m.ascent + m.descent;
}

void TCanvasFontEngine::DrawText(const TPixelView& pixels, int x, int y, int quarters,
                                 const TFont& font, std::string_view text) {
    if (!pixels.bits || text.empty()) {
        return;
    }
    const int size = FontPixelSize(font.Size, quarters);
    const Metrics m = Measure(font, size, text);
    const std::string family = Family(font.Name);
    const std::string letters(text);
    brixel_font_draw(family.c_str(), size, (font.Style & fsBold) != 0, letters.c_str(), m.left,
                     m.right, m.ascent, m.ascent + m.descent, reinterpret_cast<int*>(pixels.bits),
                     pixels.width, pixels.height, int(pixels.stride), x, y,
                     int(0xFF000000u | std::uint32_t(GetRValue(font.Color)) << 16 |
                         std::uint32_t(GetGValue(font.Color)) << 8 | GetBValue(font.Color)));
}
