/*
 * Draws on small in-memory bitmaps and compares the resulting pixels with expected colours; it
 * also covers the rectangle helpers, the random generator and the mapping from a scale ratio to
 * quarters. A drawing test creates its own bitmaps, sets pen, brush or font on the canvas, draws,
 * and then reads pixels back, so no test depends on another having run first. Rectangles are
 * half-open: the right column and bottom row named by a TRect lie outside it. The early tests
 * leave the scale at its default, so one coordinate is one pixel, while the last one repeats
 * fills, outlines, lines, copies and text at larger scales and looks at the device pixels.
 */
#include "Canvas.h"
#include "PixelHelpers.h"
#include "Random.h"
#include "Types.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Qt Test finds the tests through the meta-object, so a new one runs only if it is declared among
// these private slots. A slot whose name ends in _data is not a test itself: it fills the table
// for the slot of the same name, which then runs once for each row.
class TestCanvas : public QObject {
    Q_OBJECT

private slots:
    void newBitmapIsWhite();
    void fillRectExcludesRightAndBottom();
    void fillRectClipsToBitmap();
    void rectangleOutlineAndInside();
    void rectangleWithClearBrushKeepsInside();
    void lineToLeavesOutEndPoint_data();
    void lineToLeavesOutEndPoint();
    void lineFarOutsideDoesNotCrash();
    void unionRect_data();
    void unionRect();
    void emptyRects_data();
    void emptyRects();
    void textHeightIsLineHeight();
    void textOutFillsCellOnlyWithSolidBrush();
    void copyRectAndDraw();
    void copyRectClipsBothSides();
    void everyWidthCoversExactlyItsPixels();
    void copyWithinOneCanvas_data();
    void copyWithinOneCanvas();
    void farDiagonalLine();
    void settingsPersist();
    void generatorSequence();
    void quartersForRatio_data();
    void quartersForRatio();
    void drawsAtAScale_data();
    void drawsAtAScale();
};

// Width and height are set one after the other here, where the other tests call SetSize, so the
// white background has to hold after growing in two steps.
void TestCanvas::newBitmapIsWhite() {
    TBitmap bitmap;
    bitmap.SetWidth(7);
    bitmap.SetHeight(5);
    QCOMPARE(bitmap.Width(), 7);
    QCOMPARE(bitmap.Height(), 5);
    QVERIFY_RECT(bitmap.Canvas(), Rect(0, 0, 7, 5), clWhite);
}

void TestCanvas::fillRectExcludesRightAndBottom() {
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas& c = bitmap.Canvas();
    c.Brush.Color = clWebTomato;
    // Covers columns 2 to 4 and rows 3 to 6. The four white strips checked below together take in
    // the whole rest of the bitmap, so a stray pixel on any side is caught.
    c.FillRect(Rect(2, 3, 5, 7));
    QVERIFY_RECT(c, Rect(2, 3, 5, 7), clWebTomato);
    QVERIFY_RECT(c, Rect(5, 0, 10, 10), clWhite); // right column excluded
    QVERIFY_RECT(c, Rect(0, 7, 10, 10), clWhite); // bottom row excluded
    QVERIFY_RECT(c, Rect(0, 0, 2, 10), clWhite);
    QVERIFY_RECT(c, Rect(0, 0, 10, 3), clWhite);
    // The colour keeps its byte order: red in the low byte.
    QCOMPARE(qRed(c.Image().pixel(2, 3)), 255);
    // Tomato is 255, 99, 71: three different values, so a swap of red and blue could not go
    // unnoticed.
    QCOMPARE(qGreen(c.Image().pixel(2, 3)), 99);
    QCOMPARE(qBlue(c.Image().pixel(2, 3)), 71);
}

