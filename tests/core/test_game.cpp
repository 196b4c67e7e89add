#include "BoardHelpers.h"
#include "BrixelGame.h"
#include "FakeFontEngine.h"
#include "GameFixture.h"
#include "Pixels.h"

#include <doctest/doctest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

const TRect kBoard = Rect(0, 0, 162, 322);

// The panel's labels and counters and the banners through the fake font
// engine, which must be in place before the game paints its panel: a base
// of the fixture, so that it is made before the game and goes after it.
// Whether Qt's letters land where these cells are is test_text's.
struct FakeText {
    FakeFontEngine text;
};
struct Fixture : FakeText, GameFixture {
    explicit Fixture(int frameTop = 0) : GameFixture(frameTop) {}
};

void SetFigure(BrixelGame& game, int kind, int rotation, int column, int row, int offset = 0) {
    SetFigure(*game.Figure(), kind, rotation, column, row, offset);
}

// The middle of the figure's first filled face, where it is painted.
TPoint FaceMiddle(const BrixelFigure& f) {
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            if (f.Filled(x, y, f.Rotation())) {
                return Point(CellLeft(f.Column + x) + 7, CellTop(f.Row + y) + f.Offset() + 7);
            }
        }
    }
    return Point(-1, -1);
}

int RightmostInk(const TCanvas& c, const TRect& box) {
    for (int x = box.Right - 2; x > box.Left; --x) {
        for (int y = box.Top + 1; y < box.Bottom - 1; ++y) {
            if (c.Pixel(x, y) != clBlack)
                return x;
        }
    }
    return -1;
}

// The fake engine's digits fill their cells: a counter right-aligned with
// one free column before the border has its last ink there.
void CheckRightAligned(const TCanvas& frame, const TRect& box) {
    CHECK(RightmostInk(frame, box) == box.Right - 3);
}

// A point of a banner's tomato box, under the text's leading blank.
TPoint UnderLeadingBlank(const std::string& text) {
    TBitmap scratch;
    scratch.SetSize(1, 1);
    TCanvas& c = scratch.Canvas();
    c.Font.Size = 20;
    c.Font.Style = fsBold;
    return Point((162 - c.TextWidth(text)) / 2 + 4, 161);
}

bool BoardMatchesPool(const BrixelGame& game) {
    TBitmap expected;
    expected.SetSize(263, 323);
    game.Pool().Paint(expected.Canvas());
    return SameImage(expected.Canvas(), game.Frame().Canvas(), kBoard);
}

} // namespace

TEST_CASE("a new game object sizes the window and paints an empty board, nothing copied") {
    Fixture fx(7);
    CHECK(fx.form.ClientWidth() == 263);
    CHECK(fx.form.ClientHeight() == 7 + 323);
    CHECK(fx.game.State.load() == gsIdle);
    CHECK(fx.game.Level.load() == 0);
    CHECK(!fx.game.Figure());
    CHECK(!fx.game.NextFigure());
    CHECK(fx.game.Frame().Width() == 263);
    CHECK(fx.game.Frame().Height() == 323);
    CHECK(fx.game.Frame().Canvas().Font.Name == std::string("Arial"));
    CHECK(fx.form.canvas.changes.empty()); // nothing copied yet
    CHECK(BoardMatchesPool(fx.game));
    CHECK(fx.settings.reads == 0);
}

TEST_CASE("the panel before any game: an empty next box and zeros") {
    Fixture fx;
    const TCanvas& frame = fx.game.Frame().Canvas();
    const TRect next = BrixelGame::NextRect();
    CHECK_RECT(frame, Rect(next.Left, next.Top, next.Right, next.Top + 1), clGray);
    CHECK_RECT(frame, Rect(next.Left, next.Bottom - 1, next.Right, next.Bottom), clGray);
    CHECK_RECT(frame, Rect(next.Left + 1, next.Top + 1, next.Right - 1, next.Bottom - 1), clBlack);
    // Panel background and outline.
    CHECK_PIXEL(frame, 163, 0, clGray);
    CHECK_PIXEL(frame, 262, 321, clGray);
    CHECK_PIXEL(frame, 170, 300, clWebPapayaWhip);
    // The label's cell ends one free pixel row above its box.
    CHECK_RECT(frame, Rect(next.Left, next.Top - 1, next.Right, next.Top), clWebPapayaWhip);

    for (const TRect& box :
         {fx.game.LinesRect(frame), fx.game.ScoreRect(frame), fx.game.LevelRect(frame)}) {
        CAPTURE(box.Top);
        CHECK_PIXEL(frame, box.Left, box.Top, clGray);
        CHECK_PIXEL(frame, box.Left + 3, box.Top + 3, clBlack); // left part is empty
        CheckRightAligned(frame, box);
    }
}

