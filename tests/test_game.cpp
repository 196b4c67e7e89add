/*
 * Tests BrixelGame from the outside with Qt Test: board rules, scoring, levels, speed, and the
 * pixels it draws. A test builds a GameFixture, sets the fixture's settings or the random seed,
 * calls NewGame, often replaces the dealt figure by a known one, sends a command and then inspects
 * the result. Three places can be inspected: the pool of locked cells, the game's off-screen
 * frame, and the fixture's form, whose recorder lists the rectangles copied to the window. The
 * order matters: seed and settings must be in place before NewGame, which reads them, and the
 * recorder is cleared just before the command under test so that earlier copies don't count.
 */
#include "BoardHelpers.h"
#include "BrixelGame.h"
#include "GameFixture.h"
#include "PixelHelpers.h"

#include "QtPlatform.h"

#include <QtTest>

#include <climits>

namespace {

// The board's part of the frame. Column 162 and row 322, just outside it, belong to the
// separators, and the panel starts at column 163.
const TRect kBoard = Rect(0, 0, 162, 322);

// Overload that places the game's falling figure by passing it on to the helper that takes a
// figure. It dereferences Figure(), which is null until NewGame has run, so call NewGame first.
void SetFigure(BrixelGame& game, int kind, int rotation, int column, int row, int offset = 0) {
    SetFigure(*game.Figure(), kind, rotation, column, row, offset);
}

// The middle of the figure's first filled face, where it is painted.
TPoint FaceMiddle(const BrixelFigure& f) {
    // The scan goes down one column of the 4 by 4 box before the next, so "first" means the
    // leftmost filled column, then its top cell. Offset() is added to y because a figure between
    // two rows is painted that many pixels lower.
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            if (f.Filled(x, y, f.Rotation())) {
                return Point(CellLeft(f.Column + x) + 7, CellTop(f.Row + y) + f.Offset() + 7);
            }
        }
    }
    // Reached only if the figure has no filled cell in its current rotation; the point lies
    // outside the frame.
    return Point(-1, -1);
}

// Finds the last column with a non-black pixel inside a box, which tells where right-aligned text
// ends. The one-pixel border is skipped: for a box from 179 to 246 the border is column 245, so
// the scan runs from 244 down to 180. An all-black inside gives -1.
int RightmostInk(const TCanvas& c, const TRect& box) {
    for (int x = box.Right - 2; x > box.Left; --x) {
        for (int y = box.Top + 1; y < box.Bottom - 1; ++y) {
            if (c.Pixel(x, y) != clBlack)
                return x;
        }
    }
    return -1;
}

// Paints the pool alone into a fresh bitmap and compares the board area with the frame. The
// falling figure is not part of the pool, so this is true only when neither a figure nor a banner
// is visible on the board.
bool BoardMatchesPool(const BrixelGame& game) {
    TBitmap expected;
    expected.SetSize(263, 323);
    game.Pool().Paint(expected.Canvas());
    return SameImage(expected.Canvas(), game.Frame().Canvas(), kBoard);
}

} // namespace

// Qt Test runs the private slots as test functions, initTestCase before the others, and a slot
// whose name ends in _data supplies the rows for the function it is named after. Tests that need a
// game build their own GameFixture, so no game state passes from one test or data row to the next.
class TestGame : public QObject {
    Q_OBJECT

private slots:
    // Text goes through Qt's font engine, as in the game.
    void initTestCase() { InstallQtPlatform(); }
    void construction();
    void panelBeforeAnyGame();
    void panelShowsCounters_data();
    void panelShowsCounters();
    void layout();
    void newGameReadsSettingsAndPaints();
    void newGameDrawsFallingFigureFirst();
    void presentFigureCopiesUnionOnly_data();
    void presentFigureCopiesUnionOnly();
    void setStyle_data();
    void setStyle();
    void setStyleSameStyleCopiesNothing();
    void showPauseOffLeavesFigureOff();
    void movesTestBothRows_data();
    void movesTestBothRows();
    void commandsIgnoredOutsideRunning_data();
    void commandsIgnoredOutsideRunning();
    void stepDown_data();
    void stepDown();
    void stepDownBlockedDoesNothing();
    void fallPixelRowTakesSeventeenSteps();
    void dropOnRestingFigureLocks();
    void lockWithoutRowsNoFlash();
    void removeRows_data();
    void removeRows();
    void scoreFor_data();
    void scoreFor();
    void levelSteps_data();
    void levelSteps();
    void extremeSettingsStayDefined_data();
    void extremeSettingsStayDefined();
    void gameOver();
    void newGameFromPause();
    void tickSteps_data();
    void tickSteps();
    void tickLockMidway();
    void levelDelay_data();
    void levelDelay();
    void separatorsStayWhite();
    void seededReplay();
};

// The constructor draws into the frame but neither copies it to the window nor reads the settings;
// both wait for NewGame. The frame top of 7 shows up in the client height, which is 7 + 323, but
// not in the size of the frame itself.
void TestGame::construction() {
    GameFixture fx(7);
    QCOMPARE(fx.form.ClientWidth(), 263);
    QCOMPARE(fx.form.ClientHeight(), 7 + 323);
    QCOMPARE(fx.game.State.load(), gsIdle);
    QCOMPARE(fx.game.Level.load(), 0);
    QVERIFY(!fx.game.Figure());
    QVERIFY(!fx.game.NextFigure());
    QCOMPARE(fx.game.Frame().Width(), 263);
    QCOMPARE(fx.game.Frame().Height(), 323);
    QCOMPARE(fx.game.Frame().Canvas().Font.Name, std::string("Arial"));
    QVERIFY(fx.form.Recorder().changes.empty()); // nothing copied yet
    QVERIFY(BoardMatchesPool(fx.game));
    QCOMPARE(fx.settings.reads, 0);
}