void TestCanvas::fillRectClipsToBitmap() {
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    TCanvas& c = bitmap.Canvas();
    c.Brush.Color = clBlack;
    c.FillRect(Rect(-100, -100, 2, 2));
    c.FillRect(Rect(3, 3, 1000000, 1000000));
    // Were the corners put in order instead, this would fill from (1, 1) on and blacken (2, 2),
    // which is checked to be white below.
    c.FillRect(Rect(5, 5, 1, 1)); // inverted: nothing
    QVERIFY_RECT(c, Rect(0, 0, 2, 2), clBlack);
    QCOMPARE_PIXEL(c, 3, 3, clBlack);
    QCOMPARE_PIXEL(c, 2, 2, clWhite);
    QCOMPARE_PIXEL(c, 2, 0, clWhite);
}

void TestCanvas::rectangleOutlineAndInside() {
    TBitmap bitmap;
    bitmap.SetSize(12, 12);
    TCanvas& c = bitmap.Canvas();
    c.Pen.Color = clGray;
    c.Brush.Color = clBlack;
    c.Rectangle(Rect(1, 2, 9, 10));
    QVERIFY_RECT(c, Rect(1, 2, 9, 3), clGray);  // top row
    QVERIFY_RECT(c, Rect(1, 9, 9, 10), clGray); // bottom row is Y2-1
    QVERIFY_RECT(c, Rect(1, 2, 2, 10), clGray); // left column
    QVERIFY_RECT(c, Rect(8, 2, 9, 10), clGray); // right column is X2-1
    QVERIFY_RECT(c, Rect(2, 3, 8, 9), clBlack);
    QVERIFY_RECT(c, Rect(9, 0, 12, 12), clWhite);
    QVERIFY_RECT(c, Rect(0, 10, 12, 12), clWhite);
}

void TestCanvas::rectangleWithClearBrushKeepsInside() {
    TBitmap bitmap;
    bitmap.SetSize(6, 6);
    TCanvas& c = bitmap.Canvas();
    c.Pen.Color = clBlack;
    c.Brush.Style = bsClear;
    // Right and bottom are excluded, so the outline's last corner is (5, 5), the black pixel
    // checked below. A clear brush stops the filling but not the pen.
    c.Rectangle(0, 0, 6, 6);
    QVERIFY_RECT(c, Rect(1, 1, 5, 5), clWhite);
    QCOMPARE_PIXEL(c, 5, 5, clBlack);
}

void TestCanvas::lineToLeavesOutEndPoint_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    // With the end point left out, the count is the larger of the two distances: "steep" goes 2
    // across and 8 down and draws 8, "back-diagonal" goes 6 across and 3 down and draws 6. A line
    // to its own start draws nothing.
    QTest::addColumn<int>("count"); // pixels drawn
    QTest::newRow("right") << QPoint(1, 1) << QPoint(6, 1) << 5;
    QTest::newRow("left") << QPoint(6, 2) << QPoint(1, 2) << 5;
    QTest::newRow("down") << QPoint(3, 0) << QPoint(3, 8) << 8;
    QTest::newRow("up") << QPoint(3, 8) << QPoint(3, 0) << 8;
    QTest::newRow("diagonal") << QPoint(0, 0) << QPoint(5, 5) << 5;
    QTest::newRow("steep") << QPoint(1, 0) << QPoint(3, 8) << 8;
    QTest::newRow("back-diagonal") << QPoint(8, 1) << QPoint(2, 4) << 6;
    QTest::newRow("point") << QPoint(4, 4) << QPoint(4, 4) << 0;
}

void TestCanvas::lineToLeavesOutEndPoint() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, count);
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas& c = bitmap.Canvas();
    c.Pen.Color = clBlack;
    c.MoveTo(from.x(), from.y());
    c.LineTo(to.x(), to.y());
    // The pen moves to the end point although that pixel stays undrawn; the next LineTo then
    // starts by drawing it, so joined lines have no gap.
    QCOMPARE(c.PenPos(), Point(to.x(), to.y()));
    QCOMPARE_PIXEL(c, to.x(), to.y(), clWhite);
    // The "point" row draws nothing, so there its start pixel is still white.
    if (count > 0) {
        QCOMPARE_PIXEL(c, from.x(), from.y(), clBlack);
    }
    // Counting over the whole bitmap catches gaps in the line as well as pixels drawn beside it.
    int drawn = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            drawn += c.Pixel(x, y) == clBlack;
        }
    }
    QCOMPARE(drawn, count);
}