TEST_CASE("the panel shows the labels, the next figure and the counters") {
    // Seed 0 deals 0/2, then 4/2, then 5/0: the next box changes at the
    // first lock.
    const struct {
        std::string name;
        std::string play; // none, new, drop, or "N rows"
        int beginLevel, linesPerLevel;
        const char *lines, *score, *level;
        std::string next; // kind/rotation, or empty for an empty box
    } rows[] = {
        {"no game", "none", 0, 10, "0", "0", "0", ""},
        {"new game", "new", 3, 10, "0", "0", "3", "4/2"},
        {"lock, no rows", "drop", 3, 10, "0", "0", "3", "5/0"},
        {"two rows, level up", "2 rows", 0, 1, "2", "300", "1", "5/0"},
        {"four rows, same level", "4 rows", 7, 10, "4", "2700", "7", "5/0"},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        Fixture fx;
        fx.game.Random().SetSeed(0);
        fx.settings.beginLevel = row.beginLevel;
        fx.settings.linesPerLevel = row.linesPerLevel;
        if (row.play != "none")
            fx.game.NewGame();
        if (row.play == "drop")
            fx.game.Drop();
        if (row.play.ends_with("rows")) {
            PrepareRows(fx.game, row.play.front() - '0');
            fx.game.Drop();
        }

        // The panel as it should look, drawn apart from the game: a label's
        // text cell ends one free row above its box; a number is
        // right-aligned with one free column before the box's right border.
        TBitmap expected;
        expected.SetSize(263, 323);
        TCanvas& c = expected.Canvas();
        BrixelGame::SetPanelFont(c);
        const int h = c.TextHeight("0");
        REQUIRE(h > 0);
        const struct {
            std::string label;
            TRect box;
            const char* value; // null for the next box
        } items[] = {{"Next", BrixelGame::NextRect(), nullptr},
                     {"Lines", Bounds(179, 137, 67, h + 2), row.lines},
                     {"Score", Bounds(179, 177, 67, h + 2), row.score},
                     {"Level", Bounds(179, 217, 67, h + 2), row.level}};
        // Before the first game nothing has reached the window yet.
        const TCanvas& shown = row.play == "none" ? fx.game.Frame().Canvas() : fx.form.Canvas();
        for (const auto& item : items) {
            INFO(item.label);
            c.Brush.Color = clWebPapayaWhip;
            c.Font.Color = clWebTomato;
            const TRect label =
                Bounds(item.box.Left, item.box.Top - h - 1, c.TextWidth(item.label), h);
            c.TextOut(label.Left, label.Top, item.label);
            c.Brush.Color = clBlack;
            c.Pen.Color = clGray;
            c.FillRect(item.box);
            c.Rectangle(item.box);
            if (item.value) {
                const std::string text = item.value;
                c.Font.Color = clCream;
                c.TextOut(item.box.Right - c.TextWidth(text) - 2, item.box.Top + 1, text);
            } else if (!row.next.empty()) {
                const BrixelFigure figure(row.next.front() - '0', row.next.back() - '0');
                figure.PaintPreview(Point(item.box.Left, item.box.Top), c);
            }
            CHECK_MESSAGE(SameImage(shown, c, label), "label");
            CHECK_MESSAGE(SameImage(shown, c, item.box), "box");
        }
    }
}

TEST_CASE("the frame's layout") {
    CHECK(BrixelGame::FrameRect() == Rect(0, 0, 263, 323));
    CHECK(BrixelGame::PanelRect() == Rect(163, 0, 263, 322));
    CHECK(BrixelGame::NextSize() == 67);
    CHECK(BrixelGame::NextLeft() == 179);
    CHECK(BrixelGame::NextRect() == Rect(179, 40, 246, 107));
    Fixture fx;
    TBitmap scratch;
    scratch.SetSize(10, 10);
    TCanvas& c = scratch.Canvas();
    c.Font.Size = 10;
    c.Font.Style = fsBold;
    const int h = c.TextHeight("0") + 2;
    REQUIRE(h > 2);
    CHECK(fx.game.LinesRect(c) == Bounds(179, 137, 67, h));
    CHECK(fx.game.ScoreRect(c) == Bounds(179, 177, 67, h));
    CHECK(fx.game.LevelRect(c) == Bounds(179, 217, 67, h));
}

