#include "BrixelGame.h"

#include "Sleep.h"

#include <climits>
#include <string>

namespace {

// Counters saturate instead of overflowing; only hand-edited settings could
// bring them near the limit.
int SaturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

} // namespace

BrixelGame::BrixelGame(TCustomForm& form, int frameTop, TSettingsStore& settings)
    : Sleep(SleepMilliseconds), frameTop_(frameTop), form_(form), settings_(settings) {
    frame_ = std::make_unique<TBitmap>();
    // The frame holds as many device pixels as the window does.
    frame_->SetQuarters(form_.Canvas().Quarters());
    frame_->SetWidth(FrameRect().Width());
    frame_->SetHeight(FrameRect().Height());
    Canvas().Font.Name = "Arial";
    pool_ = std::make_unique<BrixelPool>(kColumns, kRows);
    form_.SetClientWidth(FrameRect().Width());
    form_.SetClientHeight(frameTop_ + FrameRect().Height());
    PaintBoard();
    PaintPanel(Canvas());
}

BrixelGame::~BrixelGame() = default;

// ---- Presentation ---------------------------------------------------------

void BrixelGame::SetPanelFont(TCanvas& canvas) {
    canvas.Font.Size = 10;
    canvas.Font.Style = fsBold;
}

TRect BrixelGame::CounterRect(const TCanvas& canvas, int offset) const {
    // One line of the panel font inside a one-pixel border.
    return Bounds(NextLeft(), NextSize() + offset, NextSize(), canvas.TextHeight("0") + 2);
}

void BrixelGame::PaintPanel(TCanvas& canvas) {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWebPapayaWhip;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = clGray;
    canvas.FillRect(PanelRect());
    canvas.Rectangle(PanelRect());
    SetPanelFont(canvas);
    canvas.Font.Color = clWebTomato;
    // The label's text cell ends one free pixel row above its box.
    const struct {
        const char* text;
        TRect box;
    } labels[] = {{"Next", NextRect()},
                  {"Lines", LinesRect(canvas)},
                  {"Score", ScoreRect(canvas)},
                  {"Level", LevelRect(canvas)}};
    for (const auto& label : labels) {
        canvas.TextOut(label.box.Left, label.box.Top - canvas.TextHeight(label.text) - 1,
                       label.text);
    }
    PaintNext(canvas);
    PaintLinesAndScore(canvas);
    PaintLevel(canvas);
}

void BrixelGame::PaintNext(TCanvas& canvas) {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clBlack;
    canvas.FillRect(NextRect());
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = clGray;
    canvas.Rectangle(NextRect());
    if (nextFigure_) {
        nextFigure_->PaintPreview(Point(NextRect().Left, NextRect().Top), canvas);
    }
}

void BrixelGame::PaintCounter(TCanvas& canvas, int offset, int value) {
    // The box is measured with the panel font, so set it first.
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clBlack;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = clGray;
    SetPanelFont(canvas);
    const TRect box = CounterRect(canvas, offset);
    canvas.FillRect(box);
    canvas.Rectangle(box);
    // Right-aligned with one free pixel column before the border; the box
    // was refilled, so a shorter number leaves no digits behind.
    canvas.Font.Color = clCream;
    const std::string text = std::to_string(value);
    canvas.TextOut(box.Right - canvas.TextWidth(text) - 2, box.Top + 1, text);
}

void BrixelGame::PaintLinesAndScore(TCanvas& canvas) {
    PaintCounter(canvas, kLinesOffset, lines_);
    PaintCounter(canvas, kScoreOffset, score_);
}

void BrixelGame::PaintLevel(TCanvas& canvas) {
    PaintCounter(canvas, kLevelOffset, Level);
}

void BrixelGame::PaintTo(TCanvas& canvas) const {
    canvas.Draw(0, frameTop_, *frame_);
}

void BrixelGame::Present() {
    PaintTo(form_.Canvas());
}

void BrixelGame::PresentFigure() {
    // A new figure after a lock has empty rectangles until it is first
    // painted; copying an empty or stale one changes nothing on the screen,
    // since the frame always holds what the window shows.
    TRect r;
    UnionRect(r, figure_->PaintRect(), figure_->EraseRect());
    // At a scale where a face falls between device pixels it is placed
    // whole and may reach a device pixel past its rectangle: the free pixel
    // column and row after the faces are copied too. At the design's own
    // scale every face is exactly its rectangle.
    if (!IsRectEmpty(r) && form_.Canvas().Quarters() != kDesignQuarters) {
        ++r.Right;
        ++r.Bottom;
    }
    form_.Canvas().CopyRect(Rect(r.Left, r.Top + frameTop_, r.Right, r.Bottom + frameTop_),
                            Canvas(), r);
}

