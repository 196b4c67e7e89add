/*
 * Tests the BrixelPool board: where figures fit, what placing and row removal do to the cells, and
 * which pixels end up on a canvas. Every test builds its own board or bitmap, so nothing carries
 * over from one to the next. Boards are set up through PlaceAt, FillRow and PutCell, whose order
 * matters because PutCell clears whole rows. Results are then compared either as Take snapshots or
 * as pixels read back from a Frame. The pixel numbers rest on cells 16 apart with a 15 by 15 face,
 * the first face starting at 2 inside a one-pixel border.
 */
#include "BoardHelpers.h"
#include "BrixelFigure.h"
#include "BrixelPool.h"
#include "Exceptions.h"
#include "PixelHelpers.h"

#include "QtPlatform.h"

#include <QtTest>

#include <vector>

namespace {

// Half of each tomato channel, rounded down: 255, 99, 71 gives 127, 49, 35.
constexpr TColor kDarkTomato = RGB(127, 49, 35);
// Each tomato channel averaged with 255: (99 + 255) / 2 = 177 and (71 + 255) / 2 = 163.
constexpr TColor kLightTomato = RGB(255, 177, 163);

// Colours of a board, [column][row], clBlack for an empty cell.
using Snapshot = std::vector<std::vector<TColor>>;

// Copies colours, not pointers, so a snapshot stays valid after the pool changes. An item coloured
// clBlack would be indistinguishable from an empty cell.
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
    // The last bar starts at 6 to end at column 9, so columns 6 and 7 are placed twice. This
    // relies on Place replacing what is already there. The row is passed less one because the bar
    // lies in box row 1.
    for (int column : {0, 4, 6}) {
        PlaceAt(pool, 0, 1, column, row - 1);
    }
}

// One cell only: an upright bar ending in that cell, its upper three cells
// cleared again. Use before anything else is placed in the three rows above.
void PutCell(BrixelPool& pool, int column, int row) {
    // The upright bar fills box column 1, rows 0 to 3, hence column - 1 and row - 3. For (5, 12)
    // it covers rows 9 to 12 and rows 9 to 11 are cleared. The row must be at least 3, or the bar
    // would start above the board.
    PlaceAt(pool, 0, 0, column - 1, row - 3);
    for (int r = row - 3; r < row; ++r) {
        pool.ClearRow(r);
    }
}

// A canvas 8 pixels wider and taller than the 162 by 322 board, so painting past the right or
// bottom edge shows up against the white of a new bitmap.
struct Frame {
    Frame() { bitmap.SetSize(170, 330); }
    TBitmap bitmap;
    TCanvas& canvas() { return bitmap.Canvas(); }
};

} // namespace

// Qt Test runs each private slot as a test, calling it once per row of the slot with the same name
// plus _data. initTestCase runs once before the others.
class TestPool : public QObject {
    Q_OBJECT

private slots:
    // Text goes through Qt's font engine, as in the game.
    void initTestCase() { InstallQtPlatform(); }
    void newBoardIsEmpty();
    void bevel_data();
    void bevel();
    void paintEmptyStyle();
    void paintLinesStyle();
    void paintPoolStripesStopAtOccupiedCells();
    void paintShowsLockedCells();
    void fitsAtEdges_data();
    void fitsAtEdges();
    void occupiedCellBlocksFit();
    void placeReplacesItem();
    void removeFullRowsNone();
    void removeFullRowsNonAdjacent();
    void removeFourRows();
    void topRowMovesDown();
    void flashRow_data();
    void flashRow();
    void flashRowNotFullPaintsNothing();
    void bannerGeometry_data();
    void bannerGeometry();
    void outOfRangeAccessThrows_data();
    void outOfRangeAccessThrows();
    void placeOutsideChangesNothing();
    void boardNeedsCells();
};

void TestPool::newBoardIsEmpty() {
    BrixelPool pool(10, 20);
    QCOMPARE(pool.Columns, 10);
    QCOMPARE(pool.Rows, 20);
    QCOMPARE(pool.Style, stEmpty);
    // 10 * 16 + 2 = 162 and 20 * 16 + 2 = 322: the cell pitch times the count, plus the border.
    QCOMPARE(pool.BoundsRect(), Rect(0, 0, 162, 322));
    for (int c = 0; c < 10; ++c) {
        for (int r = 0; r < 20; ++r) {
            QVERIFY(!pool.Cell(c, r));
        }
    }
    // 3 * 16 + 2 = 50, and for the row below 19 * 16 + 2 = 306.
    QCOMPARE(CellLeft(3), 50);
    QCOMPARE(CellTop(19), 306);
}

