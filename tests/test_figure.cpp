/*
 * Checks a falling figure by comparing the cells it fills, the random numbers it uses up and the
 * pixels it draws with values written out here. CellsOf and BoardCells reduce a figure to a set of
 * (x, y) pairs, from its own 4 by 4 box or from a board it was placed on, so whole shapes compare
 * at once. Qt Test runs the private slots, and a slot ending in _data fills the table whose rows
 * its namesake runs through. The painting tests draw on bitmaps in memory and read them back.
 */
#include "BrixelFigure.h"
#include "BrixelPool.h"
#include "Exceptions.h"
#include "PixelHelpers.h"
#include "Random.h"

#include "QtPlatform.h"

#include <QtTest>

#include <algorithm>
#include <set>
#include <utility>

namespace {

using Cells = std::set<std::pair<int, int>>; // box (x, y)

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
    // 1), the cell on its right.
    Cells turned;
    for (auto [x, y] : cells) {
        turned.insert({cx - (y - cy), cy + (x - cx)});
    }
    return turned;
}

Cells BoardCells(const BrixelFigure& f) {
    BrixelPool pool(10, 20);
    // The figure stays where its constructor put it, so the result also depends on the starting
    // Row and Column.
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

class TestFigure : public QObject {
    Q_OBJECT

private slots:
    // Text goes through Qt's font engine, as in the game.
    void initTestCase() { InstallQtPlatform(); }
    void everyRotationHasFourCells();
    void rotationRelations_data();
    void rotationRelations();
    void shapesMatchTheirDescriptions();
    void colours_data();
    void colours();
    void newFigureTakesTwoNumbers_data();
    void newFigureTakesTwoNumbers();
    void seededFigures_data();
    void seededFigures();
    void placesOnBoard();
    void rotationWraps();
    void paintPlaceAndRect();
    void eraseStripes_data();
    void eraseStripes();
    void previewIgnoresPlace();
    void badKindThrows();
};

void TestFigure::everyRotationHasFourCells() {
    for (int kind = 0; kind < BrixelFigure::kKinds; ++kind) {
        const BrixelFigure f(kind, 0);
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(CellsOf(f, r).size(), std::size_t(4));
            int ones = 0, others = 0;
            for (int x = 0; x < 4; ++x) {
                for (int y = 0; y < 4; ++y) {
                    // The comparisons add up as 0 or 1. This counts the raw table entries, where
                    // CellsOf sees only what Filled makes of them.
                    ones += f.Shape()[x][y][r] == 1;
                    others += f.Shape()[x][y][r] > 1;
                }
            }
            QCOMPARE(ones, 4);
            QCOMPARE(others, 0);
        }
    }
}

// Only the "turn" rows use cx and cy, as the box cell that stays in place; the zeros in the other
// rows are fillers.
void TestFigure::rotationRelations_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<int>("cx");
    QTest::addColumn<int>("cy");
    QTest::newRow("bar") << 0 << "pairs" << 0 << 0;
    QTest::newRow("square") << 1 << "same" << 0 << 0;
    QTest::newRow("skew left") << 2 << "pairs" << 0 << 0;
    QTest::newRow("skew right") << 3 << "pairs" << 0 << 0;
    QTest::newRow("foot right") << 4 << "turn" << 1 << 1;
    QTest::newRow("foot left") << 5 << "turn" << 2 << 1;
    QTest::newRow("nub") << 6 << "turn" << 1 << 1;
    QTest::newRow("ring") << 7 << "same" << 0 << 0;
}

void TestFigure::rotationRelations() {
    QFETCH(int, kind);
    QFETCH(QString, relation);
    QFETCH(int, cx);
    QFETCH(int, cy);
    const BrixelFigure f(kind, 0);
    if (relation == "same") {
        for (int r = 1; r < 4; ++r) {
            QVERIFY(CellsOf(f, r) == CellsOf(f, 0));
        }
    } else if (relation == "pairs") {
        QVERIFY(CellsOf(f, 0) == CellsOf(f, 2));
        QVERIFY(CellsOf(f, 1) == CellsOf(f, 3));
        QVERIFY(CellsOf(f, 0) != CellsOf(f, 1));
        // Upright in 0 and 2 (three rows or more), lying in 1 and 3.
        std::set<int> rows0, rows1;
        for (auto [x, y] : CellsOf(f, 0))
            rows0.insert(y);
        for (auto [x, y] : CellsOf(f, 1))
            rows1.insert(y);
        // For the bar this compares 4 rows with 1, so swapping the upright and the lying pair
        // would fail although both pairs still match.
        QVERIFY(rows0.size() > rows1.size());
    } else {
        // Going on from rotation 3 to 0 closes the circle. For the nub, (0, 1), (1, 1), (2, 1),
        // (1, 0) turn about (1, 1) into (1, 0), (1, 1), (1, 2), (2, 1).
        for (int r = 0; r < 4; ++r) {
            QVERIFY2(TurnClockwise(CellsOf(f, r), cx, cy) == CellsOf(f, (r + 1) % 4),
                     qPrintable(QStringLiteral("rotation %1 to %2").arg(r).arg((r + 1) % 4)));
        }
    }
}

