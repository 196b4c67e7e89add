#pragma once

#include "FontEngine.h"
#include "WinApi.h"

#include <string>
#include <vector>

// Text through GDI. GDI draws only into its own bitmaps, so the text's cell
// is copied from the canvas into a scratch DIB section, the letters are drawn
// on it transparently, and the cell goes back, opaque again (GDI text leaves
// the alpha byte of the pixels it touches at 0). Fonts are sized by
// FontPixelSize, as every font engine of ours, so a picture's text fills the
// same part of the layout as on other toolkits. GUI thread only.
class TGdiFontEngine final : public TFontEngine {
public:
    TGdiFontEngine();
    ~TGdiFontEngine() override;
    TGdiFontEngine(const TGdiFontEngine&) = delete;
    TGdiFontEngine& operator=(const TGdiFontEngine&) = delete;

    int TextWidth(const TFont& font, std::string_view text) override;
    int LineHeight(const TFont& font) override;
    void DrawText(const TPixelView& pixels, int x, int y, int quarters, const TFont& font,
                  std::string_view text) override;

    // The face GDI chose for the font (GetTextFace): the font's own name where
    // it is installed, else its stand-in (Liberation Sans for Arial on a free
    // system).
    std::wstring FaceName(const TFont& font);

private:
    struct Face {
        TFont font;
        int quarters;
        HFONT handle;
        int height; // ascent + descent, in device pixels
    };
    const Face& FaceFor(const TFont& font, int quarters);
    // The scratch bitmap, at least this large, selected into dc_.
    bool Scratch(int width, int height);

    HDC dc_;
    std::vector<Face> faces_;
    HBITMAP scratch_ = nullptr;
    HGDIOBJ originalBitmap_ = nullptr;
    std::uint32_t* scratchBits_ = nullptr;
    int scratchWidth_ = 0;
    int scratchHeight_ = 0;
    std::wstring wide_; // the text of the current call, kept to spare an allocation
};