TEST_CASE("a new game reads the settings, deals two figures and shows the whole frame") {
    Fixture fx;
    fx.settings.beginLevel = 7;
    fx.settings.linesPerLevel = 3;
    fx.game.NewGame();
    CHECK(fx.game.State.load() == gsRunning);
    CHECK(fx.game.Level.load() == 7);
    CHECK(fx.game.BeginLevel() == 7);
    CHECK(fx.game.LinesPerLevel() == 3);
    CHECK(fx.game.Lines() == 0);
    CHECK(fx.game.Score() == 0);
    REQUIRE(fx.game.Figure());
    REQUIRE(fx.game.NextFigure());
    // The first figure is painted at once and the window got the whole frame.
    CHECK(!IsRectEmpty(fx.game.Figure()->PaintRect()));
    CHECK(fx.form.FullCopies(BrixelGame::FrameRect()) == 1);
    CHECK(SameImage(fx.form.Canvas(), fx.game.Frame().Canvas(), BrixelGame::FrameRect()));
    // The next box shows the next figure.
    const TCanvas& frame = fx.game.Frame().Canvas();
    CHECK(RectMismatch(frame, Rect(180, 41, 245, 106), clBlack) != "");
}

TEST_CASE("a new game draws the falling figure first, then the next one") {
    // A seed whose two draws give different kinds, so that the order shows.
    std::uint32_t seed = 1;
    for (;; ++seed) {
        TRandom random(seed);
        const BrixelFigure a(random), b(random);
        if (a.Kind() != b.Kind())
            break;
    }
    TRandom random(seed);
    const BrixelFigure first(random), second(random);
    Fixture fx;
    fx.game.Random().SetSeed(seed);
    fx.game.NewGame();
    CHECK(fx.game.Figure()->Kind() == first.Kind());
    CHECK(fx.game.Figure()->Rotation() == first.Rotation());
    CHECK(fx.game.NextFigure()->Kind() == second.Kind());
    CHECK(fx.game.NextFigure()->Rotation() == second.Rotation());
}

TEST_CASE("a fall step copies the union of the figure's old and new place, no more") {
    for (int frameTop : {0, 20}) {
        CAPTURE(frameTop);
        Fixture fx(frameTop);
        fx.game.NewGame();
        fx.form.canvas.changes.clear();
        fx.game.FallPixel();
        const BrixelFigure& f = *fx.game.Figure();
        TRect u;
        UnionRect(u, f.PaintRect(), f.EraseRect());
        CHECK(u.Bottom - u.Top == f.PaintRect().Height() + 1);
        REQUIRE(fx.form.canvas.changes.size() == 1);
        CHECK(fx.form.canvas.changes[0] ==
              Rect(u.Left, u.Top + frameTop, u.Right, u.Bottom + frameTop));
        // What the window shows is the frame, moved down by frameTop.
        std::string differs;
        for (int y = 0; y < 323 && differs.empty(); ++y) {
            for (int x = 0; x < 263; x += 3) {
                if (fx.form.Canvas().Pixel(x, y + frameTop) !=
                    fx.game.Frame().Canvas().Pixel(x, y)) {
                    differs = std::to_string(x) + ", " + std::to_string(y);
                    break;
                }
            }
        }
        CHECK(differs == "");
    }
}

TEST_CASE("a new style shows at once, with the figure and the banner of the state") {
    const struct {
        std::string name;
        BrixelGameState state;
    } rows[] = {
        {"idle", gsIdle},
        {"running", gsRunning},
        {"paused", gsPaused},
        {"game over", gsGameOver},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        Fixture fx;
        if (row.state != gsIdle) {
            fx.game.NewGame();
            fx.game.State = row.state;
        }
        fx.form.canvas.changes.clear();
        fx.game.SetStyle(stLines);
        CHECK(fx.game.Pool().Style == stLines);
        CHECK(fx.form.FullCopies(BrixelGame::FrameRect()) == 1);
        const TCanvas& frame = fx.game.Frame().Canvas();
        CHECK_PIXEL(frame, 17, 1, clGray); // the new look shows at once
        const bool banner = row.state == gsPaused || row.state == gsGameOver;
        CHECK((frame.Pixel(81, 161) == clWebTomato || frame.Pixel(81, 161) == clWhite) == banner);
        if (fx.game.Figure() && row.state != gsGameOver) {
            const TPoint p = FaceMiddle(*fx.game.Figure());
            CHECK(ColorText(frame.Pixel(p.x, p.y)) == ColorText(fx.game.Figure()->Color()));
        }
        CHECK(SameImage(fx.form.Canvas(), frame, BrixelGame::FrameRect()));
    }
}