void TestPool::bevel_data() {
    QTest::addColumn<TColor>("face");
    QTest::addColumn<TColor>("dark");
    QTest::addColumn<TColor>("light");
    QTest::newRow("tomato") << clWebTomato << kDarkTomato << kLightTomato;
    // Black shows the two roundings apart: halving leaves 0, averaging with 255 gives 127.
    QTest::newRow("black") << clBlack << clBlack << RGB(127, 127, 127);
    QTest::newRow("cream") << clCream << RGB(127, 125, 120) << RGB(255, 253, 247);
}

void TestPool::bevel() {
    QFETCH(TColor, face);
    QFETCH(TColor, dark);
    QFETCH(TColor, light);
    Frame f;
    TCanvas& c = f.canvas();
    c.Brush.Color = clWhite;
    BrixelItem item(face);
    // Away from the bitmap's edges, so the one-pixel ring around the face can be checked on all
    // four sides.
    const int l = 20, t = 30;
    item.PaintCell(l, t, c);
    QVERIFY_RECT(c, Rect(l + 1, t + 1, l + 14, t + 14), face); // inner 13 by 13
    QVERIFY_RECT(c, Rect(l, t + 14, l + 15, t + 15), dark);    // bottom row, both corners
    QVERIFY_RECT(c, Rect(l + 14, t, l + 15, t + 15), dark);    // right column, both corners
    QVERIFY_RECT(c, Rect(l, t, l + 1, t + 14), light);         // left column to t+13
    QVERIFY_RECT(c, Rect(l, t, l + 14, t + 1), light);         // top row to l+13
    // Nothing outside the face.
    QVERIFY_RECT(c, Rect(l - 1, t - 1, l + 16, t), clWhite);
    QVERIFY_RECT(c, Rect(l - 1, t + 15, l + 16, t + 16), clWhite);
    QVERIFY_RECT(c, Rect(l - 1, t, l, t + 15), clWhite);
    QVERIFY_RECT(c, Rect(l + 15, t, l + 16, t + 15), clWhite);
}

void TestPool::paintEmptyStyle() {
    Frame f;
    BrixelPool pool(10, 20);
    pool.Paint(f.canvas());
    TCanvas& c = f.canvas();
    QVERIFY_RECT(c, Rect(0, 0, 162, 1), clGray);
    QVERIFY_RECT(c, Rect(0, 321, 162, 322), clGray);
    QVERIFY_RECT(c, Rect(0, 0, 1, 322), clGray);
    QVERIFY_RECT(c, Rect(161, 0, 162, 322), clGray);
    QVERIFY_RECT(c, Rect(1, 1, 161, 321), clBlack);
    // Only the board's own area is painted.
    QVERIFY_RECT(c, Rect(162, 0, 170, 330), clWhite);
    QVERIFY_RECT(c, Rect(0, 322, 170, 330), clWhite);
}

void TestPool::paintLinesStyle() {
    Frame f;
    BrixelPool pool(10, 20);
    pool.Style = stLines;
    pool.Paint(f.canvas());
    TCanvas& c = f.canvas();
    for (int i = 1; i <= 9; ++i) {
        // The free pixel column before cell column i: 17 for i = 1, one left of CellLeft(1) = 18.
        const int x = i * 16 + 1;
        QVERIFY_RECT(c, Rect(x, 1, x + 1, 320), clGray);
        QCOMPARE_PIXEL(c, x, 320, clBlack); // the end point is left out
        QVERIFY_RECT(c, Rect(x - 15, 1, x, 321), clBlack);
    }
    // Column 9 has no line to its right, as the border follows at 161, so the loop does not reach
    // it.
    QVERIFY_RECT(c, Rect(146, 1, 161, 321), clBlack);
}