// Reads the frame and not the window, because nothing is copied to the window before the first
// game.
void TestGame::panelBeforeAnyGame() {
    GameFixture fx;
    const TCanvas& frame = fx.game.Frame().Canvas();
    const TRect next = BrixelGame::NextRect();
    QVERIFY_RECT(frame, Rect(next.Left, next.Top, next.Right, next.Top + 1), clGray);
    QVERIFY_RECT(frame, Rect(next.Left, next.Bottom - 1, next.Right, next.Bottom), clGray);
    QVERIFY_RECT(frame, Rect(next.Left + 1, next.Top + 1, next.Right - 1, next.Bottom - 1),
                 clBlack);
    // Panel background and outline.
    QCOMPARE_PIXEL(frame, 163, 0, clGray);
    // Panel pixels run from 163 to 262 and from 0 to 321, so this is the outline's bottom right
    // corner, diagonal to the one checked above.
    QCOMPARE_PIXEL(frame, 262, 321, clGray);
    QCOMPARE_PIXEL(frame, 170, 300, clWebPapayaWhip);
    // The label's cell ends one free pixel row above its box.
    QVERIFY_RECT(frame, Rect(next.Left, next.Top - 1, next.Right, next.Top), clWebPapayaWhip);

    for (const TRect& box :
         {fx.game.LinesRect(frame), fx.game.ScoreRect(frame), fx.game.LevelRect(frame)}) {
        QCOMPARE_PIXEL(frame, box.Left, box.Top, clGray);
        QCOMPARE_PIXEL(frame, box.Left + 3, box.Top + 3, clBlack); // left part is empty
        const int ink = RightmostInk(frame, box);
        // For a box ending at 246 the last inked column must be 241, 242 or 243. Column 244 stays
        // free and 245 is the border; the slack on the left allows for a digit that doesn't fill
        // its text cell to the edge.
        QVERIFY2(ink >= box.Right - 5 && ink < box.Right - 2, qPrintable(QString::number(ink)));
    }
}

// The "play" column is a small command for the test: "none" starts no game, "new" only starts one,
// "drop" locks the first figure, and a text ending in "rows" completes as many rows as its leading
// digit says.
void TestGame::panelShowsCounters_data() {
    QTest::addColumn<QString>("play");
    QTest::addColumn<int>("beginLevel");
    QTest::addColumn<int>("linesPerLevel");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("next"); // kind/rotation, or empty for an empty box
    // Seed 0 deals 0/2, then 4/2, then 5/0: the next box changes at the
    // first lock.
    QTest::newRow("no game") << "none" << 0 << 10 << "0"
                             << "0"
                             << "0"
                             << "";
    QTest::newRow("new game") << "new" << 3 << 10 << "0"
                              << "0"
                              << "3"
                              << "4/2";
    QTest::newRow("lock, no rows") << "drop" << 3 << 10 << "0"
                                   << "0"
                                   << "3"
                                   << "5/0";
    // Two rows at one line per level would be worth two levels, but a lock raises the level by one
    // at most, so it goes from 0 to 1.
    QTest::newRow("two rows, level up") << "2 rows" << 0 << 1 << "2"
                                        << "300"
                                        << "1"
                                        << "5/0";
    // Four lines are short of the ten needed, so the level stays 7. The 2700 points are the same
    // as at other levels: the level doesn't enter the score.
    QTest::newRow("four rows, same level") << "4 rows" << 7 << 10 << "4"
                                           << "2700"
                                           << "7"
                                           << "5/0";
}

// Rebuilds the labels and boxes with plain canvas calls and compares them pixel by pixel with what
// the game drew, so a change in font, colour or spacing fails here even when the counters are
// right.
void TestGame::panelShowsCounters() {
    QFETCH(QString, play);
    QFETCH(int, beginLevel);
    QFETCH(int, linesPerLevel);
    QFETCH(QString, lines);
    QFETCH(QString, score);
    QFETCH(QString, level);
    QFETCH(QString, next);
    GameFixture fx;
    // NewGame draws the first two figures from this generator, so the seed has to be set before
    // it.
    fx.game.Random().SetSeed(0);
    fx.settings.beginLevel = beginLevel;
    fx.settings.linesPerLevel = linesPerLevel;
    if (play != "none")
        fx.game.NewGame();
    if (play == "drop")
        fx.game.Drop();
    if (play.endsWith("rows")) {
        PrepareRows(fx.game, play.front().digitValue());
        fx.game.Drop();
    }

    // The panel as it should look, drawn apart from the game: a label's text
    // cell ends one free row above its box; a number is right-aligned with
    // one free column before the box's right border.
    TBitmap expected;
    expected.SetSize(263, 323);
    TCanvas& c = expected.Canvas();
    BrixelGame::SetPanelFont(c);
    // Measured after SetPanelFont, since the box heights and label positions below depend on the
    // font in use.
    const int h = c.TextHeight("0");
    const struct {
        const char* label;
        TRect box;
        // The next box gets a null string through {}, and the loop tells it from the counters by
        // isNull(), so a counter's value must never be a null string.
        QString value; // empty for the next box
    } items[] = {{"Next", BrixelGame::NextRect(), {}},
                 {"Lines", Bounds(179, 137, 67, h + 2), lines},
                 {"Score", Bounds(179, 177, 67, h + 2), score},
                 {"Level", Bounds(179, 217, 67, h + 2), level}};
    // Before the first game nothing has reached the window yet.
    const TCanvas& shown = play == "none" ? fx.game.Frame().Canvas() : fx.form.Canvas();
    for (const auto& item : items) {
        // The brush colour fills the cell behind the text, so it is the panel's colour for the
        // label and has to change to black before the box is filled.
        c.Brush.Color = clWebPapayaWhip;
        c.Font.Color = clWebTomato;
        // The cell ends at Top - 1, exclusive. For the Lines box, whose top is 137, the last text
        // row is 135 and row 136 stays free.
        const TRect label = Bounds(item.box.Left, item.box.Top - h - 1, c.TextWidth(item.label), h);
        c.TextOut(label.Left, label.Top, item.label);
        c.Brush.Color = clBlack;
        c.Pen.Color = clGray;
        c.FillRect(item.box);
        c.Rectangle(item.box);
        if (!item.value.isNull()) {
            const std::string text = item.value.toStdString();
            c.Font.Color = clCream;
            // The text ends at Right - 2, exclusive: with a right edge of 246 its last column is
            // 243, then come the free column 244 and the border at 245.
            c.TextOut(item.box.Right - c.TextWidth(text) - 2, item.box.Top + 1, text);
        } else if (!next.isEmpty()) {
            // "4/2" gives kind 4 from the first character and rotation 2 from the last, which
            // works because both are single digits.
            const BrixelFigure figure(next.front().digitValue(), next.back().digitValue());
            figure.PaintPreview(Point(item.box.Left, item.box.Top), c);
        }
        // Just the label's cell and the box are compared. The rest of the expected bitmap is never
        // painted and would not match.
        QVERIFY2(SameImage(shown, c, label), item.label);
        QVERIFY2(SameImage(shown, c, item.box),
                 qPrintable(QStringLiteral("%1 box").arg(item.label)));
    }
}

