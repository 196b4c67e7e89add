/*
 * Draws on small bitmaps and reads the pixels back, so that clipping, edge rules, text cells,
 * copies and scaling are pinned down to single pixels. Nearly every case makes its own bitmap,
 * gives it a size, sets brush or pen, draws, then compares the drawn area and its neighbours with
 * the colours expected. Rectangles take in their left and top edges and leave out their right and
 * bottom ones, in the drawing calls and the checks alike. Text depends on whether a font engine is
 * installed while the case runs. The arithmetic beside the drawing, namely rectangle helpers, the
 * random generator and the scale and font size functions, is checked against values worked by
 * hand.
 */
#include "Canvas.h"
#include "FakeFontEngine.h"
#include "Pixels.h"
#include "Random.h"
#include "Types.h"

#include <doctest/doctest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

TEST_CASE("a newly sized bitmap is white") {
    TBitmap bitmap;
    bitmap.SetWidth(7);
    bitmap.SetHeight(5);
    CHECK(bitmap.Width() == 7);
    CHECK(bitmap.Height() == 5);
    CHECK_RECT(bitmap.Canvas(), Rect(0, 0, 7, 5), clWhite);
}

TEST_CASE("FillRect leaves out the right column and the bottom row") {
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas& c = bitmap.Canvas();
    c.Brush.Color = clWebTomato;
    // Covers columns 2 to 4 and rows 3 to 6, twelve pixels. The four white bands checked below
    // overlap at the corners and together take in the rest of the bitmap.
    c.FillRect(Rect(2, 3, 5, 7));
    CHECK_RECT(c, Rect(2, 3, 5, 7), clWebTomato);
    CHECK_RECT(c, Rect(5, 0, 10, 10), clWhite);
    CHECK_RECT(c, Rect(0, 7, 10, 10), clWhite);
    CHECK_RECT(c, Rect(0, 0, 2, 10), clWhite);
    CHECK_RECT(c, Rect(0, 0, 10, 3), clWhite);
    // The pixels are 0xFFRRGGBB words: red in the third byte, opaque.
    CHECK(c.Bits()[3 * c.Stride() + 2] == 0xFFFF6347u);
}

TEST_CASE("FillRect clips to the bitmap") {
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    TCanvas& c = bitmap.Canvas();
    c.Brush.Color = clBlack;
    c.FillRect(Rect(-100, -100, 2, 2));
    // Only pixel (3, 3) of this lies on the 4 by 4 bitmap; the far corner must be cut back before
    // any pixel is addressed.
    c.FillRect(Rect(3, 3, 1000000, 1000000));
    c.FillRect(Rect(5, 5, 1, 1)); // inverted: nothing
    CHECK_RECT(c, Rect(0, 0, 2, 2), clBlack);
    CHECK_PIXEL(c, 3, 3, clBlack);
    CHECK_PIXEL(c, 2, 2, clWhite);
    CHECK_PIXEL(c, 2, 0, clWhite);
}

TEST_CASE("Rectangle: the outline on the first and last rows and columns, the brush inside") {
    TBitmap bitmap;
    bitmap.SetSize(12, 12);
    TCanvas& c = bitmap.Canvas();
    c.Pen.Color = clGray;
    c.Brush.Color = clBlack;
    // The outline takes columns 1 and 8 and rows 2 and 9, which leaves columns 2 to 7 and rows 3
    // to 8 to the brush.
    c.Rectangle(Rect(1, 2, 9, 10));
    CHECK_RECT(c, Rect(1, 2, 9, 3), clGray);  // top row
    CHECK_RECT(c, Rect(1, 9, 9, 10), clGray); // bottom row is Y2-1
    CHECK_RECT(c, Rect(1, 2, 2, 10), clGray); // left column
    CHECK_RECT(c, Rect(8, 2, 9, 10), clGray); // right column is X2-1
    CHECK_RECT(c, Rect(2, 3, 8, 9), clBlack);
    CHECK_RECT(c, Rect(9, 0, 12, 12), clWhite);
    CHECK_RECT(c, Rect(0, 10, 12, 12), clWhite);

    SUBCASE("a clear brush keeps the inside") {
        TBitmap clear;
        clear.SetSize(6, 6);
        TCanvas& d = clear.Canvas();
        d.Pen.Color = clBlack;
        d.Brush.Style = bsClear;
        d.Rectangle(0, 0, 6, 6);
        CHECK_RECT(d, Rect(1, 1, 5, 5), clWhite);
        CHECK_PIXEL(d, 5, 5, clBlack);
    }
}

