#pragma once

#include "BrixelClockDriver.h"
#include "BrixelControl.h"
#include "BrixelOptions.h"
#include "CanvasFontEngine.h"
#include "LocalStorage.h"
#include "StorageSettings.h"

#include <cstdint>
#include <memory>
#include <vector>

#ifdef BRIXEL_WEB_BENCH
// The bench build's count of fall steps (main.cpp): told of every change of
// the window's canvas, where each fall step lands, and of each wake of the
// clock driver, which runs the ticks due.
void BenchCanvasChanged();
void BenchWake();
#endif

// The window's canvas on a page: our pixels, which the page copies to its
// <canvas> once an animation frame, the part that changed since the last.
class TPageCanvas final : public TCanvas {
public:
    // The changed part in device pixels, empty when nothing changed; taken,
    // it starts anew.
    TRect TakeDirty();
    // The pixels of a device rectangle as the page's image data wants them:
    // red, green, blue and alpha bytes, row by row.
    const std::uint8_t* Rgba(const TRect& device);
    // The whole picture goes out again (the <canvas> was made anew).
    void MarkAll();

protected:
    void Changed(const TRect& area) override;

private:
    TRect dirty_{};
    std::vector<std::uint8_t> rgba_;
};

// The browser front end: the main window is a web page. The page (page.js)
// builds the menu bar and the dialogs from what the core says of them,
// turns the browser's events into the core's inputs, which all pass the
// clock driver, and shows the canvas's pixels; this class carries out what
// the core asks of the page.
class TWebFrontEnd final : public BrixelFrontEnd {
public:
    // At the device pixel ratio's quarters (QuartersFor).
    explicit TWebFrontEnd(int quarters);
    ~TWebFrontEnd() override;

    BrixelControl& Control() { return *control_; }
    BrixelClockDriver& Driver() { return *driver_; }
    TPageCanvas& Window() { return canvas_; }
    // The Options dialog's model while it is open.
    BrixelOptions* Options() { return options_.get(); }
    void CloseOptions() { options_.reset(); }
    // Whether the browser keeps anything for this page.
    static bool StorageAvailable() { return TLocalStorage::Available(); }

    // The page's scale changed: the picture is made anew at its quarters.
    void Rescale(int quarters);

    TCanvas& Canvas() override { return canvas_; }
    // The page shows a picture once the event's handler has returned, and
    // the clock driver ends its call after each picture of the flash: no
    // picture needs pushing out here.
    void Update() override {}
    int ClientWidth() const override { return canvas_.Width(); }
    int ClientHeight() const override { return canvas_.Height(); }
    void SetClientWidth(int width) override;
    void SetClientHeight(int height) override;
    TFontEngine& Text() override { return text_; }
    TSettingsStore& Settings() override { return settings_; }
    void WakeAt(long long at) override;
    void EnableItem(BrixelCommand item, bool enabled) override;
    void CheckStyle(BrixelPoolStyle style) override;
    void MoreClick() override;
    void HelpClick() override;
    void AboutBrixelClick() override;
    void EndModalDialogs() override;
    void Close() override;
    void FocusMainWindow() override;
    void StartFocusCheck() override;

private:
    // The page's <canvas> takes the new size.
    void Resized();
    // Opens the page's dialog, page.js's number for it, between the
    // control's dialog pair.
    void ShowDialog(int dialog);

    TPageCanvas canvas_;
    TCanvasFontEngine text_;
    TLocalStorage storage_;
    TStorageSettings settings_{storage_};
    std::unique_ptr<BrixelControl> control_;
    std::unique_ptr<BrixelClockDriver> driver_;
    std::unique_ptr<BrixelOptions> options_;
};