void TestPool::paintPoolStripesStopAtOccupiedCells() {
    Frame f;
    BrixelPool pool(10, 20);
    pool.Style = stPool;
    // Both cells share row 10, and the two calls clear only rows 7 to 9, so the second leaves the
    // first in place.
    PutCell(pool, 2, 10); // even column: the stripe breaks here
    PutCell(pool, 3, 10); // odd column
    pool.Paint(f.canvas());
    TCanvas& c = f.canvas();
    for (int column = 0; column < 10; ++column) {
        const int left = CellLeft(column);
        const TColor background = column % 2 == 0 ? kStripeColor : clBlack;
        if (column != 2 && column != 3) {
            QVERIFY_RECT(c, Rect(left, 1, left + 15, 321), background);
        }
        // The free pixel column left of each face stays black.
        QVERIFY_RECT(c, Rect(left - 1, 1, left, 321), clBlack);
    }
    const int left = CellLeft(2);
    // CellTop(10) is 162, so the stripe ends after y 160 and y 161 stays black.
    QVERIFY_RECT(c, Rect(left, 1, left + 15, CellTop(10) - 1), kStripeColor);
    QVERIFY_RECT(c, Rect(left, CellTop(10) - 1, left + 15, CellTop(10)), clBlack); // free row above
    QCOMPARE_PIXEL(c, left + 5, CellTop(10) + 5, clWebTomato);
    // The stripe below starts right under the face.
    QVERIFY_RECT(c, Rect(left, CellTop(11) - 1, left + 15, 321), kStripeColor);
    // The odd column stays black around its cell.
    QVERIFY_RECT(c, Rect(CellLeft(3), 1, CellLeft(3) + 15, CellTop(10)), clBlack);
    QVERIFY_RECT(c, Rect(CellLeft(3), CellTop(11) - 1, CellLeft(3) + 15, 321), clBlack);
}

void TestPool::paintShowsLockedCells() {
    Frame f;
    BrixelPool pool(10, 20);
    PlaceAt(pool, 1, 0, 3, 18); // square in columns 4 and 5, rows 18 and 19
    pool.Paint(f.canvas());
    TCanvas& c = f.canvas();
    for (int column : {4, 5}) {
        for (int row : {18, 19}) {
            const int l = CellLeft(column), t = CellTop(row);
            QVERIFY_RECT(c, Rect(l + 1, t + 1, l + 14, t + 14), clWebDodgerBlue);
            QCOMPARE_PIXEL(c, l, t, RGB((30 + 255) / 2, (144 + 255) / 2, 255));
            QCOMPARE_PIXEL(c, l + 14, t + 14, RGB(15, 72, 127));
        }
    }
    // The free pixel between the two faces of the square must not be filled, even though both
    // belong to one figure.
    QCOMPARE_PIXEL(c, CellLeft(5) - 1, CellTop(19), clBlack);
    QCOMPARE_PIXEL(c, CellLeft(3) + 5, CellTop(19) + 5, clBlack);
}

void TestPool::fitsAtEdges_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("fits");
    // Upright bar: box column 1, rows 0 to 3.
    QTest::newRow("left edge") << -1 << 0 << true;
    QTest::newRow("past left") << -2 << 0 << false;
    QTest::newRow("right edge") << 8 << 0 << true;
    QTest::newRow("past right") << 9 << 0 << false;
    // Rows 16 to 19 are the last four; one lower would need row 20.
    QTest::newRow("bottom") << 3 << 16 << true;
    QTest::newRow("past bottom") << 3 << 17 << false;
    QTest::newRow("above top") << 3 << -1 << false;
    // Extreme positions must be refused without a wrong index. Adding a box offset of up to 3 to
    // these values still fits in an int.
    QTest::newRow("far away") << 2000000000 << 2000000000 << false;
    QTest::newRow("far negative") << -2147483647 << 0 << false;
}

void TestPool::fitsAtEdges() {
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(bool, fits);
    BrixelPool pool(10, 20);
    const BrixelFigure bar(0, 0);
    QCOMPARE(pool.Fits(column, row, bar), fits);
    // FitsTurned must agree with Fits at every edge for this argument, so the bar's turned form is
    // expected to meet the same limits.
    QCOMPARE(pool.FitsTurned(column, row, 2, bar), fits);
    // Lying bar in box row 1: the row may go to -1 but not to 19.
    const BrixelFigure lying(0, 1);
    // Row -1 puts the bar on board row 0, and row 18 puts it on row 19. Column 7 would need column
    // 10.
    QVERIFY(pool.Fits(0, -1, lying));
    QVERIFY(pool.Fits(6, 18, lying));
    QVERIFY(!pool.Fits(6, 19, lying));
    QVERIFY(!pool.Fits(7, 0, lying));
}