// A line draws as many pixels as the longer of its two distances: "back-diagonal" goes 6 across
// and 3 down, so 6 pixels, and "point" goes nowhere, so none. Leaving out the end lets joined
// lines meet without drawing the joint twice.
TEST_CASE("LineTo leaves out its end point") {
    const struct {
        std::string name;
        TPoint from, to;
        int count; // pixels drawn
    } rows[] = {
        {"right", {1, 1}, {6, 1}, 5},         {"left", {6, 2}, {1, 2}, 5},
        {"down", {3, 0}, {3, 8}, 8},          {"up", {3, 8}, {3, 0}, 8},
        {"diagonal", {0, 0}, {5, 5}, 5},      {"steep", {1, 0}, {3, 8}, 8},
        {"back-diagonal", {8, 1}, {2, 4}, 6}, {"point", {4, 4}, {4, 4}, 0},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        TBitmap bitmap;
        bitmap.SetSize(10, 10);
        TCanvas& c = bitmap.Canvas();
        c.Pen.Color = clBlack;
        c.MoveTo(row.from.x, row.from.y);
        c.LineTo(row.to.x, row.to.y);
        // The pen still moves to the end point although that pixel is not drawn; a following
        // LineTo starts there.
        CHECK(c.PenPos() == row.to);
        CHECK_PIXEL(c, row.to.x, row.to.y, clWhite);
        // A line of no length leaves even its start white, so the start is checked only where
        // something is drawn.
        if (row.count > 0) {
            CHECK_PIXEL(c, row.from.x, row.from.y, clBlack);
        }
        // Counting over the whole bitmap also catches stray pixels beside the line, which the
        // checks of the two ends would miss.
        int drawn = 0;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                drawn += c.Pixel(x, y) == clBlack;
            }
        }
        CHECK(drawn == row.count);
    }
}

TEST_CASE("lines far outside the bitmap") {
    TBitmap bitmap;
    bitmap.SetSize(8, 8);
    TCanvas& c = bitmap.Canvas();
    c.Pen.Color = clBlack;
    c.MoveTo(-5000, 2);
    c.LineTo(5000, 2);
    CHECK_RECT(c, Rect(0, 2, 8, 3), clBlack);
    CHECK_RECT(c, Rect(0, 0, 8, 2), clWhite);
    c.MoveTo(0, 0);
    c.LineTo(2147483647, 2147483647); // leaves the bitmap at (8, 8) and stops there
    CHECK_RECT(c, Rect(0, 0, 1, 1), clBlack);
    CHECK_RECT(c, Rect(7, 7, 8, 8), clBlack);
    CHECK_PIXEL(c, 7, 6, clWhite);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int. The
    // distance to the other end is 4294967295, so the line's arithmetic needs more than 32 signed
    // bits.
    c.MoveTo(-2147483647 - 1, 3);
    c.LineTo(2147483647, 3); // straight, from one end of the range to the other
    CHECK_RECT(c, Rect(0, 3, 8, 4), clBlack);
}