void TestCanvas::lineFarOutsideDoesNotCrash() {
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    TCanvas& c = bitmap.Canvas();
    c.Pen.Color = clBlack;
    // Both end points lie outside; only the four pixels where the line crosses the bitmap can be
    // drawn.
    c.MoveTo(-5000, 2);
    c.LineTo(5000, 2);
    QVERIFY_RECT(c, Rect(0, 2, 4, 3), clBlack);
    QVERIFY_RECT(c, Rect(0, 0, 4, 2), clWhite);
}

void TestCanvas::unionRect_data() {
    QTest::addColumn<QRect>("r1");
    QTest::addColumn<QRect>("r2");
    QTest::addColumn<QRect>("expected");
    // QRect carries (Left, Top, Right, Bottom) through QRect(QPoint, QPoint)
    // of the corners, so build them by hand below.
    auto r = [](int l, int t, int rr, int b) { return QRect(QPoint(l, t), QPoint(rr, b)); };
    QTest::newRow("both") << r(0, 0, 2, 2) << r(5, 5, 6, 8) << r(0, 0, 6, 8);
    QTest::newRow("empty r2 skipped") << r(1, 1, 3, 3) << r(9, 9, 9, 9) << r(1, 1, 3, 3);
    // An empty R1 still counts with its corners.
    QTest::newRow("empty r1 not skipped") << r(0, 0, 0, 0) << r(5, 5, 7, 7) << r(0, 0, 7, 7);
    // The corners of R1 pull at the right and bottom too: the larger of 20 and 7 is 20, although
    // R1 covers no pixel.
    QTest::newRow("empty r1 far") << r(20, 20, 20, 20) << r(5, 5, 7, 7) << r(5, 5, 20, 20);
    // The plain smallest and largest corners would give (1, 1, 2, 5), which is not empty. Two
    // empty rectangles must give all zeros instead.
    QTest::newRow("both empty") << r(4, 4, 2, 2) << r(1, 1, 1, 5) << r(0, 0, 0, 0);
}

void TestCanvas::unionRect() {
    QFETCH(QRect, r1);
    QFETCH(QRect, r2);
    QFETCH(QRect, expected);
    // Reads back the two corners exactly as the table stored them. QRect's own width counts the
    // right column in and would be one too large for a TRect.
    auto toT = [](const QRect& q) {
        return Rect(q.topLeft().x(), q.topLeft().y(), q.bottomRight().x(), q.bottomRight().y());
    };
    // Starts from values no row expects, so a call that leaves the result unwritten fails, also
    // where zeros are expected.
    TRect out{99, 99, 99, 99};
    const bool nonEmpty = UnionRect(out, toT(r1), toT(r2));
    QCOMPARE(out, toT(expected));
    QCOMPARE(nonEmpty, !IsRectEmpty(toT(expected)));
}

void TestCanvas::emptyRects_data() {
    QTest::addColumn<int>("l");
    QTest::addColumn<int>("t");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("empty");
    QTest::newRow("normal") << 0 << 0 << 1 << 1 << false;
    QTest::newRow("zero width") << 3 << 0 << 3 << 5 << true;
    QTest::newRow("zero height") << 0 << 3 << 5 << 3 << true;
    // One inverted side is enough: the width is negative here while the height is a normal 4.
    QTest::newRow("inverted") << 5 << 5 << 1 << 9 << true;
}

