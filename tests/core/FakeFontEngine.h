#pragma once

#include "FontEngine.h"

#include <algorithm>

// Text without a toolkit: every character is a cell of Size * 7 / 10 design
// pixels by the font's pixel height, and every character but a blank draws
// as a box filling its cell, so that a test sees where letters land.
class FakeFontEngine final : public TFontEngine {
public:
    // Installed for its life, unless whoever owns it installs it.
    explicit FakeFontEngine(bool install = true) : before_(Installed()), installed_(install) {
        if (installed_) {
            Install(this);
        }
    }
    ~FakeFontEngine() override {
        if (installed_) {
            Install(before_);
        }
    }
    FakeFontEngine(const FakeFontEngine&) = delete;
    FakeFontEngine& operator=(const FakeFontEngine&) = delete;

    static int CharWidth(const TFont& font) { return std::max(1, font.Size * 7 / 10); }

    int TextWidth(const TFont& font, std::string_view text) override {
        return CharWidth(font) * int(text.size());
    }
    int LineHeight(const TFont& font) override { return FontPixelSize(font.Size, 4); }
    void DrawText(const TPixelView& pixels, int x, int y, int quarters, const TFont& font,
                  std::string_view text) override {
        const std::uint32_t value = 0xFF000000u | std::uint32_t(GetRValue(font.Color)) << 16 |
                                    std::uint32_t(GetGValue(font.Color)) << 8 |
                                    std::uint32_t(GetBValue(font.Color));
        const long long width = CharWidth(font) * quarters / 4;
        const long long height = FontPixelSize(font.Size, quarters);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ') {
                continue;
            }
            const long long left = std::max(0LL, x + (long long)i * width);
            const long long right =
                std::min<long long>(pixels.width, x + (long long)(i + 1) * width);
            const long long top = std::max(0LL, (long long)y);
            const long long bottom = std::min<long long>(pixels.height, y + height);
            for (long long row = top; row < bottom; ++row) {
                for (long long column = left; column < right; ++column) {
                    pixels.bits[row * pixels.stride + column] = value;
                }
            }
        }
        ++drawn;
    }

    int drawn = 0; // calls of DrawText

private:
    TFontEngine* before_;
    bool installed_;
};
