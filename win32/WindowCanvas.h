#pragma once

#include "Canvas.h"
#include "WinApi.h"

// The main window's client area as a canvas. Its pixels live in a top-down
// DIB section selected into a memory DC, so a copy from the game reaches the
// window by one BitBlt of the changed rectangle, at once, as a copy to a
// window's canvas does on the original platform: the system composes what
// windows draw, so nothing is gained by holding it back. BitBlt from a DIB
// section's DC also spares SetDIBitsToDevice's source rows counted from the
// bottom.
class TWindowCanvas final : public TCanvas {
public:
    TWindowCanvas();
    ~TWindowCanvas() override;

    void Attach(HWND window) { window_ = window; }
    // WM_PAINT: copies are held back while `painting` (the paint handler
    // redraws the frame into the canvas) and shown by Paint from the update
    // region alone.
    void SetPainting(bool painting) { painting_ = painting; }
    void Paint(HDC target, const RECT& area) const;
    // Every copy so far is on its way to the screen.
    static void Flush() { GdiFlush(); }

protected:
    void Changed(const TRect& area) override;
    std::uint32_t* ProvidePixels(int width, int height) override;

private:
    void FreeSection();

    HWND window_ = nullptr;
    HDC memory_;
    HBITMAP section_ = nullptr;
    HGDIOBJ original_ = nullptr;
    bool painting_ = false;
};