// Pins the positions down as numbers. The next box is centred in the panel: 100 pixels of panel
// less 67 of box leave 33, half of it rounded down is 16, and 163 + 16 = 179.
void TestGame::layout() {
    QCOMPARE(BrixelGame::FrameRect(), Rect(0, 0, 263, 323));
    QCOMPARE(BrixelGame::PanelRect(), Rect(163, 0, 263, 322));
    QCOMPARE(BrixelGame::NextSize(), 67);
    QCOMPARE(BrixelGame::NextLeft(), 179);
    QCOMPARE(BrixelGame::NextRect(), Rect(179, 40, 246, 107));
    GameFixture fx;
    TBitmap scratch;
    scratch.SetSize(10, 10);
    TCanvas& c = scratch.Canvas();
    // The counter boxes take their height from the font of the canvas passed in, so the scratch
    // canvas needs its font set before the rectangles are asked for.
    c.Font.Size = 10;
    c.Font.Style = fsBold;
    // The text height plus one border row above and one below.
    const int h = c.TextHeight("0") + 2;
    QCOMPARE(fx.game.LinesRect(c), Bounds(179, 137, 67, h));
    QCOMPARE(fx.game.ScoreRect(c), Bounds(179, 177, 67, h));
    QCOMPARE(fx.game.LevelRect(c), Bounds(179, 217, 67, h));
}

// Settings unlike a plain zero start show that NewGame takes both values from the settings and
// resets lines and score.
void TestGame::newGameReadsSettingsAndPaints() {
    GameFixture fx;
    fx.settings.beginLevel = 7;
    fx.settings.linesPerLevel = 3;
    fx.game.NewGame();
    QCOMPARE(fx.game.State.load(), gsRunning);
    QCOMPARE(fx.game.Level.load(), 7);
    QCOMPARE(fx.game.BeginLevel(), 7);
    QCOMPARE(fx.game.LinesPerLevel(), 3);
    QCOMPARE(fx.game.Lines(), 0);
    QCOMPARE(fx.game.Score(), 0);
    QVERIFY(fx.game.Figure() && fx.game.NextFigure());
    // The first figure is painted at once and the window got the whole frame.
    QVERIFY(!IsRectEmpty(fx.game.Figure()->PaintRect()));
    // Exactly one copy of the whole frame: starting a game must not send the picture to the window
    // in several full copies.
    QCOMPARE(fx.form.FullCopies(BrixelGame::FrameRect()), 1);
    QVERIFY(SameImage(fx.form.Canvas(), fx.game.Frame().Canvas(), BrixelGame::FrameRect()));
    // The next box shows the next figure.
    const TCanvas& frame = fx.game.Frame().Canvas();
    // RectMismatch returns an empty text when the whole rectangle has the given colour. A
    // non-empty one means that something is drawn inside the box; the rectangle leaves out the
    // border.
    QCOMPARE(RectMismatch(frame, Rect(180, 41, 245, 106), clBlack).isEmpty(), false);
}

void TestGame::newGameDrawsFallingFigureFirst() {
    // A seed whose two draws give different kinds, so that the order shows.
    std::uint32_t seed = 1;
    // Ends at the first seed whose two figures differ in kind. With equal kinds a swapped order
    // could go unnoticed.
    for (;; ++seed) {
        TRandom random(seed);
        const BrixelFigure a(random), b(random);
        if (a.Kind() != b.Kind())
            break;
    }
    TRandom random(seed);
    // The declarators are initialised from left to right, so "first" takes the first draw. A new
    // TRandom with the same seed repeats the sequence that the game will see.
    const BrixelFigure first(random), second(random);
    GameFixture fx;
    fx.game.Random().SetSeed(seed);
    fx.game.NewGame();
    QCOMPARE(fx.game.Figure()->Kind(), first.Kind());
    QCOMPARE(fx.game.Figure()->Rotation(), first.Rotation());
    QCOMPARE(fx.game.NextFigure()->Kind(), second.Kind());
    QCOMPARE(fx.game.NextFigure()->Rotation(), second.Rotation());
}

// With a top of 0, frame and window coordinates are the same; 20 makes a forgotten shift between
// them visible.
void TestGame::presentFigureCopiesUnionOnly_data() {
    QTest::addColumn<int>("frameTop");
    QTest::newRow("top 0") << 0;
    QTest::newRow("top 20") << 20;
}

// After a one-pixel fall the window should receive a single rectangle that covers both the
// figure's new place and the one it left, not the whole frame.
void TestGame::presentFigureCopiesUnionOnly() {
    QFETCH(int, frameTop);
    GameFixture fx(frameTop);
    fx.game.NewGame();
    fx.form.Recorder().changes.clear();
    fx.game.FallPixel();
    const BrixelFigure& f = *fx.game.Figure();
    TRect u;
    UnionRect(u, f.PaintRect(), f.EraseRect());
    // The old and new rectangles differ by one pixel vertically, so their union is one row taller
    // than the figure.
    QCOMPARE(u.Bottom - u.Top, f.PaintRect().Height() + 1);
    QCOMPARE(fx.form.Recorder().changes.size(), std::size_t(1));
    // The figure's rectangles are in frame coordinates and the recorded change is in window
    // coordinates, hence frameTop on top and bottom but not on left and right.
    QCOMPARE(fx.form.Recorder().changes[0],
             Rect(u.Left, u.Top + frameTop, u.Right, u.Bottom + frameTop));
    // What the window shows is the frame, moved down by frameTop.
    for (int y = 0; y < 323; ++y) {
        for (int x = 0; x < 263; x += 3) {
            QCOMPARE(fx.form.Canvas().Pixel(x, y + frameTop), fx.game.Frame().Canvas().Pixel(x, y));
        }
    }
}