// The result takes the smaller left and top and the larger right and bottom. In "empty r1 far" the
// point (20, 20) still counts: min(20, 5) = 5 and max(20, 7) = 20 give (5, 5, 20, 20). In "both
// empty" R2 is skipped, R1 is itself inverted, and an empty result comes back as all zeros.
TEST_CASE("UnionRect takes R1 as it is and skips only an empty R2") {
    const struct {
        std::string name;
        TRect r1, r2, expected;
    } rows[] = {
        {"both", Rect(0, 0, 2, 2), Rect(5, 5, 6, 8), Rect(0, 0, 6, 8)},
        {"empty r2 skipped", Rect(1, 1, 3, 3), Rect(9, 9, 9, 9), Rect(1, 1, 3, 3)},
        {"empty r1 not skipped", Rect(0, 0, 0, 0), Rect(5, 5, 7, 7), Rect(0, 0, 7, 7)},
        {"empty r1 far", Rect(20, 20, 20, 20), Rect(5, 5, 7, 7), Rect(5, 5, 20, 20)},
        {"both empty", Rect(4, 4, 2, 2), Rect(1, 1, 1, 5), Rect(0, 0, 0, 0)},
    };
    for (const auto& row : rows) {
        INFO(row.name);
        // Starts with values no row expects, so a result that was never written shows.
        TRect out{99, 99, 99, 99};
        const bool nonEmpty = UnionRect(out, row.r1, row.r2);
        CHECK(out == row.expected);
        CHECK(nonEmpty == !IsRectEmpty(row.expected));
    }
}

// Empty means no width or no height, and a negative one counts as none: the inverted row has width
// 1 - 5 = -4 although its height is 4.
TEST_CASE("empty rectangles") {
    const struct {
        std::string name;
        TRect rect;
        bool empty;
    } rows[] = {{"normal", Rect(0, 0, 1, 1), false},
                {"zero width", Rect(3, 0, 3, 5), true},
                {"zero height", Rect(0, 3, 5, 3), true},
                {"inverted", Rect(5, 5, 1, 9), true}};
    for (const auto& row : rows) {
        INFO(row.name);
        // A copy, since SetRectEmpty changes its argument and the table is const.
        TRect rect = row.rect;
        CHECK(IsRectEmpty(rect) == row.empty);
        SetRectEmpty(rect);
        CHECK(rect == Rect(0, 0, 0, 0));
    }
    // Bounds takes a width and a height, not a second corner: 3 + 5 = 8 and 4 + 6 = 10.
    CHECK(Bounds(3, 4, 5, 6) == Rect(3, 4, 8, 10));
}

TEST_CASE("TextOut fills the text cell only with a solid brush") {
    // Local to the case, so that its life ends here: the next case requires that no engine is
    // installed.
    FakeFontEngine engine;
    TBitmap bitmap;
    bitmap.SetSize(100, 40);
    TCanvas& c = bitmap.Canvas();
    c.Font.Size = 10;
    c.Font.Color = clBlack;
    c.Brush.Color = clWebPapayaWhip;
    c.TextOut(5, 5, "  "); // blanks: only the cell fill is visible
    const TRect cell = Bounds(5, 5, c.TextWidth("  "), c.TextHeight("  "));
    // A cell without width has no pixels, and the colour check after this would prove nothing.
    REQUIRE(cell.Width() > 0);
    CHECK_RECT(c, cell, clWebPapayaWhip);
    CHECK_PIXEL(c, cell.Right, cell.Top, clWhite);
    CHECK_PIXEL(c, cell.Left, cell.Bottom, clWhite);

    c.Brush.Color = clBlack;
    // The colour stays black under the clear style, so a cell filled by mistake would show on the
    // white bitmap.
    c.Brush.Style = bsClear;
    c.TextOut(5, 25, " ");
    CHECK_RECT(c, Bounds(5, 25, cell.Width(), cell.Height() - 10), clWhite);
    // The letters are the font engine's, where the cell starts.
    c.TextOut(60, 5, "W");
    CHECK_PIXEL(c, 60, 5, clBlack);
    // One for each TextOut, blanks and clear brush included; counted by character it would be 4.
    CHECK(engine.drawn == 3);
}