void TestCanvas::emptyRects() {
    QFETCH(int, l);
    QFETCH(int, t);
    QFETCH(int, r);
    QFETCH(int, b);
    QFETCH(bool, empty);
    TRect rect = Rect(l, t, r, b);
    QCOMPARE(IsRectEmpty(rect), empty);
    SetRectEmpty(rect);
    QCOMPARE(rect, Rect(0, 0, 0, 0));
    // Bounds takes a position and a size, not two corners: 3 + 5 gives right 8 and 4 + 6 gives
    // bottom 10.
    QCOMPARE(Bounds(3, 4, 5, 6), Rect(3, 4, 8, 10));
}

void TestCanvas::textHeightIsLineHeight() {
    TBitmap bitmap;
    bitmap.SetSize(50, 50);
    TCanvas& c = bitmap.Canvas();
    c.Font.Size = 10;
    c.Font.Style = fsBold;
    const int h = c.TextHeight("0");
    // A loose lower bound, since the exact height depends on the font found on the machine. The
    // comparisons below are relative to h for the same reason: no text, and a letter with a
    // descender or a ring, must give the same height.
    QVERIFY(h > 8);
    QCOMPARE(c.TextHeight(""), h);
    QCOMPARE(c.TextHeight("gÅ"), h);
    QVERIFY(c.TextWidth("00") > c.TextWidth("0"));
    c.Font.Size = 20;
    QVERIFY(c.TextHeight("0") > h);
}

void TestCanvas::textOutFillsCellOnlyWithSolidBrush() {
    TBitmap bitmap;
    bitmap.SetSize(100, 40);
    TCanvas& c = bitmap.Canvas();
    c.Font.Size = 10;
    c.Font.Color = clBlack;
    c.Brush.Color = clWebPapayaWhip;
    c.TextOut(5, 5, "  "); // blanks: only the cell fill is visible
    const TRect cell = Bounds(5, 5, c.TextWidth("  "), c.TextHeight("  "));
    QVERIFY(cell.Width() > 0);
    QVERIFY_RECT(c, cell, clWebPapayaWhip);
    // Right and Bottom are the first column and row past the cell, so a fill one pixel too large
    // shows here.
    QCOMPARE_PIXEL(c, cell.Right, cell.Top, clWhite);
    QCOMPARE_PIXEL(c, cell.Left, cell.Bottom, clWhite);

    // Black would stand out on the white bitmap if the clear brush still filled the cell.
    c.Brush.Color = clBlack;
    c.Brush.Style = bsClear;
    c.TextOut(5, 25, "  ");
    // Compares ten rows fewer than the cell has, which keeps the area within the bitmap's 40 rows
    // for cells up to 25 high.
    QVERIFY_RECT(c, Bounds(5, 25, cell.Width(), cell.Height() - 10), clWhite);
}

void TestCanvas::copyRectAndDraw() {
    TBitmap source;
    source.SetSize(8, 8);
    source.Canvas().Brush.Color = clWebGold;
    source.Canvas().FillRect(Rect(2, 2, 4, 5));
    TBitmap target;
    target.SetSize(20, 20);
    // Moves the block by 9 both ways. The gold at columns 2 to 3 and rows 2 to 4 lands on columns
    // 11 to 12 and rows 11 to 13, and the source's white pixel (1, 1) lands on (10, 10).
    target.Canvas().CopyRect(Rect(10, 10, 13, 14), source.Canvas(), Rect(1, 1, 4, 5));
    QCOMPARE_PIXEL(target.Canvas(), 10, 10, clWhite);
    QVERIFY_RECT(target.Canvas(), Rect(11, 11, 13, 14), clWebGold);
    QCOMPARE_PIXEL(target.Canvas(), 13, 11, clWhite);

    TBitmap drawn;
    drawn.SetSize(20, 20);
    drawn.Canvas().Brush.Color = clBlack;
    drawn.Canvas().FillRect(Rect(0, 0, 20, 20));
    // The 8 by 8 source covers (3, 4) to (10, 11). Its white pixels are copied like the others and
    // replace the black, as (3, 4) and (10, 11) show, while the pixels just outside stay black.
    drawn.Canvas().Draw(3, 4, source);
    QCOMPARE_PIXEL(drawn.Canvas(), 2, 4, clBlack);
    QCOMPARE_PIXEL(drawn.Canvas(), 3, 4, clWhite);
    QCOMPARE_PIXEL(drawn.Canvas(), 5, 6, clWebGold);
    QCOMPARE_PIXEL(drawn.Canvas(), 10, 11, clWhite);
    QCOMPARE_PIXEL(drawn.Canvas(), 11, 12, clBlack);
}