TEST_CASE("setting the style the board has copies nothing") {
    Fixture fx;
    fx.game.NewGame();
    fx.form.canvas.changes.clear();
    fx.game.SetStyle(stEmpty);
    CHECK(fx.form.canvas.changes.empty());
}

TEST_CASE("taking the banner away leaves the figure off until its next fall step") {
    Fixture fx;
    fx.game.NewGame();
    fx.game.State = gsPaused;
    fx.game.ShowPause(true);
    const TCanvas& frame = fx.game.Frame().Canvas();
    CHECK_PIXEL(frame, 40, 161, clWebTomato);
    fx.game.State = gsRunning;
    fx.game.ShowPause(false);
    CHECK(BoardMatchesPool(fx.game)); // no banner, no figure
    CHECK(SameImage(fx.form.Canvas(), frame, BrixelGame::FrameRect()));
    const TPoint before = FaceMiddle(*fx.game.Figure());
    CHECK_PIXEL(frame, before.x, before.y, clBlack);
    fx.game.FallPixel();
    const TPoint p = FaceMiddle(*fx.game.Figure());
    CHECK_PIXEL(frame, p.x, p.y, fx.game.Figure()->Color());
}

TEST_CASE("a move or turn between two rows needs both rows free") {
    const struct {
        int offset;
        const char* blocked; // where the changed figure is blocked
        bool moves;
    } cases[] = {
        // Blocked one row lower only: matters once the figure lies between rows.
        {0, "below", true},
        {5, "below", false},
        {16, "below", false},
        // Blocked at Row only: matters at every offset, 16 included.
        {0, "at row", false},
        {5, "at row", false},
        {16, "at row", false},
        {5, "free", true},
    };
    for (const std::string command : {"left", "right", "rotate", "rotate back"}) {
        for (const auto& row : cases) {
            const std::string blocked = row.blocked;
            INFO(command << ", " << blocked << ", offset " << row.offset);
            Fixture fx;
            fx.game.NewGame();
            // Upright bar in board column 4, rows 5 to 8. Turned, it lies in
            // row Row + 1, columns 3 to 6.
            SetFigure(fx.game, 0, 0, 3, 5, row.offset);
            const bool turn = command.starts_with("rotate");
            if (blocked == "below") {
                // An upright bar whose top cell lies just below the changed
                // figure at Row: (3, 9), (5, 9) or, turned, (5, 7).
                PlaceAt(fx.game.Pool(), 0, 0, command == "left" ? 2 : 4, turn ? 7 : 9);
            } else if (blocked == "at row") {
                // A lying bar across the changed figure's top row at Row (row
                // 5, or row 6 turned), which it leaves at Row + 1.
                PlaceAt(fx.game.Pool(), 0, 1, command == "left" ? 0 : 5, turn ? 5 : 4);
            }
            fx.form.canvas.changes.clear();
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
            CHECK(changed == row.moves);
            if (command == "left" && row.moves)
                CHECK(f.Column == 2);
            if (command == "right" && row.moves)
                CHECK(f.Column == 4);
            if (command == "rotate" && row.moves)
                CHECK(f.Rotation() == 1);
            if (command == "rotate back" && row.moves)
                CHECK(f.Rotation() == 3);
            CHECK(f.Offset() == row.offset);
            CHECK(f.Row == 5);
            // The window gets the figure's rectangle whether or not it moved.
            CHECK(fx.form.canvas.changes.size() == 1);
            if (row.moves) {
                const TRect r = f.PaintRect();
                CHECK_PIXEL(fx.form.Canvas(), r.Left + 7, r.Top + 7, clWebTomato);
                CHECK(r.Top == CellTop(5 + (turn ? 1 : 0)) + row.offset);
            }
        }
    }
}

TEST_CASE("commands do nothing unless the game runs") {
    const struct {
        std::string name;
        BrixelGameState state;
    } rows[] = {
        {"paused", gsPaused},
        {"game over", gsGameOver},
        {"inactive", gsInactive},
        {"locking", gsLocking},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        Fixture fx;
        fx.game.NewGame();
        SetFigure(fx.game, 6, 0, 3, 5);
        fx.game.State = row.state;
        fx.form.canvas.changes.clear();
        fx.game.MoveLeft();
        fx.game.MoveRight();
        fx.game.Rotate();
        fx.game.RotateBack();
        fx.game.StepDown();
        fx.game.FallPixel();
        fx.game.Tick();
        const BrixelFigure& f = *fx.game.Figure();
        CHECK(f.Column == 3);
        CHECK(f.Row == 5);
        CHECK(f.Rotation() == 0);
        CHECK(f.Offset() == 0);
        CHECK(fx.form.canvas.changes.empty());
        CHECK(fx.game.State.load() == row.state);
    }
}