TEST_CASE("without a font engine text measures nothing and draws nothing") {
    // Fails at once if an engine is still installed, as the zero sizes below hold only without
    // one.
    REQUIRE(TFontEngine::Installed() == nullptr);
    TBitmap bitmap;
    bitmap.SetSize(20, 20);
    TCanvas& c = bitmap.Canvas();
    c.Brush.Color = clBlack;
    c.TextOut(2, 2, "text");
    CHECK(c.TextWidth("text") == 0);
    CHECK(c.TextHeight("text") == 0);
    CHECK_RECT(c, Rect(0, 0, 20, 20), clWhite);
}

TEST_CASE("CopyRect and Draw") {
    TBitmap source;
    source.SetSize(8, 8);
    source.Canvas().Brush.Color = clWebGold;
    source.Canvas().FillRect(Rect(2, 2, 4, 5));
    TBitmap target;
    target.SetSize(20, 20);
    // The block moves by 9 both ways, so the gold at columns 2 to 3 and rows 2 to 4 lands on
    // columns 11 to 12 and rows 11 to 13.
    target.Canvas().CopyRect(Rect(10, 10, 13, 14), source.Canvas(), Rect(1, 1, 4, 5));
    CHECK_PIXEL(target.Canvas(), 10, 10, clWhite);
    CHECK_RECT(target.Canvas(), Rect(11, 11, 13, 14), clWebGold);
    CHECK_PIXEL(target.Canvas(), 13, 11, clWhite);

    TBitmap drawn;
    drawn.SetSize(20, 20);
    drawn.Canvas().Brush.Color = clBlack;
    // A black ground makes the source's white pixels visible too: Draw copies the whole 8 by 8
    // bitmap, to columns 3 to 10 and rows 4 to 11.
    drawn.Canvas().FillRect(Rect(0, 0, 20, 20));
    drawn.Canvas().Draw(3, 4, source);
    CHECK_PIXEL(drawn.Canvas(), 2, 4, clBlack);
    CHECK_PIXEL(drawn.Canvas(), 3, 4, clWhite);
    CHECK_PIXEL(drawn.Canvas(), 5, 6, clWebGold);
    CHECK_PIXEL(drawn.Canvas(), 10, 11, clWhite);
    CHECK_PIXEL(drawn.Canvas(), 11, 12, clBlack);
}

// Source columns land one to the left and source rows 3 lower. Columns 0 to 3 would go to -1 to 2,
// of which 0 to 2 exist; rows 0 to 3 would go to 3 to 6, of which 3 to 5 exist. Where the source
// has no pixels the target keeps its own.
TEST_CASE("CopyRect clips both sides") {
    TBitmap source;
    source.SetSize(4, 4);
    source.Canvas().Brush.Color = clBlack;
    source.Canvas().FillRect(Rect(0, 0, 4, 4));
    TBitmap target;
    target.SetSize(6, 6);
    // Source reaches past its bitmap and the target past its own.
    target.Canvas().CopyRect(Rect(-2, 3, 8, 13), source.Canvas(), Rect(-1, 0, 9, 10));
    CHECK_RECT(target.Canvas(), Rect(0, 3, 3, 6), clBlack);
    CHECK_RECT(target.Canvas(), Rect(3, 3, 6, 6), clWhite);
    CHECK_RECT(target.Canvas(), Rect(0, 0, 6, 3), clWhite);
}

