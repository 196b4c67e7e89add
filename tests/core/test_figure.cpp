/*
 * Tests BrixelFigure from its shape table up to its painting. Shapes are compared as sets of
 * filled box cells, so one rotation can be turned by arithmetic and compared with the next, and
 * the descriptions of the kinds can be checked without copying the table. Random figures are
 * checked against a second generator with the same seed and against fixed sequences. The painting
 * tests use small bitmaps and pixel positions worked out from the figure's row, column and offset,
 * and also check the rectangles that Paint and Erase note.
 */
#include "BrixelFigure.h"
#include "BrixelPool.h"
#include "Exceptions.h"
#include "Pixels.h"
#include "Random.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace {

using Cells = std::set<std::pair<int, int>>; // box (x, y)

// Collects the filled cells of the 4 by 4 box for a given rotation, whatever the figure's own
// rotation is. As a set, the result compares equal regardless of the order of the loops.
Cells CellsOf(const BrixelFigure& f, int rotation) {
    Cells cells;
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            if (f.Filled(x, y, rotation)) {
                cells.insert({x, y});
            }
        }
    }
    return cells;
}

// A quarter turn clockwise on the screen (y grows downwards) about (cx, cy).
Cells TurnClockwise(const Cells& cells, int cx, int cy) {
    // With the centre (1, 1), the cell above it, (1, 0), goes to (1 - (0 - 1), 1 + (1 - 1)) = (2,
    // 1), the cell to its right.
    Cells turned;
    for (auto [x, y] : cells) {
        turned.insert({cx - (y - cy), cy + (x - cx)});
    }
    return turned;
}

// Places the figure on an empty board and reads back which cells are taken. The pairs are board
// columns and rows, unlike the box cells of CellsOf, so the figure's own place and rotation count
// here.
Cells BoardCells(const BrixelFigure& f) {
    BrixelPool pool(10, 20);
    pool.Place(f);
    Cells cells;
    for (int c = 0; c < 10; ++c) {
        for (int r = 0; r < 20; ++r) {
            if (pool.Cell(c, r)) {
                cells.insert({c, r});
            }
        }
    }
    return cells;
}

} // namespace

TEST_CASE("every rotation of every kind has four cells, each marked 1") {
    for (int kind = 0; kind < BrixelFigure::kKinds; ++kind) {
        const BrixelFigure f(kind, 0);
        for (int r = 0; r < 4; ++r) {
            CAPTURE(kind);
            CAPTURE(r);
            CHECK(CellsOf(f, r).size() == 4);
            int ones = 0, others = 0;
            for (int x = 0; x < 4; ++x) {
                for (int y = 0; y < 4; ++y) {
                    // Reads the table itself besides Filled, so a cell marked with a number other
                    // than 1 shows up.
                    ones += f.Shape()[x][y][r] == 1;
                    others += f.Shape()[x][y][r] > 1;
                }
            }
            CHECK(ones == 4);
            CHECK(others == 0);
        }
    }
}

TEST_CASE("rotations: the same shape, two shapes in pairs, or quarter turns about a centre") {
    // Same: all four rotations are alike. Pairs: 0 equals 2 and 1 equals 3. Turn: each rotation is
    // the one before it turned clockwise about (cx, cy). The centre is read for Turn only.
    enum Relation { Same, Pairs, Turn };
    const struct {
        std::string name;
        int kind;
        Relation relation;
        int cx, cy; // the centre of a turn
    } rows[] = {
        {"bar", 0, Pairs, 0, 0},       {"square", 1, Same, 0, 0},
        {"skew left", 2, Pairs, 0, 0}, {"skew right", 3, Pairs, 0, 0},
        {"foot right", 4, Turn, 1, 1}, {"foot left", 5, Turn, 2, 1},
        {"nub", 6, Turn, 1, 1},        {"ring", 7, Same, 0, 0},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        const BrixelFigure f(row.kind, 0);
        if (row.relation == Same) {
            for (int r = 1; r < 4; ++r) {
                CAPTURE(r);
                CHECK(CellsOf(f, r) == CellsOf(f, 0));
            }
        } else if (row.relation == Pairs) {
            CHECK(CellsOf(f, 0) == CellsOf(f, 2));
            CHECK(CellsOf(f, 1) == CellsOf(f, 3));
            // Without this check a kind whose four rotations are all alike would pass as Pairs.
            CHECK(CellsOf(f, 0) != CellsOf(f, 1));
            // Upright in 0 and 2 (three rows or more), lying in 1 and 3.
            std::set<int> rows0, rows1;
            for (auto [x, y] : CellsOf(f, 0))
                rows0.insert(y);
            for (auto [x, y] : CellsOf(f, 1))
                rows1.insert(y);
            // The bar takes four rows upright and one lying, the skews three and two.
            CHECK(rows0.size() > rows1.size());
        } else {
            for (int r = 0; r < 4; ++r) {
                INFO("rotation " << r << " to " << (r + 1) % 4);
                // The remainder closes the circle, so rotation 3 turned once more must be rotation
                // 0. A centre wrong by one cell would shift the whole set and fail.
                CHECK(TurnClockwise(CellsOf(f, r), row.cx, row.cy) == CellsOf(f, (r + 1) % 4));
            }
        }
    }
}