void TestPool::occupiedCellBlocksFit() {
    BrixelPool pool(10, 20);
    PutCell(pool, 5, 12);
    const BrixelFigure bar(0, 0);    // covers column Column+1
    QVERIFY(!pool.Fits(4, 9, bar));  // rows 9..12 include (5, 12)
    QVERIFY(!pool.Fits(4, 12, bar)); // first filled cell on it
    QVERIFY(pool.Fits(4, 8, bar));   // rows 8..11
    QVERIFY(pool.Fits(3, 12, bar));  // column 4
    // Empty box cells over the occupied cell do not matter: square at
    // box columns 1 and 2, rows 0 and 1; its empty box column 0 lies on (5, 12).
    const BrixelFigure square(1, 0);
    // The filled cells are columns 6 and 7. At (4, 11) they are columns 5 and 6, rows 11 and 12,
    // which hits the occupied cell.
    QVERIFY(pool.Fits(5, 12, square));
    QVERIFY(!pool.Fits(4, 11, square));
}

void TestPool::placeReplacesItem() {
    BrixelPool pool(10, 20);
    PlaceAt(pool, 0, 1, 0, 5); // tomato in row 6, columns 0 to 3
    PlaceAt(pool, 1, 0, 1, 5); // blue square over columns 2, 3, rows 5, 6
    QCOMPARE(pool.Cell(1, 6)->Color, clWebTomato);
    QCOMPARE(pool.Cell(2, 6)->Color, clWebDodgerBlue);
    QCOMPARE(pool.Cell(3, 5)->Color, clWebDodgerBlue);
    QVERIFY(!pool.Cell(4, 6));
}

void TestPool::removeFullRowsNone() {
    BrixelPool pool(10, 20);
    // Row 19 gets only columns 0 to 3, so there are items on the board but no full row to remove.
    PlaceAt(pool, 0, 1, 0, 18);
    PlaceAt(pool, 4, 0, 6, 15);
    const Snapshot before = Take(pool);
    QCOMPARE(pool.RemoveFullRows(), 0);
    QVERIFY(Take(pool) == before);
}

void TestPool::removeFullRowsNonAdjacent() {
    BrixelPool pool(10, 20);
    // Must come before the filled rows: PutCell clears rows 15 to 17 and would empty row 17 again.
    PutCell(pool, 0, 18);
    FillRow(pool, 19);
    FillRow(pool, 17);
    // Something recognisable in the rows above, up to the top.
    PlaceAt(pool, 2, 0, 1, 0);
    PlaceAt(pool, 5, 1, 4, 6);
    PlaceAt(pool, 6, 3, 7, 13);
    const Snapshot before = Take(pool);

    QCOMPARE(pool.RemoveFullRows(), 2);
    const Snapshot after = Take(pool);
    for (int c = 0; c < 10; ++c) {
        // Row 18 has one removed row below it and drops by one, taking its single cell to row 19.
        QCOMPARE(after[c][19], c == 0 ? before[0][18] : clBlack);
        for (int r = 2; r <= 18; ++r) {
            // Rows 0 to 16 have both removed rows below them and drop by two, so new row 18 is old
            // row 16.
            QCOMPARE(after[c][r], before[c][r - 2]);
        }
        QCOMPARE(after[c][0], clBlack);
        QCOMPARE(after[c][1], clBlack);
    }
}

void TestPool::removeFourRows() {
    BrixelPool pool(10, 20);
    // Four adjacent full rows: old rows 0 to 15 must land on 4 to 19, which fails if a row that
    // has just moved down is skipped or moved again.
    for (int r = 16; r < 20; ++r) {
        FillRow(pool, r);
    }
    PlaceAt(pool, 3, 0, 2, 12);
    PlaceAt(pool, 0, 0, 7, 0);
    const Snapshot before = Take(pool);
    QCOMPARE(pool.RemoveFullRows(), 4);
    const Snapshot after = Take(pool);
    for (int c = 0; c < 10; ++c) {
        for (int r = 4; r < 20; ++r) {
            QCOMPARE(after[c][r], before[c][r - 4]);
        }
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(after[c][r], clBlack);
        }
    }
}