TEST_CASE("a step down moves to the next row at offset 0, from any offset") {
    const struct {
        std::string name;
        int offset, pixels;
    } rows[] = {
        {"offset 0", 0, 16},
        {"offset 5", 5, 11},
        {"offset 16", 16, 0},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        Fixture fx;
        fx.game.NewGame();
        SetFigure(fx.game, 2, 0, 3, 4, row.offset);
        // Painted once where it was placed, so that it knows its last place;
        // a picture of the test's own, the game's frame is the game's.
        TBitmap scratch;
        scratch.SetSize(263, 323);
        fx.game.Figure()->Paint(scratch.Canvas());
        const int before = fx.game.Figure()->PaintRect().Top;
        fx.form.canvas.changes.clear();
        fx.game.StepDown();
        const BrixelFigure& f = *fx.game.Figure();
        CHECK(f.Row == 5);
        CHECK(f.Offset() == 0);
        CHECK(f.PaintRect().Top - before == row.pixels);
        CHECK(fx.form.canvas.changes.size() == 1);
    }
}

TEST_CASE("a blocked step down does nothing; the next fall step locks") {
    Fixture fx;
    fx.game.NewGame();
    SetFigure(fx.game, 1, 0, 3, 18); // resting on the floor
    fx.form.canvas.changes.clear();
    fx.game.StepDown();
    CHECK(fx.game.Figure()->Row == 18);
    CHECK(fx.game.State.load() == gsRunning);
    CHECK(fx.form.canvas.changes.empty());
    CHECK(!fx.game.Pool().Cell(4, 18)); // not locked
    fx.game.FallPixel();                // the next fall step locks it
    CHECK(fx.game.Pool().Cell(4, 18));
}

TEST_CASE("a row takes seventeen fall steps: sixteen pixels, then the row step") {
    Fixture fx;
    fx.game.NewGame();
    SetFigure(fx.game, 1, 0, 3, 0);
    for (int i = 1; i <= 16; ++i) {
        CAPTURE(i);
        fx.game.FallPixel();
        CHECK(fx.game.Figure()->Offset() == i);
        CHECK(fx.game.Figure()->Row == 0);
    }
    fx.game.FallPixel();
    CHECK(fx.game.Figure()->Row == 1);
    CHECK(fx.game.Figure()->Offset() == 0);
    CHECK(fx.game.Figure()->PaintRect().Top == CellTop(1));
}

TEST_CASE("a drop falls as far as the figure fits and locks it there") {
    Fixture fx;
    fx.game.NewGame();
    SetFigure(fx.game, 0, 1, 0, 18); // lying bar on the floor, row 19
    BrixelFigure* next = fx.game.NextFigure();
    fx.game.Drop();
    for (int c = 0; c < 4; ++c)
        CHECK(fx.game.Pool().Cell(c, 19));
    CHECK(fx.game.Figure() == next);
    CHECK(fx.game.State.load() == gsRunning);

    // A figure higher up falls as far as it fits.
    SetFigure(fx.game, 1, 0, 0, 3); // square in columns 1 and 2
    fx.game.Drop();
    CHECK(fx.game.Pool().Cell(1, 18));
    CHECK(fx.game.Pool().Cell(2, 17));
    CHECK(!fx.game.Pool().Cell(1, 16));
}

TEST_CASE("a lock without full rows: no flash, no counter changes, one copy") {
    Fixture fx;
    fx.game.NewGame();
    SetFigure(fx.game, 1, 0, 3, 18);
    const TCanvas& frame = fx.game.Frame().Canvas();
    TBitmap counters;
    counters.SetSize(263, 323);
    counters.Canvas().Draw(0, 0, fx.game.Frame());
    fx.form.canvas.changes.clear();
    fx.game.FallPixel();
    CHECK(fx.sleeps.empty());
    CHECK(fx.form.canvas.changes.size() == 1); // the final Present only
    CHECK(fx.game.Lines() == 0);
    CHECK(fx.game.Score() == 0);
    CHECK(SameImage(counters.Canvas(), frame, Rect(163, 120, 263, 322)));
    // The new falling figure is not drawn until its first fall step.
    CHECK(IsRectEmpty(fx.game.Figure()->PaintRect()));
    CHECK(BoardMatchesPool(fx.game));
}