void TestCanvas::copyRectClipsBothSides() {
    TBitmap source;
    source.SetSize(4, 4);
    source.Canvas().Brush.Color = clBlack;
    source.Canvas().FillRect(Rect(0, 0, 4, 4));
    TBitmap target;
    target.SetSize(6, 6);
    // Source reaches past its bitmap and the target past its own.
    target.Canvas().CopyRect(Rect(-2, 3, 8, 13), source.Canvas(), Rect(-1, 0, 9, 10));
    // A source pixel lands one column to the left and three rows down. Source columns 0 to 3 go to
    // -1 to 2, of which 0 to 2 exist; rows 0 to 3 go to 3 to 6, of which 3 to 5 exist. Clipping
    // one side must therefore shift the other by the same amount.
    QVERIFY_RECT(target.Canvas(), Rect(0, 3, 3, 6), clBlack);
    QVERIFY_RECT(target.Canvas(), Rect(3, 3, 6, 6), clWhite);
    QVERIFY_RECT(target.Canvas(), Rect(0, 0, 6, 3), clWhite);
}

void TestCanvas::everyWidthCoversExactlyItsPixels() {
    // Fills, lines and copies move several pixels at a time, with moves
    // chosen by width: each width must cover its pixels and nothing beside
    // them, whatever the width's remainder.
    for (int width = 1; width <= 70; ++width) {
        // Starts at column 3 and ends at 73 for the widest case, so there are untouched columns on
        // both sides to compare.
        const TRect inside = Bounds(3, 2, width, 3);
        TBitmap filled;
        filled.SetSize(80, 8);
        TCanvas& c = filled.Canvas();
        c.Brush.Color = clWebTomato;
        c.FillRect(inside);
        c.Pen.Color = clWebGold;
        c.MoveTo(3, 6);
        c.LineTo(3 + width, 6);
        // Copied onto another colour, so that a copy reaching past its
        // block shows.
        TBitmap copied;
        copied.SetSize(80, 8);
        copied.Canvas().Brush.Color = clNavy;
        copied.Canvas().FillRect(Rect(0, 0, 80, 8));
        copied.Canvas().CopyRect(inside, c, inside);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 80; ++x) {
                const bool in = x >= inside.Left && x < inside.Right;
                const bool block = in && y >= inside.Top && y < inside.Bottom;
                // The line in row 6 lies below the copied block, so gold is expected in the first
                // bitmap alone; the copy stays navy there.
                const TColor fill = block ? clWebTomato : y == 6 && in ? clWebGold : clWhite;
                QVERIFY2(c.Pixel(x, y) == fill &&
                             copied.Canvas().Pixel(x, y) == (block ? clWebTomato : clNavy),
                         qPrintable(
                             QStringLiteral("width %1, pixel (%2, %3)").arg(width).arg(x).arg(y)));
            }
        }
        // A whole image of that width, its first row included: nothing is
        // read or written outside the rows (the sanitizer build sees it).
        TBitmap edge;
        edge.SetSize(width, 2);
        edge.Canvas().CopyRect(Rect(0, 0, width, 2), c, Rect(3, 2, 3 + width, 4));
        QVERIFY_RECT(edge.Canvas(), Rect(0, 0, width, 2), clWebTomato);
    }
}

void TestCanvas::copyWithinOneCanvas_data() {
    QTest::addColumn<int>("shift");
    QTest::newRow("down") << 1;
    QTest::newRow("up") << -1;
}

