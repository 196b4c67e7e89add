#include "BoardHelpers.h"
#include "BrixelFigure.h"
#include "BrixelPool.h"
#include "Exceptions.h"
#include "FakeFontEngine.h"
#include "Pixels.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

constexpr TColor kDarkTomato = RGB(127, 49, 35);
constexpr TColor kLightTomato = RGB(255, 177, 163);

// Colours of a board, [column][row], clBlack for an empty cell.
using Snapshot = std::vector<std::vector<TColor>>;

Snapshot Take(const BrixelPool& pool) {
    Snapshot s(pool.Columns, std::vector<TColor>(pool.Rows, clBlack));
    for (int c = 0; c < pool.Columns; ++c) {
        for (int r = 0; r < pool.Rows; ++r) {
            if (const BrixelItem* item = pool.Cell(c, r)) {
                s[c][r] = item->Color;
            }
        }
    }
    return s;
}

// Three lying bars (kind 0, rotation 1: box row 1, columns 0 to 3).
void FillRow(BrixelPool& pool, int row) {
    for (int column : {0, 4, 6}) {
        PlaceAt(pool, 0, 1, column, row - 1);
    }
}

// One cell only: an upright bar ending in that cell, its upper three cells
// cleared again. Use before anything else is placed in the three rows above.
void PutCell(BrixelPool& pool, int column, int row) {
    PlaceAt(pool, 0, 0, column - 1, row - 3);
    for (int r = row - 3; r < row; ++r) {
        pool.ClearRow(r);
    }
}

struct Frame {
    Frame() { bitmap.SetSize(170, 330); }
    TBitmap bitmap;
    TCanvas& canvas() { return bitmap.Canvas(); }
};

} // namespace

TEST_CASE("a new board is empty and laid out on the cell grid") {
    BrixelPool pool(10, 20);
    CHECK(pool.Columns == 10);
    CHECK(pool.Rows == 20);
    CHECK(pool.Style == stEmpty);
    CHECK(pool.BoundsRect() == Rect(0, 0, 162, 322));
    for (int c = 0; c < 10; ++c) {
        for (int r = 0; r < 20; ++r) {
            CHECK(!pool.Cell(c, r));
        }
    }
    CHECK(CellLeft(3) == 50);
    CHECK(CellTop(19) == 306);
}

TEST_CASE("a cell's bevel: light top and left, dark bottom and right") {
    const struct {
        std::string name;
        TColor face, dark, light;
    } rows[] = {
        {"tomato", clWebTomato, kDarkTomato, kLightTomato},
        {"black", clBlack, clBlack, RGB(127, 127, 127)},
        {"cream", clCream, RGB(127, 125, 120), RGB(255, 253, 247)},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        Frame f;
        TCanvas& c = f.canvas();
        c.Brush.Color = clWhite;
        BrixelItem item(row.face);
        const int l = 20, t = 30;
        item.PaintCell(l, t, c);
        CHECK_RECT(c, Rect(l + 1, t + 1, l + 14, t + 14), row.face); // inner 13 by 13
        CHECK_RECT(c, Rect(l, t + 14, l + 15, t + 15), row.dark);    // bottom row, both corners
        CHECK_RECT(c, Rect(l + 14, t, l + 15, t + 15), row.dark);    // right column, both corners
        CHECK_RECT(c, Rect(l, t, l + 1, t + 14), row.light);         // left column to t+13
        CHECK_RECT(c, Rect(l, t, l + 14, t + 1), row.light);         // top row to l+13
        // Nothing outside the face.
        CHECK_RECT(c, Rect(l - 1, t - 1, l + 16, t), clWhite);
        CHECK_RECT(c, Rect(l - 1, t + 15, l + 16, t + 16), clWhite);
        CHECK_RECT(c, Rect(l - 1, t, l, t + 15), clWhite);
        CHECK_RECT(c, Rect(l + 15, t, l + 16, t + 15), clWhite);
    }
}

