#include "GdiFontEngine.h"

#include <algorithm>
#include <cstring>

namespace {

// Enough for the faces of every canvas of a window at two scales.
constexpr std::size_t kMaxFaces = 16;

void ToWide(std::string_view text, std::wstring& wide) {
    wide.clear();
    if (text.empty()) {
        return;
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0) {
        return;
    }
    wide.resize(std::size_t(length));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
}

std::wstring WideName(const std::string& name) {
    std::wstring wide;
    ToWide(name, wide);
    return wide;
}

} // namespace

TGdiFontEngine::TGdiFontEngine() : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_) {
        SetBkMode(dc_, TRANSPARENT);
        SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    }
}

TGdiFontEngine::~TGdiFontEngine() {
    if (dc_) {
        if (originalBitmap_) {
            SelectObject(dc_, originalBitmap_);
        }
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        DeleteDC(dc_);
    }
    if (scratch_) {
        DeleteObject(scratch_);
    }
    for (const Face& face : faces_) {
        DeleteObject(face.handle);
    }
}

const TGdiFontEngine::Face& TGdiFontEngine::FaceFor(const TFont& font, int quarters) {
    for (const Face& face : faces_) {
        if (face.quarters == quarters && SameFace(face.font, font)) {
            SelectObject(dc_, face.handle);
            return face;
        }
    }
    if (faces_.size() == kMaxFaces) {
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        DeleteObject(faces_.front().handle);
        faces_.erase(faces_.begin());
    }
    LOGFONTW logFont{};
    // Negative: the character height, the em, as a pixel size is elsewhere.
    logFont.lfHeight = -FontPixelSize(font.Size, quarters);
    logFont.lfWeight = (font.Style & fsBold) ? FW_BOLD : FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfOutPrecision = OUT_TT_PRECIS;
    // Greyscale smoothing: ClearType needs an opaque background to blend
    // with, and the letters are drawn transparently.
    logFont.lfQuality = ANTIALIASED_QUALITY;
    const std::wstring name = WideName(font.Name);
    wcsncpy(logFont.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    HFONT handle = CreateFontIndirectW(&logFont);
    SelectObject(dc_, handle);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    faces_.push_back(Face{font, quarters, handle, int(metrics.tmHeight)});
    return faces_.back();
}

std::wstring TGdiFontEngine::FaceName(const TFont& font) {
    if (!dc_) {
        return {};
    }
    FaceFor(font, kDesignQuarters);
    wchar_t name[LF_FACESIZE] = {};
    GetTextFaceW(dc_, LF_FACESIZE, name);
    return name;
}

int TGdiFontEngine::TextWidth(const TFont& font, std::string_view text) {
    if (!dc_) {
        return 0;
    }
    FaceFor(font, kDesignQuarters);
    ToWide(text, wide_);
    SIZE size{};
    GetTextExtentPoint32W(dc_, wide_.c_str(), int(wide_.size()), &size);
    return int(size.cx);
}

int TGdiFontEngine::LineHeight(const TFont& font) {
    return dc_ ? FaceFor(font, kDesignQuarters).height : 0;
}

bool TGdiFontEngine::Scratch(int width, int height) {
    if (scratch_ && width <= scratchWidth_ && height <= scratchHeight_) {
        return true;
    }
    width = std::max(width, scratchWidth_);
    height = std::max(height, scratchHeight_);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down, as the canvas's rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        return false;
    }
    HGDIOBJ previous = SelectObject(dc_, bitmap);
    if (!originalBitmap_) {
        originalBitmap_ = previous;
    }
    if (scratch_) {
        DeleteObject(scratch_);
    }
    scratch_ = bitmap;
    scratchBits_ = static_cast<std::uint32_t*>(bits);
    scratchWidth_ = width;
    scratchHeight_ = height;
    return true;
}

void TGdiFontEngine::DrawText(const TPixelView& pixels, int x, int y, int quarters,
                              const TFont& font, std::string_view text) {
    if (!dc_ || !pixels.bits || text.empty()) {
        return;
    }
    const Face& face = FaceFor(font, quarters);
    ToWide(text, wide_);
    SIZE size{};
    GetTextExtentPoint32W(dc_, wide_.c_str(), int(wide_.size()), &size);
    // The letters may reach a little past their advance (a bold or slanted
    // last letter): a margin of half the line height on both sides. Only
    // the letters' pixels change, so a wider cell costs copying alone.
    const long long margin = face.height / 2 + 1;
    const long long left = std::max<long long>(0, (long long)x - margin);
    const long long top = std::max<long long>(0, y);
    const long long right = std::min<long long>(pixels.width, (long long)x + size.cx + margin);
    const long long bottom = std::min<long long>(pixels.height, (long long)y + face.height);
    if (left >= right || top >= bottom) {
        return;
    }
    const int width = int(right - left);
    const int height = int(bottom - top);
    if (!Scratch(width, height)) {
        return;
    }
    // GDI may still be writing into the scratch pixels from the last call.
    GdiFlush();
    const std::size_t rowBytes = std::size_t(width) * sizeof(std::uint32_t);
    for (int row = 0; row < height; ++row) {
        std::memcpy(scratchBits_ + std::ptrdiff_t(row) * scratchWidth_,
                    pixels.bits + (top + row) * pixels.stride + left, rowBytes);
    }
    SetTextColor(dc_, COLORREF(font.Color & 0xFFFFFF)); // TColor is laid out as a COLORREF
    const RECT clip{0, 0, width, height};
    ExtTextOutW(dc_, int(x - left), int(y - top), ETO_CLIPPED, &clip, wide_.c_str(),
                UINT(wide_.size()), nullptr);
    // GDI batches its drawing: the letters are in the pixels only after this.
    GdiFlush();
    for (int row = 0; row < height; ++row) {
        const std::uint32_t* from = scratchBits_ + std::ptrdiff_t(row) * scratchWidth_;
        std::uint32_t* to = pixels.bits + (top + row) * pixels.stride + left;
        for (int column = 0; column < width; ++column) {
            to[column] = from[column] | 0xFF000000u;
        }
    }
}