void TestCanvas::copyWithinOneCanvas() {
    QFETCH(int, shift);
    TBitmap bitmap;
    bitmap.SetSize(3, 6);
    TCanvas& c = bitmap.Canvas();
    // Six different colours, so a row taken from the wrong place can be told apart.
    const TColor rows[] = {clBlack, clWebTomato, clWebGold, clGray, clNavy, clCream};
    for (int y = 0; y < 6; ++y) {
        c.Brush.Color = rows[y];
        c.FillRect(Rect(0, y, 3, y + 1));
    }
    // Rows 1 to 4 move by one row, overlapping themselves.
    c.CopyRect(Rect(0, 1 + shift, 3, 5 + shift), c, Rect(0, 1, 3, 5));
    // Source and target share rows, so the copying order matters. Moving down from the top row
    // first would overwrite row 2 before it is read and repeat row 1 to the end; moving up has the
    // same trouble when started from the bottom.
    for (int y = 1; y <= 4; ++y) {
        QVERIFY_RECT(c, Rect(0, y + shift, 3, y + shift + 1), rows[y]);
    }
}

void TestCanvas::farDiagonalLine() {
    TBitmap bitmap;
    bitmap.SetSize(8, 8);
    TCanvas& c = bitmap.Canvas();
    c.Pen.Color = clBlack;
    c.MoveTo(0, 0);
    c.LineTo(2147483647, 2147483647); // leaves the bitmap at (8, 8) and stops there
    QVERIFY_RECT(c, Rect(0, 0, 1, 1), clBlack);
    QVERIFY_RECT(c, Rect(7, 7, 8, 8), clBlack);
    QCOMPARE_PIXEL(c, 7, 6, clWhite);
    // The lowest int is written as a subtraction because 2147483648 does not fit an int. The
    // distance to the other end is 4294967295, which does not fit one either, so the line's length
    // needs a wider type.
    c.MoveTo(-2147483647 - 1, 3);
    c.LineTo(2147483647, 3); // straight, from one end of the range to the other
    QVERIFY_RECT(c, Rect(0, 3, 8, 4), clBlack);
}

void TestCanvas::settingsPersist() {
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas& c = bitmap.Canvas();
    c.Brush.Color = clWebTomato;
    c.Pen.Color = clGray;
    c.FillRect(Rect(0, 0, 1, 1));
    c.MoveTo(0, 5);
    c.LineTo(3, 5);
    c.FillRect(Rect(9, 9, 10, 10));
    // The first line covered columns 0 to 2 and left out (3, 5). This one starts there, so that
    // pixel being grey shows that the pen position outlived the fill in between.
    c.LineTo(3, 8); // from the last end point
    QCOMPARE_PIXEL(c, 9, 9, clWebTomato);
    QCOMPARE_PIXEL(c, 3, 5, clGray);
    QCOMPARE_PIXEL(c, 3, 7, clGray);
}

void TestCanvas::generatorSequence() {
    // seed * 22695477 + 1 modulo 2^32, result bits 16 to 30, worked by hand:
    // seed 0 -> 1 -> 22695478 -> ...
    TRandom random(0);
    // The seed is advanced before the result is taken from it: 0 becomes 1, whose bits 16 to 30
    // are 0.
    QCOMPARE(random.Next(), 0);   // seed 1
    QCOMPARE(random.Next(), 346); // seed 22695478 = 0x015A4E36
    QCOMPARE(random.Seed(), 22695478u);
    random.SetSeed(0xFFFFFFFFu); // wraps: 0xFFFFFFFF * 22695477 + 1 = -22695476 mod 2^32
    // The seed becomes 0xFEA5B1CC. Its upper half is 0xFEA5, and the mask drops bit 31, leaving
    // 0x7EA5, or 32421.
    QCOMPARE(random.Next(), int((std::uint32_t(0u - 22695476u) >> 16) & 0x7FFF));
    QCOMPARE(random.Seed(), 0u - 22695476u);
    random.SetSeed(12345);
    const int a = random.Next();
    const int b = random.Next();
    // A new generator must follow the reseeded one step by step, so SetSeed leaves nothing behind
    // from the numbers drawn before.
    TRandom again(12345);
    QCOMPARE(again.Next(), a);
    QCOMPARE(again.Next(), b);
    for (int i = 0; i < 1000; ++i) {
        const int v = random.Next();
        QVERIFY(v >= 0 && v <= 32767);
    }
}