void TestGame::setStyle_data() {
    QTest::addColumn<int>("state");
    QTest::newRow("idle") << int(gsIdle);
    QTest::newRow("running") << int(gsRunning);
    QTest::newRow("paused") << int(gsPaused);
    QTest::newRow("game over") << int(gsGameOver);
}

// A change of style redraws the whole picture, including whatever the current state lays over the
// board. The state is set directly and ShowPause is not called, so a banner seen here was drawn by
// SetStyle itself.
void TestGame::setStyle() {
    QFETCH(int, state);
    GameFixture fx;
    // Idle is tested without NewGame, so that SetStyle also runs while there is no figure.
    if (state != gsIdle) {
        fx.game.NewGame();
        fx.game.State = BrixelGameState(state);
    }
    fx.form.Recorder().changes.clear();
    fx.game.SetStyle(stLines);
    QCOMPARE(fx.game.Pool().Style, stLines);
    QCOMPARE(fx.form.FullCopies(BrixelGame::FrameRect()), 1);
    const TCanvas& frame = fx.game.Frame().Canvas();
    QCOMPARE_PIXEL(frame, 17, 1, clGray); // the new look shows at once
    const bool banner = state == gsPaused || state == gsGameOver;
    // The point is the middle of the 162 by 322 board. It falls inside the banner, where it may
    // hit the box's tomato or the white of a letter, so either colour counts as a banner.
    QCOMPARE(frame.Pixel(81, 161) == clWebTomato || frame.Pixel(81, 161) == clWhite, banner);
    // The figure is expected on the board while running or paused. It stands near the top, clear
    // of the banner in the middle, so its face can be read in both states.
    if (fx.game.Figure() && state != gsGameOver) {
        const TPoint p = FaceMiddle(*fx.game.Figure());
        QCOMPARE(frame.Pixel(p.x, p.y), fx.game.Figure()->Color());
    }
    QVERIFY(SameImage(fx.form.Canvas(), frame, BrixelGame::FrameRect()));
}

// Setting the style that is already active must return without a redraw, so the recorder stays
// empty.
void TestGame::setStyleSameStyleCopiesNothing() {
    GameFixture fx;
    fx.game.NewGame();
    fx.form.Recorder().changes.clear();
    fx.game.SetStyle(stEmpty);
    QVERIFY(fx.form.Recorder().changes.empty());
}

// Switching the pause banner off restores the bare board and leaves the falling figure out. The
// next fall step paints it again, which the last lines check.
void TestGame::showPauseOffLeavesFigureOff() {
    GameFixture fx;
    fx.game.NewGame();
    fx.game.State = gsPaused;
    fx.game.ShowPause(true);
    const TCanvas& frame = fx.game.Frame().Canvas();
    QCOMPARE_PIXEL(frame, 40, 161, clWebTomato);
    fx.game.State = gsRunning;
    fx.game.ShowPause(false);
    QVERIFY(BoardMatchesPool(fx.game)); // no banner, no figure
    QVERIFY(SameImage(fx.form.Canvas(), frame, BrixelGame::FrameRect()));
    const TPoint before = FaceMiddle(*fx.game.Figure());
    QCOMPARE(frame.Pixel(before.x, before.y), clBlack);
    fx.game.FallPixel();
    const TPoint p = FaceMiddle(*fx.game.Figure());
    QCOMPARE(frame.Pixel(p.x, p.y), fx.game.Figure()->Color());
}

// A figure with an offset lies across Row and Row + 1, so a move or turn needs both places free.
// At offset 0 only Row counts. At offset 16 it already looks as if it stood in Row + 1, yet Row is
// still tested.
void TestGame::movesTestBothRows_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("blocked"); // where the changed figure is blocked
    QTest::addColumn<bool>("moves");
    for (const char* command : {"left", "right", "rotate", "rotate back"}) {
        const QByteArray c(command);
        // Blocked one row lower only: matters once the figure lies between rows.
        QTest::newRow(c + " below, offset 0") << QString(command) << 0 << "below" << true;
        QTest::newRow(c + " below, offset 5") << QString(command) << 5 << "below" << false;
        QTest::newRow(c + " below, offset 16") << QString(command) << 16 << "below" << false;
        // Blocked at Row only: matters at every offset, 16 included.
        QTest::newRow(c + " at row, offset 0") << QString(command) << 0 << "at row" << false;
        QTest::newRow(c + " at row, offset 5") << QString(command) << 5 << "at row" << false;
        QTest::newRow(c + " at row, offset 16") << QString(command) << 16 << "at row" << false;
        QTest::newRow(c + " free, offset 5") << QString(command) << 5 << "free" << true;
    }
}

void TestGame::movesTestBothRows() {
    QFETCH(QString, command);
    QFETCH(int, offset);
    QFETCH(QString, blocked);
    QFETCH(bool, moves);
    GameFixture fx;
    fx.game.NewGame();
    // Upright bar in board column 4, rows 5 to 8. Turned, it lies in row
    // Row + 1, columns 3 to 6.
    SetFigure(fx.game, 0, 0, 3, 5, offset);
    const bool turn = command.startsWith("rotate");
    if (blocked == "below") {
        // An upright bar whose top cell lies just below the changed figure
        // at Row: (3, 9), (5, 9) or, turned, (5, 7).
        PlaceAt(fx.game.Pool(), 0, 0, command == "left" ? 2 : 4, turn ? 7 : 9);
    } else if (blocked == "at row") {
        // A lying bar across the changed figure's top row at Row (row 5, or
        // row 6 turned), which it leaves at Row + 1.
        PlaceAt(fx.game.Pool(), 0, 1, command == "left" ? 0 : 5, turn ? 5 : 4);
    }
    fx.form.Recorder().changes.clear();
    if (command == "left")
        fx.game.MoveLeft();
    else if (command == "right")
        fx.game.MoveRight();
    else if (command == "rotate")
        fx.game.Rotate();
    else
        fx.game.RotateBack();

    const BrixelFigure& f = *fx.game.Figure();
    const bool changed = f.Column != 3 || f.Rotation() != 0;
    QCOMPARE(changed, moves);
    if (command == "left" && moves)
        QCOMPARE(f.Column, 2);
    if (command == "right" && moves)
        QCOMPARE(f.Column, 4);
    if (command == "rotate" && moves)
        QCOMPARE(f.Rotation(), 1);
    if (command == "rotate back" && moves)
        QCOMPARE(f.Rotation(), 3);
    // Sideways moves and turns leave the vertical position alone, whether they succeed or not.
    QCOMPARE(f.Offset(), offset);
    QCOMPARE(f.Row, 5);
    // The window gets the figure's rectangle whether or not it moved.
    QCOMPARE(fx.form.Recorder().changes.size(), std::size_t(1));
    if (moves) {
        const TRect r = f.PaintRect();
        // The top left cell of the rectangle is filled for the upright bar and for the lying one,
        // so this point always falls on a face.
        QCOMPARE(fx.form.Canvas().Pixel(r.Left + 7, r.Top + 7), clWebTomato);
        // A turned bar lies in the second row of its 4 by 4 box, so its top edge is one row lower
        // than that of the upright bar.
        QCOMPARE(r.Top, CellTop(5 + (command.startsWith("rotate") ? 1 : 0)) + offset);
    }
}