// Rotation 0 of each kind checked against its description in words, and the
// lying skews by which side their upper pair is on.
TEST_CASE("the shapes match their descriptions") {
    // The rows filled in one column of the box, in ascending order, so the last element is the
    // lowest cell on the screen.
    auto column = [](const Cells& cells, int x) {
        std::set<int> ys;
        for (auto [cx, cy] : cells) {
            if (cx == x)
                ys.insert(cy);
        }
        return ys;
    };
    // Starts from 9, beyond any x in the box. It comes back unchanged for a row without cells, so
    // callers pass only rows that have some.
    auto leftmost = [](const Cells& cells, int y) {
        int best = 9;
        for (auto [cx, cy] : cells) {
            if (cy == y)
                best = std::min(best, cx);
        }
        return best;
    };
    // Upright bar of four; 2 by 2 square; ring around an empty centre.
    CHECK(column(CellsOf(BrixelFigure(0, 0), 0), 1) == std::set<int>{0, 1, 2, 3});
    CHECK(CellsOf(BrixelFigure(1, 0), 0) == Cells{{1, 0}, {2, 0}, {1, 1}, {2, 1}});
    CHECK(CellsOf(BrixelFigure(7, 0), 0) == Cells{{1, 0}, {0, 1}, {2, 1}, {1, 2}});
    // Skews: lying, the upper pair is on the left (2) or on the right (3).
    for (int kind : {2, 3}) {
        CAPTURE(kind);
        const Cells lying = CellsOf(BrixelFigure(kind, 0), 1);
        std::set<int> rows;
        for (auto [x, y] : lying)
            rows.insert(y);
        // Needed before the first and last row are read: there must be an upper and a lower one.
        REQUIRE(rows.size() == 2);
        // y grows downwards, so begin() is the upper row. Its pair starts further left than the
        // lower one exactly for kind 2.
        CHECK((leftmost(lying, *rows.begin()) < leftmost(lying, *rows.rbegin())) == (kind == 2));
    }
    // Bar of three with a foot at the bottom: to the right (4), to the left (5).
    for (int kind : {4, 5}) {
        CAPTURE(kind);
        const Cells cells = CellsOf(BrixelFigure(kind, 0), 0);
        int barX = -1;
        for (int x = 0; x < 4; ++x) {
            // The foot's column holds a single cell, so a column with three can only be the bar.
            if (column(cells, x).size() == 3)
                barX = x;
        }
        REQUIRE(barX >= 0);
        const int bottom = *column(cells, barX).rbegin();
        // The foot must be beside the bar's lowest cell, one column to the right for kind 4 and
        // one to the left for kind 5.
        CHECK(cells.count({barX + (kind == 4 ? 1 : -1), bottom}) == 1);
    }
    // Lying bar of three with a nub upwards in the middle.
    CHECK(CellsOf(BrixelFigure(6, 0), 0) == Cells{{0, 1}, {1, 1}, {2, 1}, {1, 0}});
}

TEST_CASE("each kind has its colour") {
    // The numbers hold blue, green and red from the high byte to the low: 0x4763FF is red 255,
    // green 99, blue 71.
    const struct {
        std::string name;
        int kind;
        TColor color;
    } rows[] = {
        {"0", 0, TColor(0x4763FF)}, {"1", 1, TColor(0xFF901E)}, {"2", 2, TColor(0x008CFF)},
        {"3", 3, TColor(0x00D7FF)}, {"4", 4, TColor(0xCCD148)}, {"5", 5, TColor(0x32CD32)},
        {"6", 6, TColor(0xF0FBFF)}, {"7", 7, TColor(0x800000)},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        BrixelFigure f(0, 0);
        // The figure starts as kind 0 and is changed, so MakeShape has to replace the colour along
        // with the kind.
        f.MakeShape(row.kind);
        CHECK(ColorText(f.Color()) == ColorText(row.color));
        CHECK(f.Kind() == row.kind);
    }
}