TEST_CASE("the empty style: a grey outline around black, nothing outside the board") {
    Frame f;
    BrixelPool pool(10, 20);
    pool.Paint(f.canvas());
    TCanvas& c = f.canvas();
    CHECK_RECT(c, Rect(0, 0, 162, 1), clGray);
    CHECK_RECT(c, Rect(0, 321, 162, 322), clGray);
    CHECK_RECT(c, Rect(0, 0, 1, 322), clGray);
    CHECK_RECT(c, Rect(161, 0, 162, 322), clGray);
    CHECK_RECT(c, Rect(1, 1, 161, 321), clBlack);
    // Only the board's own area is painted.
    CHECK_RECT(c, Rect(162, 0, 170, 330), clWhite);
    CHECK_RECT(c, Rect(0, 322, 170, 330), clWhite);
}

TEST_CASE("the lines style: a grey line left of every column but the first") {
    Frame f;
    BrixelPool pool(10, 20);
    pool.Style = stLines;
    pool.Paint(f.canvas());
    TCanvas& c = f.canvas();
    for (int i = 1; i <= 9; ++i) {
        CAPTURE(i);
        const int x = i * 16 + 1;
        CHECK_RECT(c, Rect(x, 1, x + 1, 320), clGray);
        CHECK_PIXEL(c, x, 320, clBlack); // the end point is left out
        CHECK_RECT(c, Rect(x - 15, 1, x, 321), clBlack);
    }
    CHECK_RECT(c, Rect(146, 1, 161, 321), clBlack);
}

TEST_CASE("the pool style's stripes stop at occupied cells") {
    Frame f;
    BrixelPool pool(10, 20);
    pool.Style = stPool;
    PutCell(pool, 2, 10); // even column: the stripe breaks here
    PutCell(pool, 3, 10); // odd column
    pool.Paint(f.canvas());
    TCanvas& c = f.canvas();
    for (int column = 0; column < 10; ++column) {
        CAPTURE(column);
        const int left = CellLeft(column);
        const TColor background = column % 2 == 0 ? kStripeColor : clBlack;
        if (column != 2 && column != 3) {
            CHECK_RECT(c, Rect(left, 1, left + 15, 321), background);
        }
        // The free pixel column left of each face stays black.
        CHECK_RECT(c, Rect(left - 1, 1, left, 321), clBlack);
    }
    const int left = CellLeft(2);
    CHECK_RECT(c, Rect(left, 1, left + 15, CellTop(10) - 1), kStripeColor);
    CHECK_RECT(c, Rect(left, CellTop(10) - 1, left + 15, CellTop(10)), clBlack); // free row above
    CHECK_PIXEL(c, left + 5, CellTop(10) + 5, clWebTomato);
    // The stripe below starts right under the face.
    CHECK_RECT(c, Rect(left, CellTop(11) - 1, left + 15, 321), kStripeColor);
    // The odd column stays black around its cell.
    CHECK_RECT(c, Rect(CellLeft(3), 1, CellLeft(3) + 15, CellTop(10)), clBlack);
    CHECK_RECT(c, Rect(CellLeft(3), CellTop(11) - 1, CellLeft(3) + 15, 321), clBlack);
}

TEST_CASE("locked cells are painted with their bevel") {
    Frame f;
    BrixelPool pool(10, 20);
    PlaceAt(pool, 1, 0, 3, 18); // square in columns 4 and 5, rows 18 and 19
    pool.Paint(f.canvas());
    TCanvas& c = f.canvas();
    for (int column : {4, 5}) {
        for (int row : {18, 19}) {
            CAPTURE(column);
            CAPTURE(row);
            const int l = CellLeft(column), t = CellTop(row);
            CHECK_RECT(c, Rect(l + 1, t + 1, l + 14, t + 14), clWebDodgerBlue);
            CHECK_PIXEL(c, l, t, RGB((30 + 255) / 2, (144 + 255) / 2, 255));
            CHECK_PIXEL(c, l + 14, t + 14, RGB(15, 72, 127));
        }
    }
    CHECK_PIXEL(c, CellLeft(5) - 1, CellTop(19), clBlack);
    CHECK_PIXEL(c, CellLeft(3) + 5, CellTop(19) + 5, clBlack);
}