TEST_CASE("every width covers exactly its pixels") {
    // Fills, lines and copies move several pixels at a time, with moves
    // chosen by width: each width must cover its pixels and nothing beside
    // them, whatever the width's remainder.
    for (int width = 1; width <= 70; ++width) {
        CAPTURE(width);
        const TRect inside = Bounds(3, 2, width, 3);
        TBitmap filled;
        filled.SetSize(80, 8);
        TCanvas& c = filled.Canvas();
        c.Brush.Color = clWebTomato;
        c.FillRect(inside);
        c.Pen.Color = clWebGold;
        c.MoveTo(3, 6);
        // The end is left out, so the line covers the same columns as the block, on row 6 clear of
        // the block's rows 2 to 4.
        c.LineTo(3 + width, 6);
        // Copied onto another colour, so that a copy reaching past its
        // block shows.
        TBitmap copied;
        copied.SetSize(80, 8);
        copied.Canvas().Brush.Color = clNavy;
        copied.Canvas().FillRect(Rect(0, 0, 80, 8));
        copied.Canvas().CopyRect(inside, c, inside);
        // Differences are summed and checked once a width, instead of running 640 checks for each
        // of the 70 widths.
        int wrong = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 80; ++x) {
                const bool in = x >= inside.Left && x < inside.Right;
                const bool block = in && y >= inside.Top && y < inside.Bottom;
                // The block is tested first, then the line. The copy took only the block, so its
                // row 6 has to stay navy.
                const TColor fill = block ? clWebTomato : y == 6 && in ? clWebGold : clWhite;
                wrong += c.Pixel(x, y) != fill ||
                         copied.Canvas().Pixel(x, y) != (block ? clWebTomato : clNavy);
            }
        }
        CHECK(wrong == 0);
        // A whole bitmap of that width, its first row included: nothing is
        // read or written outside the rows (the sanitizer build sees it).
        TBitmap edge;
        edge.SetSize(width, 2);
        // Source rows 2 and 3 lie inside the block, so the small bitmap must come out tomato from
        // edge to edge.
        edge.Canvas().CopyRect(Rect(0, 0, width, 2), c, Rect(3, 2, 3 + width, 4));
        CHECK_RECT(edge.Canvas(), Rect(0, 0, width, 2), clWebTomato);
    }
}

// Moving down by one, a copy from the top would overwrite row 2 before reading it and spread row 1
// over all the rows below; moving up, a copy from the bottom fails the same way. Trying both
// shifts shows that no single fixed order is relied on.
TEST_CASE("a copy within one canvas reads each row before overwriting it") {
    for (int shift : {1, -1}) {
        CAPTURE(shift);
        TBitmap bitmap;
        bitmap.SetSize(3, 6);
        TCanvas& c = bitmap.Canvas();
        const TColor rows[] = {clBlack, clWebTomato, clWebGold, clGray, clNavy, clCream};
        for (int y = 0; y < 6; ++y) {
            c.Brush.Color = rows[y];
            c.FillRect(Rect(0, y, 3, y + 1));
        }
        // Rows 1 to 4 move by one row, overlapping themselves.
        c.CopyRect(Rect(0, 1 + shift, 3, 5 + shift), c, Rect(0, 1, 3, 5));
        for (int y = 1; y <= 4; ++y) {
            CHECK_RECT(c, Rect(0, y + shift, 3, y + shift + 1), rows[y]);
        }
    }
}

TEST_CASE("brush, pen and pen position persist between calls") {
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas& c = bitmap.Canvas();
    c.Brush.Color = clWebTomato;
    c.Pen.Color = clGray;
    c.FillRect(Rect(0, 0, 1, 1));
    c.MoveTo(0, 5);
    c.LineTo(3, 5);
    c.FillRect(Rect(9, 9, 10, 10));
    // Draws (3, 5), (3, 6) and (3, 7). The first line left (3, 5) out, so its grey below proves
    // that the pen position was kept.
    c.LineTo(3, 8); // from the last end point
    CHECK_PIXEL(c, 9, 9, clWebTomato);
    CHECK_PIXEL(c, 3, 5, clGray);
    CHECK_PIXEL(c, 3, 7, clGray);
}

TEST_CASE("a bitmap too large to make has no pixels and draws nothing") {
    TBitmap bitmap;
    // Ten thousand million pixels, more than a 32-bit count holds. The calls below must then cope
    // with a null pixel pointer.
    bitmap.SetSize(100000, 100000);
    TCanvas& c = bitmap.Canvas();
    CHECK(c.Bits() == nullptr);
    CHECK(c.DeviceWidth() == 0);
    c.Brush.Color = clBlack;
    c.FillRect(Rect(0, 0, 10, 10));
    c.Rectangle(0, 0, 10, 10);
    c.MoveTo(0, 0);
    c.LineTo(5, 5);
    c.TextOut(0, 0, "x");
    // Black is what Pixel gives for a place without pixels, so a check for black proves something
    // only inside the bitmap.
    CHECK(c.Pixel(1, 1) == clBlack); // outside the (no) pixels
}