// Rotation 0 of each kind checked against its description in words, and the
// lying skews by which side their upper pair is on.
void TestFigure::shapesMatchTheirDescriptions() {
    auto column = [](const Cells& cells, int x) {
        std::set<int> ys;
        for (auto [cx, cy] : cells) {
            if (cx == x)
                ys.insert(cy);
        }
        return ys;
    };
    auto leftmost = [](const Cells& cells, int y) {
        // 9 lies beyond the box's columns 0 to 3, so the first cell found in the row replaces it.
        int best = 9;
        for (auto [cx, cy] : cells) {
            if (cy == y)
                best = std::min(best, cx);
        }
        return best;
    };
    // Upright bar of four; 2 by 2 square; ring around an empty centre.
    QVERIFY(column(CellsOf(BrixelFigure(0, 0), 0), 1) == (std::set<int>{0, 1, 2, 3}));
    // Braces do not group for the preprocessor; the parentheses around the set keep its commas
    // from splitting the macro's argument.
    QVERIFY(CellsOf(BrixelFigure(1, 0), 0) == (Cells{{1, 0}, {2, 0}, {1, 1}, {2, 1}}));
    QVERIFY(CellsOf(BrixelFigure(7, 0), 0) == (Cells{{1, 0}, {0, 1}, {2, 1}, {1, 2}}));
    // Skews: lying, the upper pair is on the left (2) or on the right (3).
    for (int kind : {2, 3}) {
        const Cells lying = CellsOf(BrixelFigure(kind, 0), 1);
        std::set<int> rows;
        for (auto [x, y] : lying)
            rows.insert(y);
        // Has to come before the next line, which dereferences both ends of the set; a failed
        // check leaves the test function.
        QCOMPARE(rows.size(), std::size_t(2));
        // y grows downwards, so the first row in the set is the upper one.
        QCOMPARE(leftmost(lying, *rows.begin()) < leftmost(lying, *rows.rbegin()), kind == 2);
    }
    // Bar of three with a foot at the bottom: to the right (4), to the left (5).
    for (int kind : {4, 5}) {
        const Cells cells = CellsOf(BrixelFigure(kind, 0), 0);
        int barX = -1;
        for (int x = 0; x < 4; ++x) {
            if (column(cells, x).size() == 3)
                barX = x;
        }
        // Without a column of three cells barX is still -1, and the next line would dereference
        // the end of an empty set.
        QVERIFY(barX >= 0);
        const int bottom = *column(cells, barX).rbegin();
        QVERIFY(cells.count({barX + (kind == 4 ? 1 : -1), bottom}));
    }
    // Lying bar of three with a nub upwards in the middle.
    QVERIFY(CellsOf(BrixelFigure(6, 0), 0) == (Cells{{0, 1}, {1, 1}, {2, 1}, {1, 0}}));
}

void TestFigure::colours_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<TColor>("color");
    // TColor has red in its lowest byte: 0x4763FF is red 255, green 99, blue 71, the clWebTomato
    // that the painting test finds for kind 0.
    QTest::newRow("0") << 0 << TColor(0x4763FF);
    QTest::newRow("1") << 1 << TColor(0xFF901E);
    QTest::newRow("2") << 2 << TColor(0x008CFF);
    QTest::newRow("3") << 3 << TColor(0x00D7FF);
    QTest::newRow("4") << 4 << TColor(0xCCD148);
    QTest::newRow("5") << 5 << TColor(0x32CD32);
    QTest::newRow("6") << 6 << TColor(0xF0FBFF);
    QTest::newRow("7") << 7 << TColor(0x800000);
}

void TestFigure::colours() {
    QFETCH(int, kind);
    QFETCH(TColor, color);
    BrixelFigure f(0, 0);
    // Starting from a finished figure of kind 0 shows that MakeShape replaces the colour along
    // with the shape.
    f.MakeShape(kind);
    QCOMPARE(f.Color(), color);
    QCOMPARE(f.Kind(), kind);
}

void TestFigure::newFigureTakesTwoNumbers_data() {
    QTest::addColumn<quint32>("seed");
    QTest::newRow("0") << quint32(0);
    QTest::newRow("1") << quint32(1);
    QTest::newRow("time-like") << quint32(1797300000);
    QTest::newRow("max") << quint32(0xFFFFFFFF);
}

