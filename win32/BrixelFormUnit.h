#pragma once

#include "BrixelControl.h"
#include "BrixelThread.h"
#include "WinApi.h"
#include "WindowCanvas.h"

#include <functional>
#include <memory>

// The main window over the Win32 API: its menu (a resource), its client
// area (the canvas the game paints on) and its dialogs. What it does with
// them is the control's to decide; this window maps Windows' messages onto
// it and shows what it decides.
class TBrixelForm final : private BrixelFrontEnd {
public:
    explicit TBrixelForm(TSettingsStore& settings);
    ~TBrixelForm() override;
    TBrixelForm(const TBrixelForm&) = delete;
    TBrixelForm& operator=(const TBrixelForm&) = delete;

    HWND Handle() const { return handle_; }
    BrixelControl& Control() { return *control_; }
    void Show(int showCommand);

    // The window the game paints on, its size in the design's pixels.
    TCanvas& Canvas() override { return canvas_; }
    void Update() override { TWindowCanvas::Flush(); }
    int ClientWidth() const override { return clientWidth_; }
    int ClientHeight() const override { return clientHeight_; }
    void SetClientWidth(int width) override;
    void SetClientHeight(int height) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void FormClose();
    void DpiChanged(UINT dpi, const RECT& suggested);

    // The dialogs, as the control asks for them.
    void MoreClick() override;
    void HelpClick() override;
    void AboutBrixelClick() override;
    // Shows a modal window with a running game paused, as the control rules;
    // `showModal` shows it and destroys it, also when showing it throws.
    void ShowModalPaused(const std::function<void()>& showModal);

    // What the control asks of the window.
    TFontEngine& Text() override;
    TSettingsStore& Settings() override { return settings_; }
    void EnableItem(BrixelCommand item, bool enabled) override;
    void CheckStyle(BrixelPoolStyle style) override;
    void EndModalDialogs() override;
    void Close() override;
    void FocusMainWindow() override;
    void StartFocusCheck() override;

    // The window's outer size for the client size at the window's scale.
    void FitToClient();
    void CentreOnScreen();

    TSettingsStore& settings_;
    HWND handle_ = nullptr;
    HMENU menu_ = nullptr;
    TWindowCanvas canvas_; // before control_: the game paints on it to its end
    UINT dpi_ = 96;
    int clientWidth_ = 0; // the design's pixels
    int clientHeight_ = 0;
    bool itemEnabled_[cmAboutBrixel + 1] = {};
    int modalDepth_ = 0;        // modal windows open from this window
    bool closePending_ = false; // closing waits until they are gone
    std::unique_ptr<BrixelControl> control_;
    std::unique_ptr<BrixelWorker> worker_; // ends before the control goes
};

// "help.htm" in the folder of the running executable.
std::wstring HelpFilePath();