namespace {

// Pixels in memory of its own, as a window's canvas keeps them, with guard
// words on both sides that no drawing may touch.
class ProvidingCanvas final : public TCanvas {
public:
    // Its top byte is not 0xFF, so no opaque pixel can equal it and pass for an untouched guard.
    static constexpr std::uint32_t kGuard = 0x12345678u;
    std::vector<std::uint32_t> memory;
    std::vector<std::pair<int, int>> asked;

    // The size is tested first because front and back of an empty vector are undefined; after an
    // empty size this therefore returns false.
    bool GuardsKept() const {
        return memory.size() >= 2 && memory.front() == kGuard && memory.back() == kGuard;
    }

protected:
    // Records the request, then hands out the block between the guards. The memory is refilled by
    // every call, so a pointer from an earlier one must not be used again.
    std::uint32_t* ProvidePixels(int width, int height) override {
        asked.emplace_back(width, height);
        if (width == 0 || height == 0) {
            memory.clear();
            return nullptr;
        }
        // For 10 by 8 this makes 82 words. The pixels start as guard words as well, so a white
        // canvas afterwards shows that the canvas itself cleared them. The factors are widened
        // before multiplying, to keep the product out of int.
        memory.assign(std::size_t(width) * std::size_t(height) + 2, kGuard);
        return memory.data() + 1;
    }
};

} // namespace

TEST_CASE("a canvas that provides its own pixels draws into them") {
    ProvidingCanvas c;
    c.SetSize(10, 8);
    REQUIRE(c.asked.size() == 1);
    CHECK(c.asked.back() == std::pair(10, 8));
    CHECK(c.Bits() == c.memory.data() + 1);
    CHECK_RECT(c, Rect(0, 0, 10, 8), clWhite);
    c.Brush.Color = clNavy;
    // Reaches past all four sides, so a missing clip at the first or last pixel would run into a
    // guard.
    c.FillRect(Rect(-5, -5, 20, 20));
    CHECK_RECT(c, Rect(0, 0, 10, 8), clNavy);
    CHECK(c.GuardsKept());

    // Asked again for every new size and scale, in device pixels, and made
    // white again.
    c.SetQuarters(6);
    // Six quarters are a scale of 1.5: 10 * 6 / 4 = 15 and 8 * 6 / 4 = 12.
    CHECK(c.asked.back() == std::pair(15, 12));
    CHECK(c.Bits() == c.memory.data() + 1);
    CHECK(c.Stride() == 15);
    CHECK_RECT(c, Rect(0, 0, 10, 8), clWhite);
    c.Pen.Color = clWebTomato;
    c.Rectangle(0, 0, 10, 8);
    CHECK(c.Pixel(0, 0) == clWebTomato);
    // The navy brush set before the change of scale is still in use, though the pixels are new.
    CHECK(c.Pixel(5, 4) == clNavy);
    CHECK(c.GuardsKept());

    c.SetSize(0, 8);
    // One side of zero makes the whole request (0, 0); the height of 8 is not passed on.
    CHECK(c.asked.back() == std::pair(0, 0));
    CHECK(c.Bits() == nullptr);
}