// The ratio times 4 goes to the nearest whole number, held between 4 and 32: 1.2 gives 4.8 and so
// 5, while 1.1 gives 4.4 and so 4. A huge but finite ratio stops at 32, whereas NaN and infinity
// fall back to 4, so they have to be told apart before the upper limit is applied.
void TestCanvas::quartersForRatio_data() {
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("quarters");
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double ratio;
        int quarters;
    } rows[] = {{"1x", 1.0, 4},        {"1.25", 1.25, 5},       {"1.5", 1.5, 6},
                {"1.75", 1.75, 7},     {"2x", 2.0, 8},          {"3x", 3.0, 12},
                {"1.1 to 1x", 1.1, 4}, {"1.2 to 1.25", 1.2, 5}, {"1.4 to 1.5", 1.4, 6},
                {"below 1x", 0.5, 4},  {"8x", 8.0, 32},         {"absurd", 1e300, 32},
                {"zero", 0.0, 4},      {"negative", -2.0, 4},   {"NaN", std::nan(""), 4},
                {"infinite", inf, 4}};
    for (const auto& row : rows) {
        QTest::newRow(row.name) << row.ratio << row.quarters;
    }
}

void TestCanvas::quartersForRatio() {
    QFETCH(double, ratio);
    QFETCH(int, quarters);
    QCOMPARE(QuartersFor(ratio), quarters);
}

void TestCanvas::drawsAtAScale_data() {
    QTest::addColumn<int>("quarters");
    for (int q : {5, 6, 7, 8, 12}) {
        QTest::newRow(qPrintable(QStringLiteral("%1/4").arg(q))) << q;
    }
}