TEST_CASE("full rows flash in five shown pictures, then go and score") {
    const struct {
        std::string name;
        int rows, points;
    } rows[] = {{"1", 1, 100}, {"2", 2, 300}, {"3", 3, 900}, {"4", 4, 2700}};
    for (const auto& row : rows) {
        INFO(row.name);
        Fixture fx;
        fx.settings.beginLevel = 12;
        fx.game.NewGame();
        PrepareRows(fx.game, row.rows);
        fx.form.canvas.changes.clear();
        // Each pause shows one picture, brought to the screen before the
        // thread sleeps; read the flashing cell in column 0.
        std::vector<std::string> shown;
        std::vector<int> updates;
        fx.onSleep = [&] {
            shown.push_back(ColorText(fx.form.Canvas().Pixel(CellLeft(0) + 7, CellTop(19) + 7)));
            updates.push_back(fx.form.updates);
        };
        fx.game.Drop();
        CHECK(fx.sleeps == std::vector<int>(5, 50));
        const std::vector<std::string> expected = {ColorText(clWebTomato), "0xc8c8c8", "0x969696",
                                                   "0x646464", "0x323232"};
        CHECK(shown == expected);
        CHECK(updates == std::vector<int>({1, 2, 3, 4, 5}));
        CHECK(fx.form.FullCopies(BrixelGame::FrameRect()) == 6);
        CHECK(fx.game.Lines() == row.rows);
        CHECK(fx.game.Score() == row.points);
        CHECK(fx.game.Level.load() == 12);
        CHECK(!fx.game.Pool().IsRowFull(19));
        // What is left of the bar moved down by the removed rows.
        for (int r = 0; r < 20; ++r) {
            CAPTURE(r);
            CHECK((fx.game.Pool().Cell(4, r) != nullptr) ==
                  (r >= 20 - (4 - row.rows) && row.rows < 4));
        }
        CHECK(SameImage(fx.form.Canvas(), fx.game.Frame().Canvas(), BrixelGame::FrameRect()));
    }
}

TEST_CASE("points for the rows of one lock") {
    const struct {
        std::string name;
        int rows, points;
    } rows[] = {{"0", 0, 0}, {"1", 1, 100}, {"4", 4, 2700}, {"5", 5, 0}, {"-1", -1, 0}};
    for (const auto& row : rows) {
        INFO(row.name);
        CHECK(BrixelGame::ScoreFor(row.rows) == row.points);
    }
}

TEST_CASE("the level steps by at most one a lock, as the lines reach each level's share") {
    const struct {
        std::string name;
        int beginLevel, linesPerLevel;
        std::vector<int> rowsPerLock; // 4 or 0
        std::vector<int> levels;      // after each lock
    } rows[] = {
        {"10 per level", 0, 10, {4, 4, 4, 4, 4, 0}, {0, 0, 1, 1, 2, 2}},
        {"1 per level", 3, 1, {4, 0, 0, 0, 0}, {4, 5, 6, 7, 7}},
        {"0 never", 5, 0, {4, 4, 4}, {5, 5, 5}},
        {"negative never", 2, -3, {4, 4, 4}, {2, 2, 2}},
        {"begin 25 unchanged", 25, 10, {4, 4, 4}, {25, 25, 26}},
        {"negative begin", -4, 2, {0, 4}, {-4, -3}},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        Fixture fx;
        fx.settings.beginLevel = row.beginLevel;
        fx.settings.linesPerLevel = row.linesPerLevel;
        fx.game.NewGame();
        for (std::size_t i = 0; i < row.rowsPerLock.size(); ++i) {
            CAPTURE(i);
            if (row.rowsPerLock[i] == 4) {
                PrepareRows(fx.game, 4);
            } else {
                SetFigure(fx.game, 1, 0, 3 + int(i % 2) * 2, 0);
            }
            fx.game.Drop();
            CHECK(fx.game.State.load() == gsRunning);
            CHECK(fx.game.Level.load() == row.levels[i]);
        }
        // The level box shows the level, right-aligned.
        const TCanvas& frame = fx.game.Frame().Canvas();
        CheckRightAligned(frame, fx.game.LevelRect(frame));
    }
}