void TestGame::commandsIgnoredOutsideRunning_data() {
    QTest::addColumn<int>("state");
    QTest::newRow("paused") << int(gsPaused);
    QTest::newRow("game over") << int(gsGameOver);
    QTest::newRow("inactive") << int(gsInactive);
    QTest::newRow("locking") << int(gsLocking);
}

// The figure has free space around it, so any of these commands that slipped through would change
// its position or leave a copy in the recorder. The state must survive as well: Tick may not bring
// the game back to running.
void TestGame::commandsIgnoredOutsideRunning() {
    QFETCH(int, state);
    GameFixture fx;
    fx.game.NewGame();
    SetFigure(fx.game, 6, 0, 3, 5);
    fx.game.State = BrixelGameState(state);
    fx.form.Recorder().changes.clear();
    fx.game.MoveLeft();
    fx.game.MoveRight();
    fx.game.Rotate();
    fx.game.RotateBack();
    fx.game.StepDown();
    fx.game.FallPixel();
    fx.game.Tick();
    const BrixelFigure& f = *fx.game.Figure();
    QCOMPARE(f.Column, 3);
    QCOMPARE(f.Row, 5);
    QCOMPARE(f.Rotation(), 0);
    QCOMPARE(f.Offset(), 0);
    QVERIFY(fx.form.Recorder().changes.empty());
    QCOMPARE(int(fx.game.State.load()), state);
}

// A step down ends at the start of the next row, so it covers what is left of the 16-pixel row: 16
// - 5 = 11. At offset 16 the figure is already there, and only Row and Offset change.
void TestGame::stepDown_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("pixels");
    QTest::newRow("offset 0") << 0 << 16;
    QTest::newRow("offset 5") << 5 << 11;
    QTest::newRow("offset 16") << 16 << 0;
}

void TestGame::stepDown() {
    QFETCH(int, offset);
    QFETCH(int, pixels);
    GameFixture fx;
    fx.game.NewGame();
    SetFigure(fx.game, 2, 0, 3, 4, offset);
    // Painted once where it was placed, so that it knows its last place;
    // a picture of the test's own, the game's frame is the game's.
    TBitmap scratch;
    scratch.SetSize(263, 323);
    fx.game.Figure()->Paint(scratch.Canvas());
    const int before = fx.game.Figure()->PaintRect().Top;
    fx.form.Recorder().changes.clear();
    fx.game.StepDown();
    const BrixelFigure& f = *fx.game.Figure();
    QCOMPARE(f.Row, 5);
    QCOMPARE(f.Offset(), 0);
    QCOMPARE(f.PaintRect().Top - before, pixels);
    // One copy goes to the window even for offset 16, where the picture doesn't move at all.
    QCOMPARE(fx.form.Recorder().changes.size(), std::size_t(1));
}

// StepDown moves a figure but never locks it, so pressing down on the floor does not end its turn.
// Locking is left to the next fall step or to a drop.
void TestGame::stepDownBlockedDoesNothing() {
    GameFixture fx;
    fx.game.NewGame();
    // The square fills rows 18 and 19 of columns 4 and 5; row 19 is the last one.
    SetFigure(fx.game, 1, 0, 3, 18); // resting on the floor
    fx.form.Recorder().changes.clear();
    fx.game.StepDown();
    QCOMPARE(fx.game.Figure()->Row, 18);
    QCOMPARE(fx.game.State.load(), gsRunning);
    QVERIFY(fx.form.Recorder().changes.empty());
    QVERIFY(!fx.game.Pool().Cell(4, 18)); // not locked
    fx.game.FallPixel();                  // the next fall step locks it
    QVERIFY(fx.game.Pool().Cell(4, 18));
}

// A row is 16 pixels high but takes 17 steps. Sixteen steps raise the offset from 1 to 16, and the
// seventeenth turns Row 0, offset 16 into Row 1, offset 0, which is the same place on the screen.
void TestGame::fallPixelRowTakesSeventeenSteps() {
    GameFixture fx;
    fx.game.NewGame();
    SetFigure(fx.game, 1, 0, 3, 0);
    for (int i = 1; i <= 16; ++i) {
        fx.game.FallPixel();
        QCOMPARE(fx.game.Figure()->Offset(), i);
        QCOMPARE(fx.game.Figure()->Row, 0);
    }
    fx.game.FallPixel();
    QCOMPARE(fx.game.Figure()->Row, 1);
    QCOMPARE(fx.game.Figure()->Offset(), 0);
    QCOMPARE(fx.game.Figure()->PaintRect().Top, CellTop(1));
}