TEST_CASE("a new figure takes two numbers: its kind, then its rotation") {
    const struct {
        std::string name;
        std::uint32_t seed;
    } rows[] = {{"0", 0}, {"1", 1}, {"time-like", 1797300000}, {"max", 0xFFFFFFFF}};
    for (const auto& row : rows) {
        INFO(row.name);
        TRandom expected(row.seed);
        // Drawn in two separate statements to fix their order, since the first number decides the
        // kind and the second the rotation.
        const int first = expected.Next();
        const int second = expected.Next();

        TRandom random(row.seed);
        const BrixelFigure f(random);
        // Equal seeds show that the constructor drew exactly two numbers. One more or one fewer
        // would shift every later figure.
        CHECK(random.Seed() == expected.Seed());
        // The remainder by 7 gives 0 to 6, so kind 7 is never drawn at random, although it can be
        // asked for by number.
        CHECK(f.Kind() == first % 7);
        CHECK(f.Rotation() == second % 4);
        // A new figure starts in the top row at column 3, and both rectangles stay empty until
        // something is painted.
        CHECK(f.Row == 0);
        CHECK(f.Column == 3);
        CHECK(f.Offset() == 0);
        CHECK(f.PaintRect() == TRect{});
        CHECK(f.EraseRect() == TRect{});
    }
}

TEST_CASE("seeded figures come in a known order") {
    // Worked out apart from the game's code: kind = first number % 7,
    // rotation = second number % 4, numbers from the runtime's generator.
    const struct {
        std::string name;
        std::uint32_t seed;
        const char* figures; // kind/rotation of the first five
    } rows[] = {
        {"0", 0, "0/2 4/2 5/0 5/3 3/0"},
        {"1", 1, "3/2 6/2 1/1 4/3 2/2"},
        {"20261215", 20261215, "3/1 2/0 2/2 2/3 1/1"},
        {"time-like", 1797300000, "4/1 2/2 6/0 5/3 1/1"},
        {"max", 0xFFFFFFFF, "4/1 3/2 3/3 0/3 4/3"},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        // One generator runs through all five figures, so they use its first ten numbers, two
        // each.
        TRandom random(row.seed);
        std::string drawn;
        for (int i = 0; i < 5; ++i) {
            const BrixelFigure f(random);
            if (i > 0) {
                drawn += ' ';
            }
            drawn += std::to_string(f.Kind()) + "/" + std::to_string(f.Rotation());
        }
        CHECK(drawn == row.figures);
    }
}

TEST_CASE("a figure lands on the board at its place") {
    // Box column 1 plus the starting column 3 gives board column 4.
    CHECK(BoardCells(BrixelFigure(0, 0)) == Cells{{4, 0}, {4, 1}, {4, 2}, {4, 3}});
    CHECK(BoardCells(BrixelFigure(0, 1)) == Cells{{3, 1}, {4, 1}, {5, 1}, {6, 1}});
    for (int r = 0; r < 4; ++r) {
        CAPTURE(r);
        CHECK(BoardCells(BrixelFigure(1, r)) == Cells{{4, 0}, {5, 0}, {4, 1}, {5, 1}});
    }
}

TEST_CASE("rotation wraps around both ways") {
    // Starts at the upper end, so one step forward must wrap from 3 to 0 and one step back from 0
    // to 3.
    BrixelFigure f(4, 3);
    f.RotateForward();
    CHECK(f.Rotation() == 0);
    f.RotateBackward();
    CHECK(f.Rotation() == 3);
    for (int start = 0; start < 4; ++start) {
        CAPTURE(start);
        BrixelFigure g(5, start);
        for (int i = 0; i < 4; ++i)
            g.RotateForward();
        CHECK(g.Rotation() == start);
        for (int i = 0; i < 4; ++i)
            g.RotateBackward();
        CHECK(g.Rotation() == start);
    }
}

TEST_CASE("a figure paints at its row, column and offset and notes where") {
    TBitmap bitmap;
    bitmap.SetSize(170, 330);
    BrixelFigure f(0, 0);
    f.Paint(bitmap.Canvas());
    // The bar fills box column 1, so left = 2 + 16 * (3 + 1) = 66. Four cells at a pitch of 16,
    // less the free pixel after the last, are 63 high, from 2 to 65.
    CHECK(f.PaintRect() == Rect(66, 2, 81, 65));
    CHECK(f.EraseRect() == TRect{});

    f.Row = 2;
    for (int i = 0; i < 5; ++i)
        f.StepOffset();
    CHECK(f.Offset() == 5);
    // A new bitmap, because the first one still holds the figure at its old place.
    TBitmap moved;
    moved.SetSize(170, 330);
    f.Paint(moved.Canvas());
    // Box cell (1, 0) at Row 2, Column 3, Offset 5.
    CHECK_RECT(moved.Canvas(), Rect(67, 40, 80, 53), clWebTomato);
    // The top left rim is halfway from the face's colour to white, as (99 + 255) / 2 = 177. The
    // bottom right rim has half of each part, as 99 / 2 = 49.
    CHECK_PIXEL(moved.Canvas(), 66, 39, RGB(255, 177, 163));
    CHECK_PIXEL(moved.Canvas(), 80, 53, RGB(127, 49, 35));
    CHECK_RECT(moved.Canvas(), Rect(66, 38, 81, 39), clWhite);
    // The rectangle is that of the last painting alone, not joined with the earlier one.
    CHECK(f.PaintRect() == Rect(66, 39, 81, 102));
    f.ResetOffset();
    CHECK(f.Offset() == 0);
}

