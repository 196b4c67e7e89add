#pragma once

#include "BrixelFigure.h"
#include "BrixelPool.h"
#include "BrixelTypes.h"
#include "Canvas.h"
#include "CustomForm.h"
#include "SettingsStore.h"
#include "Types.h"

#include <atomic>
#include <functional>
#include <memory>

// One game: the board, the falling and the next figure, the counters, and
// the off-screen frame that holds the complete picture. The owner window only
// ever receives copies of the frame. Everything runs on the window's thread;
// the worker thread reads State and Level alone, hence the atomics.
class BrixelGame {
public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = 20;
    static constexpr int kFlashPause = 50; // milliseconds per picture of the flash
    static constexpr int kFlashShades = 5; // pictures of the flash

    BrixelGame(TCustomForm& form, int frameTop, TSettingsStore& settings);
    ~BrixelGame();
    BrixelGame(const BrixelGame&) = delete;
    BrixelGame& operator=(const BrixelGame&) = delete;

    BrixelSharedState State; // also written by the window (pause, activation)
    std::atomic<int> Level{0};

    int Lines() const { return lines_; }
    int Score() const { return score_; }
    int LinesPerLevel() const { return linesPerLevel_; }
    int BeginLevel() const { return beginLevel_; }
    int FrameTop() const { return frameTop_; }
    const BrixelPool& Pool() const { return *pool_; }
    BrixelPool& Pool() { return *pool_; }
    BrixelFigure* Figure() { return figure_.get(); }
    BrixelFigure* NextFigure() { return nextFigure_.get(); }
    const TBitmap& Frame() const { return *frame_; }
    // Figures draw their kind and rotation from it; the window seeds it.
    TRandom& Random() { return random_; }

    // Layout of the frame.
    static TRect FrameRect() { return Rect(0, 0, 263, 323); }
    static TRect PanelRect() { return Bounds(163, 0, 100, 322); }
    static constexpr int NextSize() { return 4 * kCellPitch + 3; }
    static constexpr int NextLeft() { return 163 + (100 - NextSize()) / 2; }
    static TRect NextRect() { return Bounds(NextLeft(), 40, NextSize(), NextSize()); }
    TRect LinesRect(const TCanvas& canvas) const { return CounterRect(canvas, kLinesOffset); }
    TRect ScoreRect(const TCanvas& canvas) const { return CounterRect(canvas, kScoreOffset); }
    TRect LevelRect(const TCanvas& canvas) const { return CounterRect(canvas, kLevelOffset); }

    // Presentation.
    // The side panel's labels and counters: the frame's font name, at the
    // panel's size and weight.
    static void SetPanelFont(TCanvas& canvas);
    void PaintPanel(TCanvas& canvas);
    void PaintNext(TCanvas& canvas);
    void PaintLinesAndScore(TCanvas& canvas);
    void PaintLevel(TCanvas& canvas);
    void PaintTo(TCanvas& canvas) const;
    void Present();
    void PresentFigure();
    void ShowPause(bool on);
    void SetStyle(BrixelPoolStyle style);
    // Makes the frame anew at this scale (quarters of the design's pixel,
    // the window's canvas being at it already) and paints it from the
    // game's state, then shows it: for a window that moved to a screen of
    // another scale.
    void Rescale(int quarters);

    // Rules.
    void NewGame();
    void MoveLeft();
    void MoveRight();
    void Rotate();
    void RotateBack();
    void StepDown();
    void Drop();
    void FallPixel();
    void LockFigure();
    void FlashFullRows();
    static int ScoreFor(int rows);

    // The pace (BrixelPace.h says how its drivers run it).
    // A tick: Level - 22 fall steps, at least one, counted before the first.
    void Tick();
    // The milliseconds after a tick before the next one is due.
    int LevelDelay() const;

    // Whether the flash's pauses hold the window's thread: the desktops',
    // as the game was designed, where the thread sleeps through each one
    // (Sleep). A host whose thread may not sleep sets it false: a lock with
    // full rows then stops after each picture with FlashWaiting true, and
    // its driver calls ContinueLock once the pause is over; a tick that the
    // lock stopped goes on after it. Set before the first game.
    bool HoldThread = true;
    bool FlashWaiting() const { return flashWaiting_; }
    // The next picture of a flash that waits, or, after the last one, the
    // rest of the lock sequence and of the tick it stopped.
    void ContinueLock();

    // Tests replace the pause between flash shades to count it instead.
    std::function<void(int)> Sleep;

private:
    // Counter boxes lie this far below NextSize, 40 pixels apart.
    static constexpr int kLinesOffset = 70;
    static constexpr int kScoreOffset = 110;
    static constexpr int kLevelOffset = 150;

    TCanvas& Canvas() { return frame_->Canvas(); }
    // The board, and the falling figure on it, painted on the frame; they
    // note whether the frame shows the figure, for Rescale.
    void PaintBoard();
    void PaintFigure();
    TRect CounterRect(const TCanvas& canvas, int offset) const;
    void PaintCounter(TCanvas& canvas, int offset, int value);
    bool Stripes() const { return pool_->Style == stPool; }
    // Shows the flash's next picture; false when the flash is over, or when
    // there was no full row to flash.
    bool ShowFlashPicture();
    // The lock sequence after the flash.
    void EndLock();
    // The fall steps left of the tick under way.
    void RunTickSteps();
    // Erase, change, paint and copy when the figure fits the changed place,
    // also one row lower while it lies between two rows.
    template <typename Fit, typename Change> void MoveFigure(Fit&& fits, Change&& change);

    int lines_ = 0;
    int score_ = 0;
    int linesPerLevel_ = 0;
    int beginLevel_ = 0;
    std::unique_ptr<BrixelPool> pool_;
    int frameTop_;
    std::unique_ptr<BrixelFigure> figure_;
    std::unique_ptr<BrixelFigure> nextFigure_;
    std::unique_ptr<TBitmap> frame_;
    TRandom random_;
    bool figureShown_ = false; // the falling figure is on the frame
    int flashShade_ = 0;       // the next shade of the flash
    bool flashing_ = false;    // a full row was found in its first pass
    bool flashWaiting_ = false;
    long long tickStepsLeft_ = 0;
    TCustomForm& form_;
    TSettingsStore& settings_;
};
