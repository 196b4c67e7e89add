#pragma once

#include "BrixelGame.h"
#include "Canvas.h"
#include "CustomForm.h"
#include "SettingsSource.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// A window stand-in over an image: tests read what "the window" shows and
// which rectangles the game copied to it.
class RecordingCanvas : public TCanvas {
public:
    std::vector<TRect> changes;
    // Copies made from another thread than the one that made the canvas,
    // the GUI thread of the test.
    std::atomic<int> offGuiThread{0};

protected:
    void Changed(const TRect& area) override {
        if (std::this_thread::get_id() != guiThread_) {
            ++offGuiThread;
        }
        changes.push_back(area);
    }

private:
    const std::thread::id guiThread_ = std::this_thread::get_id();
};

class FakeWindow : public TCustomForm {
public:
    TCanvas& Canvas() override { return canvas_; }
    void Update() override { ++updates; }
    int ClientWidth() const override { return canvas_.Width(); }
    int ClientHeight() const override { return canvas_.Height(); }
    void SetClientWidth(int width) override { canvas_.SetSize(width, canvas_.Height()); }
    void SetClientHeight(int height) override { canvas_.SetSize(canvas_.Width(), height); }

    RecordingCanvas& Recorder() { return canvas_; }
    int updates = 0; // calls of Update
    int FullCopies(const TRect& frame) const {
        int n = 0;
        for (const TRect& r : canvas_.changes)
            n += r == frame;
        return n;
    }

private:
    RecordingCanvas canvas_;
};

class FakeSettings : public TSettingsSource {
public:
    int beginLevel = 0;
    int linesPerLevel = 10;
    int reads = 0;
    int ReadBeginLevel() override {
        ++reads;
        return beginLevel;
    }
    int ReadLinesPerLevel() override {
        ++reads;
        return linesPerLevel;
    }
};

struct GameFixture {
    static constexpr std::uint32_t kSeed = 20261215;

    explicit GameFixture(int frameTop = 0) : game(form, frameTop, settings) {
        game.Random().SetSeed(kSeed);
        game.Sleep = [this](int ms) {
            sleeps.push_back(ms);
            if (onSleep)
                onSleep();
        };
    }
    FakeSettings settings;
    FakeWindow form;
    BrixelGame game;
    std::vector<int> sleeps;
    std::function<void()> onSleep;
};
