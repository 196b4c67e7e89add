#pragma once

#include "BrixelFrontEnd.h"
#include "Canvas.h"
#include "Exceptions.h"
#include "FakeFontEngine.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// The window's canvas as tests see it: an image that also notes which
// rectangles the game copied to it, and whether from another thread than
// the one that made it, the GUI thread of the test.
class RecordingCanvas : public TCanvas {
public:
    std::vector<TRect> changes;
    std::atomic<int> offGuiThread{0};
    // Told of each copy as it lands, its pixels already there.
    std::function<void(const TRect&)> onChange;

protected:
    void Changed(const TRect& area) override {
        if (std::this_thread::get_id() != guiThread_) {
            ++offGuiThread;
        }
        changes.push_back(area);
        if (onChange) {
            onChange(area);
        }
    }

private:
    const std::thread::id guiThread_ = std::this_thread::get_id();
};

// Settings held in memory; a write fails as a store's would when `fail`
// says so, before it stores anything.
struct MemorySettings final : TSettingsStore {
    int beginLevel = kDefaultBeginLevel;
    int linesPerLevel = kDefaultLinesPerLevel;
    int reads = 0;
    bool fail = false;
    int ReadBeginLevel() override { return ++reads, beginLevel; }
    int ReadLinesPerLevel() override { return ++reads, linesPerLevel; }
    void WriteBeginLevel(int value) override { beginLevel = Checked(value, "BeginLine"); }
    void WriteLinesPerLevel(int value) override { linesPerLevel = Checked(value, "Lines"); }
    int Checked(int value, const std::string& name) const {
        if (fail) {
            throw Exception("Failed to set data for '" + name + "'");
        }
        return value;
    }
};

// A whole front end without a window: what the core asks of it is noted in
// `calls`, in order, and otherwise done with nothing to show. Dialogs stay
// open until the test ends them (BeginDialog/EndDialog on the control).
class NullFrontEnd : public BrixelFrontEnd {
public:
    TCanvas& Canvas() override { return canvas; }
    void Update() override { ++updates; }
    int ClientWidth() const override { return canvas.Width(); }
    int ClientHeight() const override { return canvas.Height(); }
    void SetClientWidth(int width) override { canvas.SetSize(width, canvas.Height()); }
    void SetClientHeight(int height) override { canvas.SetSize(canvas.Width(), height); }
    TFontEngine& Text() override { return text; }
    TSettingsStore& Settings() override { return settings; }
    void WakeAt(long long at) override { wakeAt = at; }
    void EnableItem(BrixelCommand item, bool enabled) override { enabledItems[item] = enabled; }
    void CheckStyle(BrixelPoolStyle style) override {
        checked = style;
        calls.push_back("check " + std::to_string(style));
    }
    void MoreClick() override { calls.push_back("options"); }
    void HelpClick() override { calls.push_back("help"); }
    void AboutBrixelClick() override { calls.push_back("about"); }
    void EndModalDialogs() override { calls.push_back("end dialogs"); }
    void Close() override { calls.push_back("close"); }
    void FocusMainWindow() override { calls.push_back("focus main window"); }
    void StartFocusCheck() override { calls.push_back("focus check"); }

    // Copies from the frame that show the whole of it.
    int FullCopies(const TRect& frame) const {
        int n = 0;
        for (const TRect& r : canvas.changes) {
            n += r == frame;
        }
        return n;
    }

    RecordingCanvas canvas;
    FakeFontEngine text{false}; // installed by the control
    MemorySettings settings;
    long long wakeAt = kNever;
    std::map<BrixelCommand, bool> enabledItems;
    BrixelPoolStyle checked = stEmpty;
    std::vector<std::string> calls;
    int updates = 0;
};