// The score a lock adds is for the rows that lock removed, never for the
// lines counted so far: a game's first clear alone cannot tell the two apart.
TEST_CASE("each lock scores its own rows, whatever the running total") {
    struct Lock {
        int rows;                // the lock removes these
        int lines, score, level; // and leaves these
    };
    const struct {
        std::string name;
        int beginLevel, linesPerLevel;
        std::vector<Lock> locks;
    } rows[] = {
        {"2 rows after 3", 0, 10, {{3, 3, 900, 0}, {2, 5, 1200, 0}}},
        {"1 to 4 rows, then 1, at level 5",
         5,
         10,
         {{1, 1, 100, 5}, {2, 3, 400, 5}, {3, 6, 1300, 5}, {4, 10, 4000, 6}, {1, 11, 4100, 6}}},
        {"4, 4, 3 rows at level 12, stepping up",
         12,
         4,
         {{4, 4, 2700, 13}, {4, 8, 5400, 14}, {3, 11, 6300, 14}}},
        {"a lock without rows between, at level 20",
         20,
         1,
         {{2, 2, 300, 21}, {0, 2, 300, 22}, {1, 3, 400, 23}, {4, 7, 3100, 24}}},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        Fixture fx;
        fx.settings.beginLevel = row.beginLevel;
        fx.settings.linesPerLevel = row.linesPerLevel;
        fx.game.NewGame();
        for (std::size_t i = 0; i < row.locks.size(); ++i) {
            const Lock& lock = row.locks[i];
            CAPTURE(i);
            // Each lock on an empty board: only the counters carry over.
            fx.game.Pool().Clear();
            if (lock.rows > 0) {
                PrepareRows(fx.game, lock.rows);
            } else {
                SetFigure(fx.game, 1, 0, 3, 0);
            }
            fx.game.Drop();
            REQUIRE(fx.game.State.load() == gsRunning);
            CHECK(fx.game.Lines() == lock.lines);
            CHECK(fx.game.Score() == lock.score);
            CHECK(fx.game.Level.load() == lock.level);
        }
    }
}

TEST_CASE("settings at the ends of the integers keep the counters defined") {
    const struct {
        std::string name;
        int beginLevel, linesPerLevel, level;
    } rows[] = {
        {"max begin, 1 per level", INT_MAX, 1, INT_MAX},
        {"min begin", INT_MIN, 1, INT_MIN + 1},
        {"min lines per level", 0, INT_MIN, 0},
        {"max lines per level", 0, INT_MAX, 0},
        {"-1 per level", 0, -1, 0},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        Fixture fx;
        fx.settings.beginLevel = row.beginLevel;
        fx.settings.linesPerLevel = row.linesPerLevel;
        fx.game.NewGame();
        PrepareRows(fx.game, 4);
        fx.game.Drop();
        CHECK(fx.game.Level.load() == row.level);
        fx.game.Tick(); // must come back after a bounded number of steps
        CHECK((fx.game.State == gsRunning || fx.game.State == gsGameOver));
    }
}

TEST_CASE("a figure that cannot enter ends the game") {
    Fixture fx;
    fx.game.NewGame();
    // Rows 0 and 1 blocked in columns 3 to 6: no figure fits where it enters.
    PlaceAt(fx.game.Pool(), 0, 1, 3, -1);
    PlaceAt(fx.game.Pool(), 0, 1, 3, 0);
    SetFigure(fx.game, 1, 0, -1, 18); // square in columns 0 and 1
    const int level = fx.game.Level;
    fx.game.Drop();
    CHECK(fx.game.State.load() == gsGameOver);
    CHECK(fx.game.Lines() == 0);
    CHECK(fx.game.Score() == 0);
    CHECK(fx.game.Level.load() == level);
    CHECK(IsRectEmpty(fx.game.Figure()->PaintRect())); // never drawn
    const TCanvas& frame = fx.game.Frame().Canvas();
    const TPoint banner = UnderLeadingBlank(" End Game ");
    CHECK_PIXEL(frame, banner.x, banner.y, clWebTomato);
    CHECK(RectMismatch(frame, Rect(180, 41, 245, 106), clBlack) != "");
    CHECK(SameImage(fx.form.Canvas(), frame, BrixelGame::FrameRect()));
    // Nothing moves any more.
    fx.form.canvas.changes.clear();
    fx.game.Tick();
    fx.game.MoveLeft();
    CHECK(fx.form.canvas.changes.empty());
}

TEST_CASE("a new game from a pause clears the board and the banner") {
    Fixture fx;
    fx.game.NewGame();
    PlaceAt(fx.game.Pool(), 0, 1, 0, 18);
    fx.game.State = gsPaused;
    fx.game.ShowPause(true);
    fx.game.NewGame();
    CHECK(fx.game.State.load() == gsRunning);
    const TCanvas& frame = fx.game.Frame().Canvas();
    CHECK_PIXEL(frame, 40, 161, clBlack); // banner gone
    CHECK(!fx.game.Pool().Cell(0, 19));   // board cleared
    CHECK(SameImage(fx.form.Canvas(), frame, BrixelGame::FrameRect()));
}