TEST_CASE("a figure fits up to the board's edges and no further") {
    // Upright bar: box column 1, rows 0 to 3.
    const struct {
        std::string name;
        int column, row;
        bool fits;
    } rows[] = {
        {"left edge", -1, 0, true},
        {"past left", -2, 0, false},
        {"right edge", 8, 0, true},
        {"past right", 9, 0, false},
        {"bottom", 3, 16, true},
        {"past bottom", 3, 17, false},
        {"above top", 3, -1, false},
        {"far away", 2000000000, 2000000000, false},
        {"far negative", -2147483647, 0, false},
    };
    BrixelPool pool(10, 20);
    const BrixelFigure bar(0, 0);
    for (const auto& row : rows) {
        INFO(row.name);
        CHECK(pool.Fits(row.column, row.row, bar) == row.fits);
        CHECK(pool.FitsTurned(row.column, row.row, 2, bar) == row.fits);
    }
    // Lying bar in box row 1: the row may go to -1 but not to 19.
    const BrixelFigure lying(0, 1);
    CHECK(pool.Fits(0, -1, lying));
    CHECK(pool.Fits(6, 18, lying));
    CHECK(!pool.Fits(6, 19, lying));
    CHECK(!pool.Fits(7, 0, lying));
}

TEST_CASE("an occupied cell blocks only the figure's filled cells") {
    BrixelPool pool(10, 20);
    PutCell(pool, 5, 12);
    const BrixelFigure bar(0, 0);  // covers column Column+1
    CHECK(!pool.Fits(4, 9, bar));  // rows 9..12 include (5, 12)
    CHECK(!pool.Fits(4, 12, bar)); // first filled cell on it
    CHECK(pool.Fits(4, 8, bar));   // rows 8..11
    CHECK(pool.Fits(3, 12, bar));  // column 4
    // Empty box cells over the occupied cell do not matter: square at
    // box columns 1 and 2, rows 0 and 1; its empty box column 0 lies on (5, 12).
    const BrixelFigure square(1, 0);
    CHECK(pool.Fits(5, 12, square));
    CHECK(!pool.Fits(4, 11, square));
}

TEST_CASE("placing a figure replaces the items under it") {
    BrixelPool pool(10, 20);
    PlaceAt(pool, 0, 1, 0, 5); // tomato in row 6, columns 0 to 3
    PlaceAt(pool, 1, 0, 1, 5); // blue square over columns 2, 3, rows 5, 6
    REQUIRE(pool.Cell(1, 6));
    REQUIRE(pool.Cell(2, 6));
    REQUIRE(pool.Cell(3, 5));
    CHECK(pool.Cell(1, 6)->Color == clWebTomato);
    CHECK(pool.Cell(2, 6)->Color == clWebDodgerBlue);
    CHECK(pool.Cell(3, 5)->Color == clWebDodgerBlue);
    CHECK(!pool.Cell(4, 6));
}

TEST_CASE("no full row: nothing is removed or moved") {
    BrixelPool pool(10, 20);
    PlaceAt(pool, 0, 1, 0, 18);
    PlaceAt(pool, 4, 0, 6, 15);
    const Snapshot before = Take(pool);
    CHECK(pool.RemoveFullRows() == 0);
    CHECK(Take(pool) == before);
}

TEST_CASE("full rows apart from each other are removed, the rows above move down") {
    BrixelPool pool(10, 20);
    PutCell(pool, 0, 18);
    FillRow(pool, 19);
    FillRow(pool, 17);
    // Something recognisable in the rows above, up to the top.
    PlaceAt(pool, 2, 0, 1, 0);
    PlaceAt(pool, 5, 1, 4, 6);
    PlaceAt(pool, 6, 3, 7, 13);
    const Snapshot before = Take(pool);

    CHECK(pool.RemoveFullRows() == 2);
    const Snapshot after = Take(pool);
    for (int c = 0; c < 10; ++c) {
        CAPTURE(c);
        CHECK(after[c][19] == (c == 0 ? before[0][18] : clBlack));
        for (int r = 2; r <= 18; ++r) {
            CAPTURE(r);
            CHECK(after[c][r] == before[c][r - 2]);
        }
        CHECK(after[c][0] == clBlack);
        CHECK(after[c][1] == clBlack);
    }
}