void TestFigure::newFigureTakesTwoNumbers() {
    QFETCH(quint32, seed);
    TRandom expected(seed);
    const int first = expected.Next();
    const int second = expected.Next();

    TRandom random(seed);
    const BrixelFigure f(random);
    // Equal seeds afterwards mean that the constructor drew exactly as many numbers as the twin
    // generator, two.
    QCOMPARE(random.Seed(), expected.Seed());
    // The remainder runs from 0 to 6, so kind 7, the ring, does not come from the random
    // constructor.
    QCOMPARE(f.Kind(), first % 7);
    QCOMPARE(f.Rotation(), second % 4);
    QCOMPARE(f.Row, 0);
    QCOMPARE(f.Column, 3);
    QCOMPARE(f.Offset(), 0);
    QCOMPARE(f.PaintRect(), TRect{});
    QCOMPARE(f.EraseRect(), TRect{});
}

void TestFigure::seededFigures_data() {
    // Worked out apart from the game's code: kind = first number % 7,
    // rotation = second number % 4, numbers from the runtime's generator.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("figures"); // kind/rotation of the first five
    QTest::newRow("0") << quint32(0) << "0/2 4/2 5/0 5/3 3/0";
    QTest::newRow("1") << quint32(1) << "3/2 6/2 1/1 4/3 2/2";
    QTest::newRow("20261215") << quint32(20261215) << "3/1 2/0 2/2 2/3 1/1";
    QTest::newRow("time-like") << quint32(1797300000) << "4/1 2/2 6/0 5/3 1/1";
    QTest::newRow("max") << quint32(0xFFFFFFFF) << "4/1 3/2 3/3 0/3 4/3";
}

// The test above has TRandom on both sides and would pass with any generator; the fixed strings
// here pin the sequence itself. One generator serves all five figures, so each continues where the
// last one stopped.
void TestFigure::seededFigures() {
    QFETCH(quint32, seed);
    QFETCH(QString, figures);
    TRandom random(seed);
    QStringList drawn;
    for (int i = 0; i < 5; ++i) {
        const BrixelFigure f(random);
        drawn << QStringLiteral("%1/%2").arg(f.Kind()).arg(f.Rotation());
    }
    QCOMPARE(drawn.join(' '), figures);
}

void TestFigure::placesOnBoard() {
    // Box column 1 plus the starting Column 3 gives board column 4.
    QVERIFY(BoardCells(BrixelFigure(0, 0)) == (Cells{{4, 0}, {4, 1}, {4, 2}, {4, 3}}));
    QVERIFY(BoardCells(BrixelFigure(0, 1)) == (Cells{{3, 1}, {4, 1}, {5, 1}, {6, 1}}));
    for (int r = 0; r < 4; ++r) {
        QVERIFY(BoardCells(BrixelFigure(1, r)) == (Cells{{4, 0}, {5, 0}, {4, 1}, {5, 1}}));
    }
}

void TestFigure::rotationWraps() {
    BrixelFigure f(4, 3);
    f.RotateForward();
    QCOMPARE(f.Rotation(), 0);
    f.RotateBackward();
    QCOMPARE(f.Rotation(), 3);
    for (int start = 0; start < 4; ++start) {
        BrixelFigure g(5, start);
        for (int i = 0; i < 4; ++i)
            g.RotateForward();
        QCOMPARE(g.Rotation(), start);
        for (int i = 0; i < 4; ++i)
            g.RotateBackward();
        QCOMPARE(g.Rotation(), start);
    }
}

void TestFigure::paintPlaceAndRect() {
    TBitmap bitmap;
    bitmap.SetSize(170, 330);
    BrixelFigure f(0, 0);
    f.Paint(bitmap.Canvas());
    // Cells lie 16 pixels apart from a margin of 2, with faces 15 wide: the left edge is 2 + 4 *
    // 16 = 66, the right 66 + 15 = 81, the bottom 2 + 3 * 16 + 15 = 65. Right and bottom are
    // exclusive.
    QCOMPARE(f.PaintRect(), Rect(66, 2, 81, 65));
    QCOMPARE(f.EraseRect(), TRect{});

    f.Row = 2;
    for (int i = 0; i < 5; ++i)
        f.StepOffset();
    QCOMPARE(f.Offset(), 5);
    // A fresh bitmap is needed because Paint does not clear the old place: the first bar still
    // covers the row at y 38, which is expected white below.
    TBitmap moved;
    moved.SetSize(170, 330);
    f.Paint(moved.Canvas());
    // Box cell (1, 0) at Row 2, Column 3, Offset 5.
    QVERIFY_RECT(moved.Canvas(), Rect(67, 40, 80, 53), clWebTomato);
    // The light edge is halfway from the face colour to white: (99 + 255) / 2 = 177 and (71 + 255)
    // / 2 = 163. The dark edge below halves the colour: 255, 99, 71 become 127, 49, 35.
    QCOMPARE_PIXEL(moved.Canvas(), 66, 39, RGB(255, 177, 163));
    QCOMPARE_PIXEL(moved.Canvas(), 80, 53, RGB(127, 49, 35));
    QVERIFY_RECT(moved.Canvas(), Rect(66, 38, 81, 39), clWhite);
    // The top is 2 + 2 * 16 + 5 = 39, and the bar's height of 63 ends it at 102.
    QCOMPARE(f.PaintRect(), Rect(66, 39, 81, 102));
    f.ResetOffset();
    QCOMPARE(f.Offset(), 0);
}