// A drop locks at once, even if the figure can't fall any further, and the figure from the next
// box takes over.
void TestGame::dropOnRestingFigureLocks() {
    GameFixture fx;
    fx.game.NewGame();
    SetFigure(fx.game, 0, 1, 0, 18); // lying bar on the floor, row 19
    // Kept to compare identity: the very same object must become the falling figure, not a copy of
    // it.
    BrixelFigure* next = fx.game.NextFigure();
    fx.game.Drop();
    for (int c = 0; c < 4; ++c)
        QVERIFY(fx.game.Pool().Cell(c, 19));
    QCOMPARE(fx.game.Figure(), next);
    QCOMPARE(fx.game.State.load(), gsRunning);

    // A figure higher up falls as far as it fits.
    SetFigure(fx.game, 1, 0, 0, 3); // square in columns 1 and 2
    fx.game.Drop();
    QVERIFY(fx.game.Pool().Cell(1, 18));
    QVERIFY(fx.game.Pool().Cell(2, 17));
    QVERIFY(!fx.game.Pool().Cell(1, 16));
}

void TestGame::lockWithoutRowsNoFlash() {
    GameFixture fx;
    fx.game.NewGame();
    SetFigure(fx.game, 1, 0, 3, 18);
    const TCanvas& frame = fx.game.Frame().Canvas();
    // A copy of the frame from before the lock. Only the part below row 120 is compared later,
    // because the next box above it, which ends at row 107, changes with the lock.
    TBitmap counters;
    counters.SetSize(263, 323);
    counters.Canvas().Draw(0, 0, fx.game.Frame());
    fx.form.Recorder().changes.clear();
    fx.game.FallPixel();
    // The row flash pauses through the sleep hook, so no sleep means no flash.
    QVERIFY(fx.sleeps.empty());
    QCOMPARE(fx.form.Recorder().changes.size(), std::size_t(1)); // the final Present only
    QCOMPARE(fx.game.Lines(), 0);
    QCOMPARE(fx.game.Score(), 0);
    QVERIFY(SameImage(counters.Canvas(), frame, Rect(163, 120, 263, 322)));
    // The new falling figure is not drawn until its first fall step.
    QVERIFY(IsRectEmpty(fx.game.Figure()->PaintRect()));
    QVERIFY(BoardMatchesPool(fx.game));
}

// The points triple with each further row: 100, 300, 900, 2700.
void TestGame::removeRows_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("points");
    QTest::newRow("1") << 1 << 100;
    QTest::newRow("2") << 2 << 300;
    QTest::newRow("3") << 3 << 900;
    QTest::newRow("4") << 4 << 2700;
}

// Follows one lock through the flash, the removal of the rows and the final picture. The starting
// level of 12 shows that the points are not multiplied by the level.
void TestGame::removeRows() {
    QFETCH(int, rows);
    QFETCH(int, points);
    GameFixture fx;
    fx.settings.beginLevel = 12;
    fx.game.NewGame();
    PrepareRows(fx.game, rows);
    fx.form.Recorder().changes.clear();
    // Each pause shows one picture, brought to the screen before the thread
    // sleeps; read the flashing cell in column 0.
    std::vector<TColor> shown;
    std::vector<int> updates;
    // Runs inside Drop at each pause, the one moment when a flash picture can be seen. Row 19 is
    // among the completed rows in all four cases, so its first cell always flashes.
    fx.onSleep = [&] {
        shown.push_back(fx.form.Canvas().Pixel(CellLeft(0) + 7, CellTop(19) + 7));
        updates.push_back(fx.form.updates);
    };
    fx.game.Drop();
    // The vector holds five entries of 50, one for each pause.
    QCOMPARE(fx.sleeps, std::vector<int>(5, 50));
    // The cell starts in the flash colour and then fades through greys of 200, 150, 100 and 50, in
    // steps of 50.
    const std::vector<TColor> expected = {clWebTomato, 0xC8C8C8, 0x969696, 0x646464, 0x323232};
    QCOMPARE(shown, expected);
    QCOMPARE(updates, std::vector<int>({1, 2, 3, 4, 5}));
    // Five flash pictures and the final one after the rows are gone.
    QCOMPARE(fx.form.FullCopies(BrixelGame::FrameRect()), 6);
    QCOMPARE(fx.game.Lines(), rows);
    QCOMPARE(fx.game.Score(), points);
    QCOMPARE(fx.game.Level.load(), 12);
    QVERIFY(!fx.game.Pool().IsRowFull(19));
    // What is left of the bar moved down by the removed rows.
    for (int r = 0; r < 20; ++r) {
        // The bar had four cells in column 4, and one goes with each removed row. For one row, 20
        // - (4 - 1) = 17, so rows 17 to 19 stay filled; for four rows nothing is left.
        QCOMPARE(fx.game.Pool().Cell(4, r) != nullptr, r >= 20 - (4 - rows) && rows < 4);
    }
    QVERIFY(SameImage(fx.form.Canvas(), fx.game.Frame().Canvas(), BrixelGame::FrameRect()));
}

// Counts that no lock can produce, such as 5 or -1, must give 0 points and not read past the known
// values.
void TestGame::scoreFor_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("points");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 100;
    QTest::newRow("4") << 4 << 2700;
    QTest::newRow("5") << 5 << 0;
    QTest::newRow("-1") << -1 << 0;
}

void TestGame::scoreFor() {
    QFETCH(int, rows);
    QFETCH(int, points);
    QCOMPARE(BrixelGame::ScoreFor(rows), points);
}

// Each row lists the rows completed by successive locks and the level expected after each. A lock
// raises the level by at most one, and only while it is behind the begin level plus lines divided
// by lines per level. "1 per level" shows it: four lines from level 3 allow level 7, reached over
// four locks, three of which complete nothing. Zero or negative lines per level keep the level
// fixed.
void TestGame::levelSteps_data() {
    QTest::addColumn<int>("beginLevel");
    QTest::addColumn<int>("linesPerLevel");
    QTest::addColumn<QList<int>>("rowsPerLock");
    QTest::addColumn<QList<int>>("levels");
    QTest::newRow("10 per level") << 0 << 10 << QList<int>{4, 4, 4, 4, 4, 0}
                                  << QList<int>{0, 0, 1, 1, 2, 2};
    QTest::newRow("1 per level") << 3 << 1 << QList<int>{4, 0, 0, 0, 0}
                                 << QList<int>{4, 5, 6, 7, 7};
    QTest::newRow("0 never") << 5 << 0 << QList<int>{4, 4, 4} << QList<int>{5, 5, 5};
    QTest::newRow("negative never") << 2 << -3 << QList<int>{4, 4, 4} << QList<int>{2, 2, 2};
    QTest::newRow("begin 25 unchanged")
        << 25 << 10 << QList<int>{4, 4, 4} << QList<int>{25, 25, 26};
    QTest::newRow("negative begin") << -4 << 2 << QList<int>{0, 4} << QList<int>{-4, -3};
}