TEST_CASE("four full rows at once") {
    BrixelPool pool(10, 20);
    for (int r = 16; r < 20; ++r) {
        FillRow(pool, r);
    }
    PlaceAt(pool, 3, 0, 2, 12);
    PlaceAt(pool, 0, 0, 7, 0);
    const Snapshot before = Take(pool);
    CHECK(pool.RemoveFullRows() == 4);
    const Snapshot after = Take(pool);
    for (int c = 0; c < 10; ++c) {
        CAPTURE(c);
        for (int r = 4; r < 20; ++r) {
            CAPTURE(r);
            CHECK(after[c][r] == before[c][r - 4]);
        }
        for (int r = 0; r < 4; ++r) {
            CHECK(after[c][r] == clBlack);
        }
    }
}

TEST_CASE("the top row moves down as the same item, and an empty row takes its place") {
    BrixelPool pool(10, 20);
    PlaceAt(pool, 4, 0, 6, 0); // turquoise with a cell in row 0, column 7
    FillRow(pool, 19);
    const BrixelItem* top = pool.Cell(7, 0);
    REQUIRE(top);
    CHECK(pool.RemoveFullRows() == 1);
    CHECK(pool.Cell(7, 1) == top); // the same item, moved, not remade
    REQUIRE(pool.Cell(7, 1));
    CHECK(pool.Cell(7, 1)->Color == clWebMediumTurquoise);
    for (int c = 0; c < 10; ++c) {
        CHECK(!pool.Cell(c, 0));
    }
}

TEST_CASE("a full row flashes in the shade's grey, and white past the last shade") {
    const struct {
        std::string name;
        int shade;
        TColor color;
    } rows[] = {
        {"0", 0, TColor(0xF0F0F0)}, {"1", 1, TColor(0xC8C8C8)}, {"2", 2, TColor(0x969696)},
        {"3", 3, TColor(0x646464)}, {"4", 4, TColor(0x323232)}, {"5", 5, clWhite},
        {"7", 7, clWhite},          {"negative", -1, clWhite},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        Frame f;
        BrixelPool pool(10, 20);
        FillRow(pool, 15);
        pool.Paint(f.canvas());
        CHECK(pool.FlashRow(f.canvas(), 15, row.shade));
        for (int c = 0; c < 10; ++c) {
            CAPTURE(c);
            CHECK_RECT(f.canvas(), Bounds(CellLeft(c), CellTop(15), 15, 15), row.color);
            CHECK_PIXEL(f.canvas(), CellLeft(c) - 1, CellTop(15), clBlack); // free pixels stay
        }
        CHECK_RECT(f.canvas(), Rect(1, CellTop(15) - 1, 161, CellTop(15)), clBlack);
        CHECK_RECT(f.canvas(), Rect(1, CellTop(16) - 1, 161, CellTop(16)), clBlack);
    }
}

TEST_CASE("a row that is not full does not flash") {
    Frame f;
    BrixelPool pool(10, 20);
    FillRow(pool, 19);
    pool.ClearRow(19);
    PlaceAt(pool, 0, 1, 0, 18);
    PlaceAt(pool, 0, 1, 4, 18);
    PutCell(pool, 9, 19); // row 19: every column but 8
    CHECK(!pool.IsRowFull(19));
    pool.Paint(f.canvas());
    TBitmap before;
    before.SetSize(170, 330);
    before.Canvas().Draw(0, 0, f.bitmap);
    CHECK(!pool.FlashRow(f.canvas(), 19, 2));
    CHECK(SameImage(before.Canvas(), f.canvas(), Rect(0, 0, 170, 330)));
}