void TestFigure::eraseStripes_data() {
    QTest::addColumn<bool>("stripes");
    QTest::newRow("stripes") << true;
    QTest::newRow("plain") << false;
}

void TestFigure::eraseStripes() {
    QFETCH(bool, stripes);
    TBitmap bitmap;
    bitmap.SetSize(170, 330);
    BrixelFigure square(1, 0); // box columns 1 and 2
    square.Column = 2;         // board columns 3 and 4
    square.Row = 4;
    square.StepOffset();
    square.Paint(bitmap.Canvas());
    const TRect painted = square.PaintRect();
    square.Erase(bitmap.Canvas(), stripes);
    QCOMPARE(square.PaintRect(), painted);
    // The top of row 4 is 2 + 4 * 16 = 66, and the one step of offset makes it 67. The rectangle
    // spans both columns, including the gap between them.
    QCOMPARE(square.EraseRect(), Rect(50, 67, 81, 98));
    for (int row : {4, 5}) {
        // The erased squares follow the figure's offset of one pixel, not the board's grid.
        const int top = CellTop(row) + 1;
        // Column 3 is black in both runs; of these two columns only column 4 takes the stripe
        // colour.
        QVERIFY_RECT(bitmap.Canvas(), Bounds(CellLeft(3), top, 15, 15), clBlack);
        QVERIFY_RECT(bitmap.Canvas(), Bounds(CellLeft(4), top, 15, 15),
                     stripes ? kStripeColor : clBlack);
    }
    // The free pixel column between the faces was never touched.
    QCOMPARE_PIXEL(bitmap.Canvas(), CellLeft(4) - 1, CellTop(4) + 3, clWhite);
}

void TestFigure::previewIgnoresPlace() {
    TBitmap bitmap;
    bitmap.SetSize(200, 200);
    BrixelFigure f(3, 0); // cells (1,0), (1,1), (2,1), (2,2)
    // Row, Column and the offset get unusual values, so a preview that used them would land away
    // from the expected pixels.
    f.Row = 7;
    f.Column = -1;
    f.StepOffset();
    f.PaintPreview(Point(100, 50), bitmap.Canvas());
    for (auto [x, y] : CellsOf(f, 0)) {
        // The preview keeps a margin of 2 from the given point: box cell (2, 2) starts at 102 + 32
        // = 134 across and 52 + 32 = 84 down. The check leaves out the one-pixel edges.
        const int l = 102 + 16 * x, t = 52 + 16 * y;
        QVERIFY_RECT(bitmap.Canvas(), Rect(l + 1, t + 1, l + 14, t + 14), clWebGold);
    }
    QVERIFY_RECT(bitmap.Canvas(), Bounds(102, 52, 15, 15), clWhite); // (0, 0) is empty
    // Drawing a preview must not count as painting on the board, so both rectangles stay empty.
    QCOMPARE(f.PaintRect(), TRect{});
    QCOMPARE(f.EraseRect(), TRect{});
    QCOMPARE(f.Row, 7);
    QCOMPARE(f.Offset(), 1);
}

void TestFigure::badKindThrows() {
    // Valid kinds are 0 to 7 and valid rotations 0 to 3; the values tried lie just outside.
    QVERIFY_EXCEPTION_THROWN(BrixelFigure(8, 0), ERangeError);
    QVERIFY_EXCEPTION_THROWN(BrixelFigure(-1, 0), ERangeError);
    QVERIFY_EXCEPTION_THROWN(BrixelFigure(0, 4), ERangeError);
    BrixelFigure f(2, 1);
    QVERIFY_EXCEPTION_THROWN(f.MakeShape(9), ERangeError);
    // MakeShape must refuse the kind before it changes the figure, or a caught error would leave
    // it half changed.
    QCOMPARE(f.Kind(), 2); // unchanged
    QVERIFY_EXCEPTION_THROWN((void)f.Filled(0, 0, 4), ERangeError);
}

// Supplies main with an application object. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFigure)
#include "test_figure.moc"