void TestGame::levelSteps() {
    QFETCH(int, beginLevel);
    QFETCH(int, linesPerLevel);
    QFETCH(QList<int>, rowsPerLock);
    QFETCH(QList<int>, levels);
    GameFixture fx;
    fx.settings.beginLevel = beginLevel;
    fx.settings.linesPerLevel = linesPerLevel;
    fx.game.NewGame();
    for (int i = 0; i < rowsPerLock.size(); ++i) {
        if (rowsPerLock[i] == 4) {
            PrepareRows(fx.game, 4);
        } else {
            // Any entry other than 4 is a lock without a full row. The column alternates between 3
            // and 5, so the squares land in columns 4 and 5 or 6 and 7 and don't pile up in one
            // stack.
            SetFigure(fx.game, 1, 0, 3 + (i % 2) * 2, 0);
        }
        fx.game.Drop();
        QCOMPARE(fx.game.State.load(), gsRunning);
        QVERIFY2(fx.game.Level == levels[i],
                 qPrintable(QStringLiteral("lock %1: level %2").arg(i).arg(fx.game.Level.load())));
    }
    // The level box shows the level, right-aligned.
    const TCanvas& frame = fx.game.Frame().Canvas();
    const TRect box = fx.game.LevelRect(frame);
    const int ink = RightmostInk(frame, box);
    // Holds for two digits and for a minus sign too, since the right end of the text is what is
    // fixed.
    QVERIFY(ink >= box.Right - 5 && ink < box.Right - 2);
}

// Values at the ends of int, where adding to the level or working out the target would overflow.
// INT_MAX can't rise and stays; INT_MIN rises by one as usual.
void TestGame::extremeSettingsStayDefined_data() {
    QTest::addColumn<int>("beginLevel");
    QTest::addColumn<int>("linesPerLevel");
    QTest::addColumn<int>("level");
    QTest::newRow("max begin, 1 per level") << INT_MAX << 1 << INT_MAX;
    QTest::newRow("min begin") << INT_MIN << 1 << INT_MIN + 1;
    QTest::newRow("min lines per level") << 0 << INT_MIN << 0;
    QTest::newRow("max lines per level") << 0 << INT_MAX << 0;
    QTest::newRow("-1 per level") << 0 << -1 << 0;
}

void TestGame::extremeSettingsStayDefined() {
    QFETCH(int, beginLevel);
    QFETCH(int, linesPerLevel);
    QFETCH(int, level);
    GameFixture fx;
    fx.settings.beginLevel = beginLevel;
    fx.settings.linesPerLevel = linesPerLevel;
    fx.game.NewGame();
    PrepareRows(fx.game, 4);
    fx.game.Drop();
    QCOMPARE(fx.game.Level.load(), level);
    fx.game.Tick(); // must come back after a bounded number of steps
    // Both are fine: at the highest level a single tick may make enough steps to stack figures up
    // to the top.
    QVERIFY(fx.game.State == gsRunning || fx.game.State == gsGameOver);
}

// The game ends when the figure that takes over after a lock doesn't fit. The lock itself
// completes no row, so lines, score and level must stay as they were.
void TestGame::gameOver() {
    GameFixture fx;
    fx.game.NewGame();
    // Rows 0 and 1 blocked in columns 3 to 6: no figure fits where it enters.
    PlaceAt(fx.game.Pool(), 0, 1, 3, -1);
    PlaceAt(fx.game.Pool(), 0, 1, 3, 0);
    // The square's cells begin in the second column of its box, so Column -1 is valid and puts
    // them in column 0.
    SetFigure(fx.game, 1, 0, -1, 18); // square in columns 0 and 1
    const int level = fx.game.Level;
    fx.game.Drop();
    QCOMPARE(fx.game.State.load(), gsGameOver);
    QCOMPARE(fx.game.Lines(), 0);
    QCOMPARE(fx.game.Score(), 0);
    QCOMPARE(fx.game.Level.load(), level);
    QVERIFY(IsRectEmpty(fx.game.Figure()->PaintRect())); // never drawn
    const TCanvas& frame = fx.game.Frame().Canvas();
    QCOMPARE_PIXEL(frame, 30, 161, clWebTomato); // " End Game " box
    QCOMPARE(RectMismatch(frame, Rect(180, 41, 245, 106), clBlack).isEmpty(), false);
    QVERIFY(SameImage(fx.form.Canvas(), frame, BrixelGame::FrameRect()));
    // Nothing moves any more.
    fx.form.Recorder().changes.clear();
    fx.game.Tick();
    fx.game.MoveLeft();
    QVERIFY(fx.form.Recorder().changes.empty());
}

// NewGame has to work in the middle of a paused game: the banner, the old cells and the paused
// state all go.
void TestGame::newGameFromPause() {
    GameFixture fx;
    fx.game.NewGame();
    PlaceAt(fx.game.Pool(), 0, 1, 0, 18);
    fx.game.State = gsPaused;
    fx.game.ShowPause(true);
    fx.game.NewGame();
    QCOMPARE(fx.game.State.load(), gsRunning);
    const TCanvas& frame = fx.game.Frame().Canvas();
    QCOMPARE_PIXEL(frame, 40, 161, clBlack); // banner gone
    QVERIFY(!fx.game.Pool().Cell(0, 19));    // board cleared
    QVERIFY(SameImage(fx.form.Canvas(), frame, BrixelGame::FrameRect()));
}

// Up to level 23 a tick is one step; above that it is level - 22 steps, so 24 gives 2 and 30 gives
// 8.
void TestGame::tickSteps_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("steps");
    QTest::newRow("22") << 22 << 1;
    QTest::newRow("23") << 23 << 1;
    QTest::newRow("24") << 24 << 2;
    QTest::newRow("30") << 30 << 8;
    QTest::newRow("-5") << -5 << 1;
    QTest::newRow("0") << 0 << 1;
}