TEST_CASE("erasing paints the background back over the faces only") {
    for (bool stripes : {true, false}) {
        INFO(std::string(stripes ? "stripes" : "plain"));
        TBitmap bitmap;
        bitmap.SetSize(170, 330);
        BrixelFigure square(1, 0); // box columns 1 and 2
        // The column is even on the left and the box adds 1 and 2, so the figure covers one plain
        // and one striped column and the two backgrounds can be told apart.
        square.Column = 2;         // board columns 3 and 4
        square.Row = 4;
        square.StepOffset();
        square.Paint(bitmap.Canvas());
        // Copied before Erase, to show that erasing leaves the noted paint rectangle as it was.
        const TRect painted = square.PaintRect();
        square.Erase(bitmap.Canvas(), stripes);
        CHECK(square.PaintRect() == painted);
        // From column 3 at 2 + 48 = 50 to the end of column 4 at 2 + 64 + 15 = 81, and from 2 + 64
        // + 1 = 67, with the offset of 1, over two cells to 98.
        CHECK(square.EraseRect() == Rect(50, 67, 81, 98));
        for (int row : {4, 5}) {
            CAPTURE(row);
            // The added 1 is the offset from the single StepOffset.
            const int top = CellTop(row) + 1;
            CHECK_RECT(bitmap.Canvas(), Bounds(CellLeft(3), top, 15, 15), clBlack);
            CHECK_RECT(bitmap.Canvas(), Bounds(CellLeft(4), top, 15, 15),
                       stripes ? kStripeColor : clBlack);
        }
        // The free pixel column between the faces was never touched.
        CHECK_PIXEL(bitmap.Canvas(), CellLeft(4) - 1, CellTop(4) + 3, clWhite);
    }
}

TEST_CASE("the preview ignores the figure's place and leaves its rectangles alone") {
    TBitmap bitmap;
    bitmap.SetSize(200, 200);
    BrixelFigure f(3, 0); // cells (1,0), (1,1), (2,1), (2,2)
    // Row, column and offset are all moved away from their starting values, so a preview that used
    // any of them would paint in the wrong place.
    f.Row = 7;
    f.Column = -1;
    f.StepOffset();
    f.PaintPreview(Point(100, 50), bitmap.Canvas());
    // Plain variables: clang 14 (Emscripten's) lets no lambda of CAPTURE take
    // a structured binding.
    for (const auto& cell : CellsOf(f, 0)) {
        const int x = cell.first, y = cell.second;
        CAPTURE(x);
        CAPTURE(y);
        // The box starts 2 pixels in from the given point and cells are 16 apart: cell (2, 2) lies
        // at 102 + 32 = 134 and 52 + 32 = 84.
        const int l = 102 + 16 * x, t = 52 + 16 * y;
        CHECK_RECT(bitmap.Canvas(), Rect(l + 1, t + 1, l + 14, t + 14), clWebGold);
    }
    CHECK_RECT(bitmap.Canvas(), Bounds(102, 52, 15, 15), clWhite); // (0, 0) is empty
    CHECK(f.PaintRect() == TRect{});
    CHECK(f.EraseRect() == TRect{});
    CHECK(f.Row == 7);
    CHECK(f.Offset() == 1);
}

TEST_CASE("a kind or rotation out of range throws and changes nothing") {
    // Valid kinds are 0 to 7 and valid rotations 0 to 3, so the values tried are mostly those just
    // outside.
    CHECK_THROWS_AS(BrixelFigure(8, 0), ERangeError);
    CHECK_THROWS_AS(BrixelFigure(-1, 0), ERangeError);
    CHECK_THROWS_AS(BrixelFigure(0, 4), ERangeError);
    BrixelFigure f(2, 1);
    // The kind has to be checked before anything is assigned, or the figure would be left half
    // changed; the next line looks at it after the throw.
    CHECK_THROWS_AS(f.MakeShape(9), ERangeError);
    CHECK(f.Kind() == 2); // unchanged
    CHECK_THROWS_AS((void)f.Filled(0, 0, 4), ERangeError);
}
