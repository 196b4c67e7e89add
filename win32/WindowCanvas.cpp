#include "WindowCanvas.h"

TWindowCanvas::TWindowCanvas() : memory_(CreateCompatibleDC(nullptr)) {}

TWindowCanvas::~TWindowCanvas() {
    FreeSection();
    if (memory_) {
        DeleteDC(memory_);
    }
}

void TWindowCanvas::FreeSection() {
    if (section_) {
        SelectObject(memory_, original_);
        DeleteObject(section_);
        section_ = nullptr;
    }
}

std::uint32_t* TWindowCanvas::ProvidePixels(int width, int height) {
    // GDI may still read the old pixels for a copy in its batch.
    GdiFlush();
    FreeSection();
    if (width <= 0 || height <= 0 || !memory_) {
        return nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down: rows as the canvas keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    section_ = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section_) {
        return nullptr; // the canvas's own memory, shown by nothing: a window too large
    }
    original_ = SelectObject(memory_, section_);
    return static_cast<std::uint32_t*>(bits);
}

void TWindowCanvas::Changed(const TRect& area) {
    if (painting_ || !window_ || !section_ || IsRectEmpty(area)) {
        return;
    }
    if (HDC target = GetDC(window_)) {
        BitBlt(target, area.Left, area.Top, area.Width(), area.Height(), memory_, area.Left,
               area.Top, SRCCOPY);
        ReleaseDC(window_, target);
    }
    // Out of GDI's batch now, so that the picture shows while the window's
    // thread is still busy (a fall step's copy before the worker's next
    // tick, the flash of full rows before its pause).
    GdiFlush();
}

void TWindowCanvas::Paint(HDC target, const RECT& area) const {
    if (!section_) {
        return;
    }
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, memory_,
           area.left, area.top, SRCCOPY);
}