void TestGame::tickSteps() {
    QFETCH(int, level);
    QFETCH(int, steps);
    GameFixture fx;
    fx.settings.beginLevel = level;
    fx.game.NewGame();
    SetFigure(fx.game, 1, 0, 3, 0);
    fx.game.Tick();
    // The figure starts at offset 0 with free space below, and all counts are under 17, so the
    // offset equals the number of steps taken.
    QCOMPARE(fx.game.Figure()->Offset(), steps);
}

// A lock inside a tick doesn't end the tick. Of the four steps the first goes from Row 17, offset
// 16 to Row 18, the second locks the square, and the last two move the new figure to offset 2.
void TestGame::tickLockMidway() {
    GameFixture fx;
    fx.settings.beginLevel = 26; // four steps per tick
    fx.game.NewGame();
    SetFigure(fx.game, 1, 0, 3, 17, 16); // the row step, then the lock
    fx.game.Tick();
    QCOMPARE(fx.game.State.load(), gsRunning);
    QVERIFY(fx.game.Pool().Cell(4, 19));
    QCOMPARE(fx.game.Figure()->Row, 0);
    QCOMPARE(fx.game.Figure()->Offset(), 2);
}

void TestGame::levelDelay_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("delay");
    // The delay is 100 - 5 * level up to level 19, then falls by one per level, 24 - level, until
    // it reaches 1 at level 23. It stays 1 from there on, where a tick makes more steps instead,
    // and also for negative levels.
    const int table[][2] = {{0, 100}, {1, 95},      {10, 50},    {19, 5}, {20, 4},
                            {21, 3},  {22, 2},      {23, 1},     {24, 1}, {100, 1},
                            {-1, 1},  {INT_MIN, 1}, {INT_MAX, 1}};
    for (const auto& row : table) {
        QTest::newRow(qPrintable(QString::number(row[0]))) << row[0] << row[1];
    }
}

void TestGame::levelDelay() {
    QFETCH(int, level);
    QFETCH(int, delay);
    GameFixture fx;
    fx.game.Level = level;
    QCOMPARE(fx.game.LevelDelay(), delay);
}

// Plays five figures from a fixed seed and checks the board, the counters and the next two
// figures, so a change in the order of draws, in a shape or in a movement rule shows up here.
void TestGame::seededReplay() {
    // Seed 0 deals 0/2, 4/2, 5/0, 5/3, 3/0, 4/0, 5/3. The board and counters
    // below were worked out from the shapes and the rules, apart from this
    // game's code. U turns, D turns back, L and R move, S steps down, A drops.
    GameFixture fx;
    fx.settings.linesPerLevel = 1;
    fx.game.Random().SetSeed(0);
    fx.game.NewGame();
    // The spaces separate the five figures for the reader and do nothing in the switch below.
    for (const char command : std::string("UA ULLLLLLLA URRRA DSSLA RRRRRA")) {
        switch (command) {
        case 'U':
            fx.game.Rotate();
            break;
        case 'D':
            fx.game.RotateBack();
            break;
        case 'L':
            fx.game.MoveLeft();
            break;
        case 'R':
            fx.game.MoveRight();
            break;
        case 'S':
            fx.game.StepDown();
            break;
        case 'A':
            fx.game.Drop();
            break;
        default:
            break;
        }
    }
    // Rows 17 to 19 from top to bottom: a digit is the kind of the figure that left the cell, a
    // dot an empty cell. Five figures bring 20 cells and one removed row takes 10, so 10 remain.
    const char* const bottom[] = {"....55..3.", "....5...33", "..4.5..5.3"};
    for (int row = 0; row < 20; ++row) {
        QString cells;
        for (int column = 0; column < 10; ++column) {
            const BrixelItem* item = fx.game.Pool().Cell(column, row);
            int kind = -1;
            // A locked cell keeps its colour but not its kind, so the kind is found by comparing
            // colours, which needs a different colour for each kind. If none matches, kind stays
            // -1 and the character is no digit, so the comparison fails.
            for (int k = 0; item && k < BrixelFigure::kRandomKinds; ++k) {
                if (BrixelFigure(k, 0).Color() == item->Color)
                    kind = k;
            }
            cells += item ? QChar('0' + kind) : QChar('.');
        }
        QCOMPARE(cells, QString::fromLatin1(row < 17 ? ".........." : bottom[row - 17]));
    }
    QCOMPARE(fx.game.Lines(), 1);
    QCOMPARE(fx.game.Score(), 100);
    QCOMPARE(fx.game.Level.load(), 1);
    QCOMPARE(fx.game.State.load(), gsRunning);
    QCOMPARE(fx.game.Figure()->Kind(), 4);
    QCOMPARE(fx.game.Figure()->Rotation(), 0);
    QCOMPARE(fx.game.NextFigure()->Kind(), 5);
    QCOMPARE(fx.game.NextFigure()->Rotation(), 3);
}

// The white lines between board and panel and below both must survive whatever is drawn next to
// them: a new game, a style change, the banner, a row flash, and a falling or moving figure.
void TestGame::separatorsStayWhite() {
    GameFixture fx;
    auto check = [&] {
        const TCanvas& frame = fx.game.Frame().Canvas();
        QVERIFY_RECT(frame, Rect(162, 0, 163, 323), clWhite);
        QVERIFY_RECT(frame, Rect(0, 322, 263, 323), clWhite);
    };
    check();
    fx.game.NewGame();
    check();
    fx.game.SetStyle(stPool);
    fx.game.State = gsPaused;
    fx.game.ShowPause(true);
    check();
    fx.game.State = gsRunning;
    fx.game.ShowPause(false);
    PrepareRows(fx.game, 2);
    fx.game.Drop();
    check();
    // Forty steps are two rows of 17 and 6 more, so the figure stands between two rows when it is
    // moved right.
    for (int i = 0; i < 40; ++i)
        fx.game.FallPixel();
    fx.game.MoveRight();
    check();
}

// Supplies main(), which creates the Qt application object before the tests run. The moc output is
// included after it because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestGame)
#include "test_game.moc"