void TestPool::topRowMovesDown() {
    BrixelPool pool(10, 20);
    PlaceAt(pool, 4, 0, 6, 0); // turquoise with a cell in row 0, column 7
    FillRow(pool, 19);
    // The pointer is kept to compare identity later, which a colour snapshot could not show.
    const BrixelItem* top = pool.Cell(7, 0);
    QVERIFY(top);
    QCOMPARE(pool.RemoveFullRows(), 1);
    QCOMPARE(pool.Cell(7, 1), top); // the same item, moved, not remade
    QCOMPARE(pool.Cell(7, 1)->Color, clWebMediumTurquoise);
    for (int c = 0; c < 10; ++c) {
        // Row 0 has no row above to copy from, so it must be emptied explicitly or the moved item
        // would appear in both rows.
        QVERIFY(!pool.Cell(c, 0));
    }
}

void TestPool::flashRow_data() {
    QTest::addColumn<int>("shade");
    QTest::addColumn<TColor>("color");
    // The greys have three equal bytes, so the channel order inside TColor does not affect them.
    QTest::newRow("0") << 0 << TColor(0xF0F0F0);
    QTest::newRow("1") << 1 << TColor(0xC8C8C8);
    QTest::newRow("2") << 2 << TColor(0x969696);
    QTest::newRow("3") << 3 << TColor(0x646464);
    QTest::newRow("4") << 4 << TColor(0x323232);
    // Shades outside 0 to 4 give white, on both sides of the range.
    QTest::newRow("5") << 5 << clWhite;
    QTest::newRow("7") << 7 << clWhite;
    QTest::newRow("negative") << -1 << clWhite;
}

void TestPool::flashRow() {
    QFETCH(int, shade);
    QFETCH(TColor, color);
    Frame f;
    BrixelPool pool(10, 20);
    FillRow(pool, 15);
    pool.Paint(f.canvas());
    // A true result means the row was full and was painted.
    QVERIFY(pool.FlashRow(f.canvas(), 15, shade));
    for (int c = 0; c < 10; ++c) {
        QVERIFY_RECT(f.canvas(), Bounds(CellLeft(c), CellTop(15), 15, 15), color);
        QCOMPARE_PIXEL(f.canvas(), CellLeft(c) - 1, CellTop(15), clBlack); // free pixels stay
    }
    QVERIFY_RECT(f.canvas(), Rect(1, CellTop(15) - 1, 161, CellTop(15)), clBlack);
    QVERIFY_RECT(f.canvas(), Rect(1, CellTop(16) - 1, 161, CellTop(16)), clBlack);
}

void TestPool::flashRowNotFullPaintsNothing() {
    Frame f;
    BrixelPool pool(10, 20);
    // Row 19 is first filled and then cleared, so fullness has to follow the current cells and not
    // an earlier state.
    FillRow(pool, 19);
    pool.ClearRow(19);
    PlaceAt(pool, 0, 1, 0, 18);
    PlaceAt(pool, 0, 1, 4, 18);
    // Clears rows 16 to 18 but not 19, so the two bars in columns 0 to 7 remain.
    PutCell(pool, 9, 19); // row 19: every column but 8
    QVERIFY(!pool.IsRowFull(19));
    pool.Paint(f.canvas());
    // A copy of the painted board, because FlashRow draws on the same bitmap it is compared with.
    TBitmap before;
    before.SetSize(170, 330);
    before.Canvas().Draw(0, 0, f.bitmap);
    QVERIFY(!pool.FlashRow(f.canvas(), 19, 2));
    QVERIFY(SameImage(before.Canvas(), f.canvas(), Rect(0, 0, 170, 330)));
}

void TestPool::bannerGeometry_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::newRow("pause") << " Pause " << 20;
    QTest::newRow("end") << " End Game " << 20;
    QTest::newRow("small") << " x " << 10;
}

