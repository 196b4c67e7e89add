#pragma once

#include "BrixelFigure.h"
#include "BrixelPool.h"
#include "BrixelTypes.h"
#include "Canvas.h"
#include "CustomForm.h"
#include "SettingsSource.h"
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
    static constexpr int kFlashPause = 50; // milliseconds per shade

    BrixelGame(TCustomForm& form, int frameTop, TSettingsSource& settings);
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

    // Pace, used through the worker thread.
    void Tick();
    int LevelDelay() const;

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
    TCustomForm& form_;
    TSettingsSource& settings_;
};
