/*
 * Passes the core's requests to the browser page through small JavaScript bridges and turns the
 * canvas's pixels into bytes the page can show. Drawing widens a single dirty rectangle, which is
 * taken and cleared in one call, and a rectangle's pixels are converted only on request. The front
 * end owns the canvas, the control and the clock driver, and the control calls back into it, so
 * the order in which they are made and destroyed matters.
 */
#include "WebFrontEnd.h"

#include <emscripten.h>

#include <algorithm>

namespace {

// What the page (page.js) does for the core: its `page` object on Module.
// JavaScript, which clang-format would break ("!==" becomes "!= =").
// clang-format off
EM_JS(void, page_wake_at, (double at), { Module.page.wakeAt(at); });
EM_JS(void, page_enable_item, (int item, int enabled),
      { Module.page.enableItem(item, enabled !== 0); });
EM_JS(void, page_check_style, (int style), { Module.page.checkStyle(style); });
EM_JS(void, page_show_dialog, (int dialog), { Module.page.showDialog(dialog); });
EM_JS(void, page_end_dialogs, (), { Module.page.endDialogs(); });
EM_JS(void, page_close, (), { Module.page.close(); });
EM_JS(void, page_focus_game, (), { Module.page.focusGame(); });
EM_JS(void, page_start_focus_check, (int delay), { Module.page.startFocusCheck(delay); });
EM_JS(void, page_resize, (int width, int height, int deviceWidth, int deviceHeight),
      { Module.page.resize(width, height, deviceWidth, deviceHeight); });
// clang-format on

} // namespace

TRect TPageCanvas::TakeDirty() {
    const TRect dirty = dirty_;
    dirty_ = TRect{};
    return dirty;
}

void TPageCanvas::MarkAll() {
    dirty_ = DeviceRect();
}

void TPageCanvas::Changed(const TRect& area) {
#ifdef BRIXEL_WEB_BENCH
    BenchCanvasChanged();
#endif
    if (IsRectEmpty(dirty_)) {
        dirty_ = area;
    } else {
        TRect both;
        // One rectangle covers all changes: (0,0,10,10) and (20,20,30,30) become (0,0,30,30),
        // unchanged pixels between them included.
        UnionRect(both, dirty_, area);
        dirty_ = both;
    }
}

// The result points into a buffer that the next call overwrites and may move. Nothing is clipped
// here, so the rectangle must lie within the canvas.
const std::uint8_t* TPageCanvas::Rgba(const TRect& device) {
    const int width = device.Width(), height = device.Height();
    rgba_.resize(std::size_t(width) * std::size_t(height) * 4);
    std::uint8_t* out = rgba_.data();
    for (int y = device.Top; y < device.Bottom; ++y) {
        const std::uint32_t* row = Bits() + std::ptrdiff_t(y) * Stride();
        for (int x = device.Left; x < device.Right; ++x) {
            // The pixel's top byte is dropped and alpha is always opaque: 0x00FF6347 goes out as
            // FF, 63, 47, FF.
            const std::uint32_t pixel = row[x];
            *out++ = std::uint8_t(pixel >> 16);
            *out++ = std::uint8_t(pixel >> 8);
            *out++ = std::uint8_t(pixel);
            *out++ = 0xFF;
        }
    }
    return rgba_.data();
}

TWebFrontEnd::TWebFrontEnd(int quarters) {
    // The scale must be set before the control is made, because that already sizes and paints the
    // canvas.
    canvas_.SetQuarters(quarters);
    // Makes the game, which sizes the canvas and paints the frame, then the
    // driver that paces it.
    control_ = std::make_unique<BrixelControl>(*this);
    driver_ = std::make_unique<BrixelClockDriver>(*control_);
    CheckStyle(control_->CheckedStyle());
    // The window's first paint, as a desktop's expose brings it.
    control_->FormPaint();
    canvas_.MarkAll();
}

TWebFrontEnd::~TWebFrontEnd() {
    // The driver was built on the control, so it goes first.
    driver_.reset();
    control_.reset();
}

void TWebFrontEnd::Rescale(int quarters) {
    if (quarters == canvas_.Quarters()) {
        return;
    }
    // The canvas changes first so that the page hears the new device size before the game redraws.
    canvas_.SetQuarters(quarters);
    Resized();
    control_->Game().Rescale(quarters);
}

void TWebFrontEnd::SetClientWidth(int width) {
    canvas_.SetSize(width, canvas_.Height());
    Resized();
}

void TWebFrontEnd::SetClientHeight(int height) {
    canvas_.SetSize(canvas_.Width(), height);
    Resized();
}

void TWebFrontEnd::Resized() {
    page_resize(canvas_.Width(), canvas_.Height(), canvas_.DeviceWidth(), canvas_.DeviceHeight());
    canvas_.MarkAll();
}

void TWebFrontEnd::WakeAt(long long at) {
    // No wake is sent as -1; other times fit a double exactly up to 2^53.
    page_wake_at(at == kNever ? -1.0 : double(at));
}

void TWebFrontEnd::EnableItem(BrixelCommand item, bool enabled) {
    page_enable_item(item, enabled);
}

void TWebFrontEnd::CheckStyle(BrixelPoolStyle style) {
    page_check_style(style);
}

void TWebFrontEnd::ShowDialog(int dialog) {
    control_->BeginDialog();
    page_show_dialog(dialog);
}

void TWebFrontEnd::MoreClick() {
    // The model must exist before the page opens its dialog; a new one replaces any left over.
    options_ = std::make_unique<BrixelOptions>(settings_);
    ShowDialog(0);
}

void TWebFrontEnd::HelpClick() {
    ShowDialog(1);
}

void TWebFrontEnd::AboutBrixelClick() {
    ShowDialog(2);
}

void TWebFrontEnd::EndModalDialogs() {
    page_end_dialogs();
}

void TWebFrontEnd::Close() {
    page_close();
}

void TWebFrontEnd::FocusMainWindow() {
    page_focus_game();
}

void TWebFrontEnd::StartFocusCheck() {
    page_start_focus_check(kFocusCheckDelay);
}