void BrixelGame::PaintBoard() {
    pool_->Paint(Canvas());
    figureShown_ = false;
}

void BrixelGame::PaintFigure() {
    figure_->Paint(Canvas());
    figureShown_ = true;
}

void BrixelGame::Rescale(int quarters) {
    // A new frame at the window's scale, painted from the game's state as
    // the old one showed it: board, the figure if it was shown, the banner
    // of the state, the panel.
    frame_->SetQuarters(quarters);
    const bool figureShown = figureShown_;
    PaintBoard();
    if (figureShown && figure_) {
        PaintFigure();
    }
    if (State == gsGameOver) {
        pool_->PaintEndGame(Canvas());
    } else if (State == gsPaused || State == gsInactive) {
        pool_->PaintPause(Canvas());
    }
    PaintPanel(Canvas());
    Present();
}

void BrixelGame::ShowPause(bool on) {
    if (on) {
        pool_->PaintPause(Canvas());
    } else {
        PaintBoard();
    }
    Present();
}

void BrixelGame::SetStyle(BrixelPoolStyle style) {
    if (style == pool_->Style) {
        return;
    }
    pool_->Style = style;
    PaintBoard();
    if (State == gsGameOver) {
        pool_->PaintEndGame(Canvas());
    } else if (figure_) {
        PaintFigure();
    }
    if (State == gsPaused) {
        pool_->PaintPause(Canvas());
    }
    Present();
}

// ---- Rules ----------------------------------------------------------------

void BrixelGame::NewGame() {
    beginLevel_ = settings_.ReadBeginLevel();
    Level = beginLevel_;
    linesPerLevel_ = settings_.ReadLinesPerLevel();
    score_ = 0;
    lines_ = 0;
    pool_->Clear();
    PaintBoard();
    // A lock or a tick that a host left waiting belongs to the old game.
    flashWaiting_ = false;
    tickStepsLeft_ = 0;
    figure_.reset();
    nextFigure_.reset();
    // The falling figure takes the earlier numbers of the generator.
    figure_ = std::make_unique<BrixelFigure>(random_);
    nextFigure_ = std::make_unique<BrixelFigure>(random_);
    PaintFigure();
    PaintPanel(Canvas());
    Present();
    State = gsRunning;
}

template <typename Fit, typename Change> void BrixelGame::MoveFigure(Fit&& fits, Change&& change) {
    if (State != gsRunning) {
        return;
    }
    BrixelFigure& f = *figure_;
    // Between two rows the figure covers both, so both must be free.
    if (fits(f.Row) && (f.Offset() == 0 || fits(f.Row + 1))) {
        f.Erase(Canvas(), Stripes());
        change(f);
        f.Paint(Canvas());
    }
    // Also when refused: the window then gets the picture it already has.
    PresentFigure();
}

void BrixelGame::MoveLeft() {
    MoveFigure([this](int row) { return pool_->Fits(figure_->Column - 1, row, *figure_); },
               [](BrixelFigure& f) { --f.Column; });
}

void BrixelGame::MoveRight() {
    MoveFigure([this](int row) { return pool_->Fits(figure_->Column + 1, row, *figure_); },
               [](BrixelFigure& f) { ++f.Column; });
}

void BrixelGame::Rotate() {
    MoveFigure(
        [this](int row) {
            return pool_->FitsTurned(figure_->Column, row, figure_->TurnedForward(), *figure_);
        },
        [](BrixelFigure& f) { f.RotateForward(); });
}

void BrixelGame::RotateBack() {
    MoveFigure(
        [this](int row) {
            return pool_->FitsTurned(figure_->Column, row, figure_->TurnedBackward(), *figure_);
        },
        [](BrixelFigure& f) { f.RotateBackward(); });
}

void BrixelGame::StepDown() {
    if (State != gsRunning || !pool_->Fits(figure_->Column, figure_->Row + 1, *figure_)) {
        return;
    }
    figure_->Erase(Canvas(), Stripes());
    ++figure_->Row;
    figure_->ResetOffset();
    PaintFigure();
    PresentFigure();
}