void TestCanvas::drawsAtAScale() {
    QFETCH(int, quarters);
    const auto dev = [quarters](int v) { return v * quarters / 4; }; // rounded down
    // Line width is rounded down to whole device pixels: 1 for 5 to 7 quarters, 2 for 8 and 3 for
    // 12.
    const int line = quarters / 4;
    TBitmap bitmap;
    bitmap.SetQuarters(quarters);
    bitmap.SetSize(40, 30);
    TCanvas& c = bitmap.Canvas();
    const QImage& image = c.Image();
    // The size is rounded up, unlike positions, so that a partly covered last row or column has
    // room: 30 rows at 5 quarters are 37.5 device rows and give 38.
    QCOMPARE(image.size(), QSize((40 * quarters + 3) / 4, (30 * quarters + 3) / 4));
    // Takes device coordinates, where the canvas's own Pixel takes design ones. The channels are
    // put together again with RGB because a QRgb orders them differently from a TColor and carries
    // alpha.
    const auto at = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    };
    // Neighbouring fills tile: each edge maps on its own.
    c.Brush.Color = clWebTomato;
    c.FillRect(Rect(1, 1, 6, 9));
    c.Brush.Color = clWebGold;
    // At 6 quarters the shared edge 6 maps to 9 for both fills. Scaling the first one's width
    // instead, 5 to 7, would end it at 8 and leave a white column between them.
    c.FillRect(Rect(6, 1, 11, 9));
    QCOMPARE(at(dev(6) - 1, dev(1)), clWebTomato);
    QCOMPARE(at(dev(6), dev(1)), clWebGold);
    QCOMPARE(at(dev(11) - 1, dev(9) - 1), clWebGold);
    QCOMPARE(at(dev(11), dev(9)), clWhite);
    // A rectangle's outline is one line wide, inside it on every side.
    c.Pen.Color = clGray;
    c.Brush.Color = clBlack;
    c.Rectangle(12, 1, 20, 9);
    // Walks inward from the four edges through the full line width. At 12 quarters the left side
    // is columns 36 to 38 and the right side 57 to 59.
    for (int i = 0; i < line; ++i) {
        QCOMPARE(at(dev(12) + i, dev(5)), clGray);
        QCOMPARE(at(dev(20) - 1 - i, dev(5)), clGray);
        QCOMPARE(at(dev(16), dev(1) + i), clGray);
        QCOMPARE(at(dev(16), dev(9) - 1 - i), clGray);
    }
    QCOMPARE(at(dev(12) + line, dev(5)), clBlack);
    QCOMPARE(at(dev(20), dev(5)), clWhite);
    // A line is one line wide, along the pixels it covers, end point left
    // out, whichever way it is drawn.
    c.Pen.Color = clNavy;
    c.MoveTo(30, 12);
    // Drawn leftwards, it covers design columns 30 down to 23, so in device pixels it runs from
    // dev(23) to dev(31) - 1. At 8 quarters that is columns 46 to 61, two rows thick from row 24.
    c.LineTo(22, 12);
    c.MoveTo(22, 14);
    // Covers design rows 14 to 19, so its last device row is the one before dev(20); the thickness
    // grows to the right from dev(22).
    c.LineTo(22, 20);
    QCOMPARE(at(dev(23), dev(12)), clNavy);
    QCOMPARE(at(dev(31) - 1, dev(12) + line - 1), clNavy);
    QCOMPARE(at(dev(23) - 1, dev(12)), clWhite);
    QCOMPARE(at(dev(23), dev(12) + line), clWhite);
    QCOMPARE(at(dev(22) + line - 1, dev(20) - 1), clNavy);
    QCOMPARE(at(dev(22) + line, dev(17)), clWhite);
    QCOMPARE(at(dev(22), dev(20)), clWhite);
    // Pixel reads the device pixel where a design pixel starts.
    QCOMPARE(c.Pixel(2, 2), clWebTomato);
    QCOMPARE(c.Pixel(12, 5), clGray);
    // A copy between canvases of one scale moves the device pixels as they
    // are.
    TBitmap copy;
    copy.SetQuarters(quarters);
    copy.SetSize(40, 30);
    copy.Canvas().CopyRect(Rect(0, 0, 40, 30), c, Rect(0, 0, 40, 30));
    // Compares the whole images, including a last row past dev(30), such as row 37 at 5 quarters.
    QCOMPARE(copy.Canvas().Image(), image);
    // The text cell is filled where the design's layout puts it.
    c.Font.Size = 10;
    c.Brush.Color = clWebPapayaWhip;
    // Width and height come back in design units, so they are added to the position before
    // scaling. The two corners checked below belong to the cell's fill and not to the digit.
    const int w = c.TextWidth("8"), h = c.TextHeight("8");
    c.TextOut(2, 12, "8");
    QCOMPARE(at(dev(2), dev(12)), clWebPapayaWhip);
    QCOMPARE(at(dev(2 + w) - 1, dev(12 + h) - 1), clWebPapayaWhip);
    // Far outside, nothing is drawn and nothing breaks.
    c.FillRect(Rect(-2000000000, -2000000000, 2000000000, -1));
    c.MoveTo(-2000000000, 3);
    c.LineTo(2000000000, 3);
    c.MoveTo(5, 5);
    c.LineTo(-2000000000, 2000000000);
    c.Rectangle(-2000000000, -2000000000, 2000000000, 2000000000);
    c.TextOut(2000000000, -2000000000, "far");
    copy.Canvas().CopyRect(Rect(2000000000, 0, 2000000001, 1), c, Rect(0, 0, 1, 1));
}

// Defines main, which creates the Qt application object before the slots run and returns the
// number of failures. The moc output is included after it because a class with Q_OBJECT is defined
// in this source file rather than in a header.
QTEST_MAIN(TestCanvas)
#include "test_canvas.moc"