// The box is placed by the text cell alone, which the fake font engine gives;
// that real letters stay inside it is test_text's.
TEST_CASE("a banner: a white-edged tomato box in the middle of the board, around its text") {
    FakeFontEngine text;
    const struct {
        std::string name;
        std::string text;
        int size;
    } rows[] = {
        {"pause", " Pause ", 20},
        {"end", " End Game ", 20},
        {"small", " x ", 10},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        Frame f;
        BrixelPool pool(10, 20);
        pool.Paint(f.canvas());
        TCanvas& c = f.canvas();
        c.Font.Size = row.size;
        c.Font.Style = fsBold;
        const int w = c.TextWidth(row.text);
        const int h = c.TextHeight(row.text);
        const int blank = c.TextWidth(" ");
        REQUIRE(w > 0);
        REQUIRE(h > 0);
        c.Font.Size = 3; // the banner sets its own size
        pool.PaintBanner(c, row.text, row.size);
        const int x = (162 - w) / 2, y = (322 - h) / 2;
        CHECK_RECT(c, Rect(x + 1, y + 1, x + w, y + 2), clWhite);         // top
        CHECK_RECT(c, Rect(x + 1, y + h - 1, x + w, y + h), clWhite);     // bottom
        CHECK_RECT(c, Rect(x + 1, y + 1, x + 2, y + h), clWhite);         // left
        CHECK_RECT(c, Rect(x + w - 1, y + 1, x + w, y + h), clWhite);     // right
        CHECK_RECT(c, Rect(x + 2, y + 2, x + 3, y + h - 1), clWebTomato); // under the leading blank
        // The box leaves out the text cell's first column, and its first row
        // where no letter is (the fake engine's letters fill their cells).
        CHECK_RECT(c, Rect(x, y, x + 1, y + h), clBlack);
        CHECK_RECT(c, Rect(x, y, x + blank, y + 1), clBlack);
        // Letters are drawn on the tomato box.
        int letters = 0;
        for (int yy = y + 2; yy < y + h - 1; ++yy) {
            for (int xx = x + 2; xx < x + w - 1; ++xx) {
                letters += c.Pixel(xx, yy) != clWebTomato;
            }
        }
        CHECK(letters > 10);
        // The banner leaves its settings on the canvas.
        CHECK(c.Font.Size == row.size);
        CHECK(c.Font.Color == clWhite);
        CHECK(c.Pen.Color == clWhite);
        CHECK(c.Brush.Color == clWebTomato);
        CHECK(c.Brush.Style == bsSolid);
    }
}

TEST_CASE("access outside the board throws a range error naming the cell") {
    const struct {
        std::string name;
        int column, row;
    } rows[] = {
        {"column -1", -1, 0},
        {"column 10", 10, 5},
        {"row -1", 3, -1},
        {"row 20", 3, 20},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        BrixelPool pool(10, 20);
        std::string message;
        try {
            (void)pool.Cell(row.column, row.row);
        } catch (const ERangeError& e) {
            message = e.Message();
        }
        INFO(message);
        CHECK(message.find("column " + std::to_string(row.column)) != std::string::npos);
        CHECK(message.find("row " + std::to_string(row.row)) != std::string::npos);
        if (row.row >= 0 && row.row < 20) {
            CHECK_THROWS_AS((void)(pool.IsRowFull(row.row) || pool.Cell(row.column, row.row)),
                            ERangeError);
        } else {
            CHECK_THROWS_AS(pool.ClearRow(row.row), ERangeError);
            Frame f;
            CHECK_THROWS_AS((void)pool.FlashRow(f.canvas(), row.row, 0), ERangeError);
        }
    }
}

TEST_CASE("a figure partly outside the board is not placed at all") {
    BrixelPool pool(10, 20);
    PlaceAt(pool, 2, 0, 0, 0);
    const Snapshot before = Take(pool);
    BrixelFigure bar(0, 1); // box row 1, columns 0..3
    bar.Column = 8;         // columns 8..11: two cells on the board, two outside
    bar.Row = 3;
    CHECK_THROWS_AS(pool.Place(bar), ERangeError);
    CHECK(Take(pool) == before);
}

TEST_CASE("a board needs at least one cell") {
    CHECK_THROWS_AS(BrixelPool(0, 20), ERangeError);
    CHECK_THROWS_AS(BrixelPool(10, -1), ERangeError);
    BrixelPool one(1, 1);
    CHECK(one.RemoveFullRows() == 0);
}