void BrixelGame::FallPixel() {
    if (State != gsRunning) {
        return;
    }
    // At offset 16 the picture already lies in the next row: the row step
    // repaints the same pixels with Row + 1 and offset 0.
    if (figure_->Offset() == kCellPitch) {
        StepDown();
    } else if (pool_->Fits(figure_->Column, figure_->Row + 1, *figure_)) {
        figure_->Erase(Canvas(), Stripes());
        figure_->StepOffset();
        PaintFigure();
        PresentFigure();
    } else {
        LockFigure();
    }
}

void BrixelGame::Drop() {
    // The old picture stays on the frame until the lock repaints the board.
    while (pool_->Fits(figure_->Column, figure_->Row + 1, *figure_)) {
        ++figure_->Row;
    }
    LockFigure();
}

void BrixelGame::LockFigure() {
    State = gsLocking;
    pool_->Place(*figure_);
    flashShade_ = 0;
    flashing_ = false;
    FlashFullRows();
}

void BrixelGame::FlashFullRows() {
    // Each picture stays for a pause: held here, or handed to the driver,
    // which comes back through ContinueLock.
    while (ShowFlashPicture()) {
        if (!HoldThread) {
            flashWaiting_ = true;
            return;
        }
        // The thread sleeps next, so the shade must be on the screen now.
        form_.Update();
        Sleep(kFlashPause);
    }
    flashWaiting_ = false;
    EndLock();
}

void BrixelGame::ContinueLock() {
    if (!flashWaiting_) {
        return;
    }
    FlashFullRows();
    if (!flashWaiting_) {
        RunTickSteps();
    }
}

bool BrixelGame::ShowFlashPicture() {
    if (flashShade_ >= kFlashShades) {
        return false;
    }
    const int shade = flashShade_++;
    for (int row = kRows - 1; row >= 0; --row) {
        flashing_ = pool_->FlashRow(Canvas(), row, shade) || flashing_;
    }
    // Only the pass of the first shade can find no full row; once found, a
    // flash runs all its pictures.
    if (!flashing_) {
        flashShade_ = kFlashShades;
        return false;
    }
    // The first picture is the board with the new cells in their own
    // colours; the grey shades follow.
    if (shade == 0) {
        PaintBoard();
    }
    Present();
    return true;
}

void BrixelGame::EndLock() {
    const int removed = pool_->RemoveFullRows();
    lines_ = SaturatingAdd(lines_, removed);
    PaintBoard();
    figure_ = std::move(nextFigure_);
    nextFigure_ = std::make_unique<BrixelFigure>(random_);
    PaintNext(Canvas());
    if (removed != 0) {
        score_ = SaturatingAdd(score_, ScoreFor(removed));
        PaintLinesAndScore(Canvas());
    }
    // At most one level per lock. In 64 bits, so that no begin level or
    // rows-per-level from a hand-edited settings file can overflow; the level
    // itself stops at the largest int.
    if (linesPerLevel_ != 0) {
        const long long reached = static_cast<long long>(lines_) / linesPerLevel_;
        const long long stepped = static_cast<long long>(Level) - beginLevel_;
        if (reached > stepped && Level < INT_MAX) {
            Level = Level + 1;
            PaintLevel(Canvas());
        }
    }
    if (pool_->Fits(figure_->Column, figure_->Row, *figure_)) {
        State = gsRunning;
    } else {
        State = gsGameOver;
        pool_->PaintEndGame(Canvas());
    }
    Present();
}

int BrixelGame::ScoreFor(int rows) {
    switch (rows) {
    case 1:
        return 100;
    case 2:
        return 300;
    case 3:
        return 900;
    case 4:
        return 2700;
    default:
        return 0;
    }
}

void BrixelGame::Tick() {
    tickStepsLeft_ = std::max(1LL, static_cast<long long>(Level) - 22);
    RunTickSteps();
}

void BrixelGame::RunTickSteps() {
    // A fall step outside gsRunning does nothing, so the loop may stop as
    // soon as the game has ended; that keeps an absurd stored level from
    // holding the window's thread for billions of empty steps. A lock whose
    // flash waits stops it until the lock has ended.
    while (tickStepsLeft_ > 0 && State == gsRunning) {
        --tickStepsLeft_;
        FallPixel();
        if (flashWaiting_) {
            return;
        }
    }
    tickStepsLeft_ = 0;
}

int BrixelGame::LevelDelay() const {
    const int level = Level;
    if (level >= 0 && level <= 19) {
        return 100 - 5 * level;
    }
    switch (level) {
    case 20:
        return 4;
    case 21:
        return 3;
    case 22:
        return 2;
    default:
        return 1;
    }
}