TEST_CASE("the generator's sequence") {
    // seed * 22695477 + 1 modulo 2^32, result bits 16 to 30, worked by hand:
    // seed 0 -> 1 -> 22695478 -> ...
    TRandom random(0);
    CHECK(random.Next() == 0);   // seed 1
    // The seed moves first and the result is taken from the new one: 0x015A4E36 >> 16 = 0x015A =
    // 346.
    CHECK(random.Next() == 346); // seed 22695478 = 0x015A4E36
    CHECK(random.Seed() == 22695478u);
    random.SetSeed(0xFFFFFFFFu); // wraps: 0xFFFFFFFF * 22695477 + 1 = -22695476 mod 2^32
    // The new seed is 0xFEA5B1CC, whose upper half 0xFEA5 has its top bit set; the mask drops it,
    // leaving 0x7EA5 = 32421.
    CHECK(random.Next() == int((std::uint32_t(0u - 22695476u) >> 16) & 0x7FFF));
    CHECK(random.Seed() == 0u - 22695476u);
    random.SetSeed(12345);
    const int a = random.Next();
    const int b = random.Next();
    TRandom again(12345);
    CHECK(again.Next() == a);
    CHECK(again.Next() == b);
    int outside = 0;
    for (int i = 0; i < 1000; ++i) {
        const int v = random.Next();
        outside += v < 0 || v > 32767;
    }
    CHECK(outside == 0);
}

// Four times the ratio, rounded to the nearest whole and held between 4 and 32: 1.2 gives 4.8, so
// 5, and 1.1 gives 4.4, so 4. NaN and infinity need their own rows because converting them to int
// is undefined.
TEST_CASE("quarters for a device pixel ratio") {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::string name;
        double ratio;
        int quarters;
    } rows[] = {{"1x", 1.0, 4},        {"1.25", 1.25, 5},       {"1.5", 1.5, 6},
                {"1.75", 1.75, 7},     {"2x", 2.0, 8},          {"3x", 3.0, 12},
                {"1.1 to 1x", 1.1, 4}, {"1.2 to 1.25", 1.2, 5}, {"1.4 to 1.5", 1.4, 6},
                {"below 1x", 0.5, 4},  {"8x", 8.0, 32},         {"absurd", 1e300, 32},
                {"zero", 0.0, 4},      {"negative", -2.0, 4},   {"NaN", std::nan(""), 4},
                {"infinite", inf, 4}};
    for (const auto& row : rows) {
        INFO(row.name);
        CHECK(QuartersFor(row.ratio) == row.quarters);
    }
}

// Points become pixels first, rounded, and the scale is applied to that: 10 * 96 / 72 = 13.3 gives
// 13, and 13 * 6 / 4 = 19.5 gives 20. Doubling 13 gives 26, where 20 points would give 27. The
// sign is ignored, and the result stays between 1 and 1 << 20.
TEST_CASE("font sizes: points at 96 dpi, then the scale") {
    CHECK(FontPixelSize(10, 4) == 13);
    CHECK(FontPixelSize(20, 4) == 27);
    CHECK(FontPixelSize(10, 8) == 26); // the design's size doubled, not 20 points
    CHECK(FontPixelSize(10, 6) == 20);
    CHECK(FontPixelSize(0, 4) == 1);
    CHECK(FontPixelSize(-10, 4) == 13);
    CHECK(FontPixelSize(2147483647, 32) == 1 << 20);
}