void TestPool::bannerGeometry() {
    QFETCH(QString, text);
    QFETCH(int, size);
    Frame f;
    BrixelPool pool(10, 20);
    pool.Paint(f.canvas());
    TCanvas& c = f.canvas();
    c.Font.Size = size;
    c.Font.Style = fsBold;
    // Measured with the size and bold style expected of the banner, since the box is derived from
    // the text's extent.
    const int w = c.TextWidth(text.toStdString());
    const int h = c.TextHeight(text.toStdString());
    c.Font.Size = 3; // the banner sets its own size
    pool.PaintBanner(c, text.toStdString(), size);
    // Centres the text on the 162 by 322 board. The division truncates, so an odd remainder leaves
    // the extra pixel right or below.
    const int x = (162 - w) / 2, y = (322 - h) / 2;
    QVERIFY_RECT(c, Rect(x + 1, y + 1, x + w, y + 2), clWhite);         // top
    QVERIFY_RECT(c, Rect(x + 1, y + h - 1, x + w, y + h), clWhite);     // bottom
    QVERIFY_RECT(c, Rect(x + 1, y + 1, x + 2, y + h), clWhite);         // left
    QVERIFY_RECT(c, Rect(x + w - 1, y + 1, x + w, y + h), clWhite);     // right
    // Each text starts with a blank, so no letter should touch this column and the plain box
    // colour can be checked.
    QVERIFY_RECT(c, Rect(x + 2, y + 2, x + 3, y + h - 1), clWebTomato); // under the leading blank
    QVERIFY_RECT(c, Rect(x, y, x + 1, y + h), clBlack);                 // text cell's first column
    QVERIFY_RECT(c, Rect(x, y, x + w, y + 1), clBlack);
    // Letters are drawn on the tomato box.
    int letters = 0;
    for (int yy = y + 2; yy < y + h - 1; ++yy) {
        for (int xx = x + 2; xx < x + w - 1; ++xx) {
            letters += c.Pixel(xx, yy) != clWebTomato;
        }
    }
    // A low threshold instead of an exact count, because the number of letter pixels depends on
    // the font used.
    QVERIFY(letters > 10);
    // The banner leaves its settings on the canvas.
    QCOMPARE(c.Font.Size, size);
    QCOMPARE(c.Font.Color, clWhite);
    QCOMPARE(c.Pen.Color, clWhite);
    QCOMPARE(c.Brush.Color, clWebTomato);
    QCOMPARE(c.Brush.Style, bsSolid);
}

void TestPool::outOfRangeAccessThrows_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::newRow("column -1") << -1 << 0;
    QTest::newRow("column 10") << 10 << 5;
    QTest::newRow("row -1") << 3 << -1;
    QTest::newRow("row 20") << 3 << 20;
}

void TestPool::outOfRangeAccessThrows() {
    QFETCH(int, column);
    QFETCH(int, row);
    BrixelPool pool(10, 20);
    try {
        (void)pool.Cell(column, row);
        QFAIL("no exception");
    } catch (const ERangeError& e) {
        const QString message = QString::fromStdString(e.Message());
        // The message must name both coordinates, including the one that was in range.
        QVERIFY2(message.contains(QStringLiteral("column %1").arg(column)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("row %1").arg(row)), qPrintable(message));
    }
    if (row >= 0 && row < 20) {
        // The column is the bad value here. IsRowFull returns false on an empty board, so the ||
        // goes on to Cell, which throws.
        QVERIFY_EXCEPTION_THROWN(pool.IsRowFull(row) || pool.Cell(column, row), ERangeError);
    } else {
        QVERIFY_EXCEPTION_THROWN(pool.ClearRow(row), ERangeError);
        Frame f;
        QVERIFY_EXCEPTION_THROWN(pool.FlashRow(f.canvas(), row, 0), ERangeError);
    }
}

void TestPool::placeOutsideChangesNothing() {
    BrixelPool pool(10, 20);
    PlaceAt(pool, 2, 0, 0, 0);
    const Snapshot before = Take(pool);
    BrixelFigure bar(0, 1); // box row 1, columns 0..3
    bar.Column = 8;         // columns 8..11: two cells on the board, two outside
    bar.Row = 3;
    // Columns 8 and 9 could be written before column 10 is found to be outside. The unchanged
    // snapshot requires the check to cover the whole figure before any cell is set.
    QVERIFY_EXCEPTION_THROWN(pool.Place(bar), ERangeError);
    QVERIFY(Take(pool) == before);
}

void TestPool::boardNeedsCells() {
    // One case with zero columns and one with negative rows; the 1 by 1 board below is accepted,
    // and its empty row does not count as full.
    QVERIFY_EXCEPTION_THROWN(BrixelPool(0, 20), ERangeError);
    QVERIFY_EXCEPTION_THROWN(BrixelPool(10, -1), ERangeError);
    BrixelPool one(1, 1);
    QCOMPARE(one.RemoveFullRows(), 0);
}

// Supplies main with the application object and runs the slots. The moc include after it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPool)
#include "test_pool.moc"