TEST_CASE("a tick takes one fall step, and more from level 24 on") {
    const struct {
        std::string name;
        int level, steps;
    } rows[] = {{"22", 22, 1}, {"23", 23, 1}, {"24", 24, 2},
                {"30", 30, 8}, {"-5", -5, 1}, {"0", 0, 1}};
    for (const auto& row : rows) {
        INFO(row.name);
        Fixture fx;
        fx.settings.beginLevel = row.level;
        fx.game.NewGame();
        SetFigure(fx.game, 1, 0, 3, 0);
        fx.game.Tick();
        CHECK(fx.game.Figure()->Offset() == row.steps);
    }
}

TEST_CASE("a tick's later steps move the next figure after a lock midway") {
    Fixture fx;
    fx.settings.beginLevel = 26; // four steps per tick
    fx.game.NewGame();
    SetFigure(fx.game, 1, 0, 3, 17, 16); // the row step, then the lock
    fx.game.Tick();
    CHECK(fx.game.State.load() == gsRunning);
    CHECK(fx.game.Pool().Cell(4, 19));
    CHECK(fx.game.Figure()->Row == 0);
    CHECK(fx.game.Figure()->Offset() == 2);
}

TEST_CASE("the delay after a tick for each level") {
    const int table[][2] = {{0, 100}, {1, 95},      {10, 50},    {19, 5}, {20, 4},
                            {21, 3},  {22, 2},      {23, 1},     {24, 1}, {100, 1},
                            {-1, 1},  {INT_MIN, 1}, {INT_MAX, 1}};
    for (const auto& row : table) {
        CAPTURE(row[0]);
        Fixture fx;
        fx.game.Level = row[0];
        CHECK(fx.game.LevelDelay() == row[1]);
    }
}

TEST_CASE("a seeded game replays to a known board and counters") {
    // Seed 0 deals 0/2, 4/2, 5/0, 5/3, 3/0, 4/0, 5/3. The board and counters
    // below were worked out from the shapes and the rules, apart from this
    // game's code. U turns, D turns back, L and R move, S steps down, A drops.
    Fixture fx;
    fx.settings.linesPerLevel = 1;
    fx.game.Random().SetSeed(0);
    fx.game.NewGame();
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
    const char* const bottom[] = {"....55..3.", "....5...33", "..4.5..5.3"};
    for (int row = 0; row < 20; ++row) {
        CAPTURE(row);
        std::string cells;
        for (int column = 0; column < 10; ++column) {
            const BrixelItem* item = fx.game.Pool().Cell(column, row);
            int kind = -1;
            for (int k = 0; item && k < BrixelFigure::kRandomKinds; ++k) {
                if (BrixelFigure(k, 0).Color() == item->Color)
                    kind = k;
            }
            cells += item ? char('0' + kind) : '.';
        }
        CHECK(cells == (row < 17 ? ".........." : bottom[row - 17]));
    }
    CHECK(fx.game.Lines() == 1);
    CHECK(fx.game.Score() == 100);
    CHECK(fx.game.Level.load() == 1);
    CHECK(fx.game.State.load() == gsRunning);
    CHECK(fx.game.Figure()->Kind() == 4);
    CHECK(fx.game.Figure()->Rotation() == 0);
    CHECK(fx.game.NextFigure()->Kind() == 5);
    CHECK(fx.game.NextFigure()->Rotation() == 3);
}

TEST_CASE("the separators between board and panel and below them stay white") {
    Fixture fx;
    auto check = [&](const std::string& when) {
        INFO(when);
        const TCanvas& frame = fx.game.Frame().Canvas();
        CHECK_RECT(frame, Rect(162, 0, 163, 323), clWhite);
        CHECK_RECT(frame, Rect(0, 322, 263, 323), clWhite);
    };
    check("before any game");
    fx.game.NewGame();
    check("new game");
    fx.game.SetStyle(stPool);
    fx.game.State = gsPaused;
    fx.game.ShowPause(true);
    check("paused");
    fx.game.State = gsRunning;
    fx.game.ShowPause(false);
    PrepareRows(fx.game, 2);
    fx.game.Drop();
    check("two rows removed");
    for (int i = 0; i < 40; ++i)
        fx.game.FallPixel();
    fx.game.MoveRight();
    check("falling and moved");
}