TEST_CASE("drawing at a scale") {
    FakeFontEngine engine;
    for (int quarters : {5, 6, 7, 8, 12}) {
        CAPTURE(quarters);
        const auto dev = [quarters](int v) { return v * quarters / 4; }; // rounded down
        // Line width is rounded down to whole device pixels: 1 for 5, 6 and 7 quarters, 2 for 8
        // and 3 for 12.
        const int line = quarters / 4;
        TBitmap bitmap;
        bitmap.SetQuarters(quarters);
        bitmap.SetSize(40, 30);
        TCanvas& c = bitmap.Canvas();
        CHECK(c.DeviceWidth() == (40 * quarters + 3) / 4);
        // The size is rounded up, unlike positions, so a part of a pixel at the edge still gets
        // one: 30 * 5 / 4 = 37.5 makes 38 rows.
        CHECK(c.DeviceHeight() == (30 * quarters + 3) / 4);
        const auto at = [&](int x, int y) { return DevicePixel(c, x, y); };
        // Neighbouring fills tile: each edge maps on its own.
        c.Brush.Color = clWebTomato;
        c.FillRect(Rect(1, 1, 6, 9));
        c.Brush.Color = clWebGold;
        // At 6 quarters the shared edge 6 maps to 9. Scaling the first fill's width instead would
        // end it at 1 + 7 = 8 and leave a white column between the two.
        c.FillRect(Rect(6, 1, 11, 9));
        CHECK(at(dev(6) - 1, dev(1)) == clWebTomato);
        CHECK(at(dev(6), dev(1)) == clWebGold);
        CHECK(at(dev(11) - 1, dev(9) - 1) == clWebGold);
        CHECK(at(dev(11), dev(9)) == clWhite);
        // A rectangle's outline is one line wide, inside it on every side.
        c.Pen.Color = clGray;
        c.Brush.Color = clBlack;
        c.Rectangle(12, 1, 20, 9);
        for (int i = 0; i < line; ++i) {
            CHECK(at(dev(12) + i, dev(5)) == clGray);
            CHECK(at(dev(20) - 1 - i, dev(5)) == clGray);
            CHECK(at(dev(16), dev(1) + i) == clGray);
            CHECK(at(dev(16), dev(9) - 1 - i) == clGray);
        }
        CHECK(at(dev(12) + line, dev(5)) == clBlack);
        CHECK(at(dev(20), dev(5)) == clWhite);
        // A line is one line wide, along the pixels it covers, end point
        // left out, whichever way it is drawn.
        c.Pen.Color = clNavy;
        c.MoveTo(30, 12);
        // Drawn leftwards, it covers design pixels 30 down to 23, so in device pixels it runs from
        // dev(23) to dev(31) - 1; at 8 quarters that is 46 to 61.
        c.LineTo(22, 12);
        c.MoveTo(22, 14);
        c.LineTo(22, 20);
        CHECK(at(dev(23), dev(12)) == clNavy);
        CHECK(at(dev(31) - 1, dev(12) + line - 1) == clNavy);
        CHECK(at(dev(23) - 1, dev(12)) == clWhite);
        CHECK(at(dev(23), dev(12) + line) == clWhite);
        CHECK(at(dev(22) + line - 1, dev(20) - 1) == clNavy);
        CHECK(at(dev(22) + line, dev(17)) == clWhite);
        CHECK(at(dev(22), dev(20)) == clWhite);
        // Pixel reads the device pixel where a design pixel starts.
        CHECK(c.Pixel(2, 2) == clWebTomato);
        CHECK(c.Pixel(12, 5) == clGray);
        // A copy between canvases of one scale moves the device pixels as
        // they are.
        TBitmap copy;
        copy.SetQuarters(quarters);
        copy.SetSize(40, 30);
        copy.Canvas().CopyRect(Rect(0, 0, 40, 30), c, Rect(0, 0, 40, 30));
        CHECK(SameImage(copy.Canvas(), c, Rect(0, 0, 40, 30)));
        // The text cell is filled where the design's layout puts it.
        c.Font.Size = 10;
        c.Brush.Color = clWebPapayaWhip;
        // Measured in design units, which is why the cell's far corner is scaled as a sum, dev(2 +
        // w), and not as two parts.
        const int w = c.TextWidth(" "), h = c.TextHeight(" ");
        c.TextOut(2, 12, " ");
        CHECK(at(dev(2), dev(12)) == clWebPapayaWhip);
        CHECK(at(dev(2 + w) - 1, dev(12 + h) - 1) == clWebPapayaWhip);
        // Far outside, nothing is drawn and nothing breaks.
        c.FillRect(Rect(-2000000000, -2000000000, 2000000000, -1));
        c.MoveTo(-2000000000, 3);
        // The ends lie 4000000000 apart, and scaling multiplies the coordinates further, so
        // neither fits a 32-bit int.
        c.LineTo(2000000000, 3);
        c.MoveTo(5, 5);
        c.LineTo(-2000000000, 2000000000);
        c.Rectangle(-2000000000, -2000000000, 2000000000, 2000000000);
        c.TextOut(2000000000, -2000000000, "far");
        copy.Canvas().CopyRect(Rect(2000000000, 0, 2000000001, 1), c, Rect(0, 0, 1, 1));
    }
}
