/*
 * Builds the falling piece from a text table of shapes and draws or erases it on a canvas.
 * MakeShape derives what the other methods read: the filled flags, and each rotation's cell list
 * and bounding box. Paint and Erase place the current rotation's cells by Row, Column and the
 * pixel offset, and record the rectangle they cover, from which the game works out what to copy to
 * the window. Whether a position is free is for the caller to test.
 */
#include "BrixelFigure.h"

#include "BrixelPool.h"
#include "Exceptions.h"

#include <algorithm>
#include <string>

namespace {

// Four rotations per kind, each as four box rows from the top; '#' is a
// filled cell, the characters of a row are box columns 0 to 3.
constexpr const char* kShapes[BrixelFigure::kKinds][4][4] = {
    {{".#..", ".#..", ".#..", ".#.."},
     {"....", "####", "....", "...."},
     {".#..", ".#..", ".#..", ".#.."},
     {"....", "####", "....", "...."}},
    {{".##.", ".##.", "....", "...."},
     {".##.", ".##.", "....", "...."},
     {".##.", ".##.", "....", "...."},
     {".##.", ".##.", "....", "...."}},
    {{"..#.", ".##.", ".#..", "...."},
     {".##.", "..##", "....", "...."},
     {"..#.", ".##.", ".#..", "...."},
     {".##.", "..##", "....", "...."}},
    {{".#..", ".##.", "..#.", "...."},
     {".##.", "##..", "....", "...."},
     {".#..", ".##.", "..#.", "...."},
     {".##.", "##..", "....", "...."}},
    {{".#..", ".#..", ".##.", "...."},
     {"....", "###.", "#...", "...."},
     {"##..", ".#..", ".#..", "...."},
     {"..#.", "###.", "....", "...."}},
    {{"..#.", "..#.", ".##.", "...."},
     {".#..", ".###", "....", "...."},
     {"..##", "..#.", "..#.", "...."},
     {"....", ".###", "...#", "...."}},
    {{".#..", "###.", "....", "...."},
     {".#..", ".##.", ".#..", "...."},
     {"....", "###.", ".#..", "...."},
     {".#..", "##..", ".#..", "...."}},
    {{".#..", "#.#.", ".#..", "...."},
     {".#..", "#.#.", ".#..", "...."},
     {".#..", "#.#.", ".#..", "...."},
     {".#..", "#.#.", ".#..", "...."}},
};

// Indexed by kind like kShapes, so both tables must keep the same order.
constexpr TColor kColors[BrixelFigure::kKinds] = {
    clWebTomato,          clWebDodgerBlue, clWebDarkOrange, clWebGold,
    clWebMediumTurquoise, clWebLimeGreen,  clCream,         clNavy,
};

} // namespace

BrixelFigure::BrixelFigure(TRandom& random) {
    MakeShape(random.Next() % kRandomKinds);
    rotation_ = random.Next() % 4;
}

BrixelFigure::BrixelFigure(int kind, int rotation) {
    MakeShape(kind);
    if (rotation < 0 || rotation > 3) {
        throw ERangeError("Figure rotation out of range: " + std::to_string(rotation));
    }
    rotation_ = rotation;
}

void BrixelFigure::MakeShape(int kind) {
    // Checked before anything is written, so a bad kind leaves the figure as it was.
    if (kind < 0 || kind >= kKinds) {
        throw ERangeError("Figure kind out of range: " + std::to_string(kind));
    }
    for (int r = 0; r < 4; ++r) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // The table is read by rotation, row, column but stored as [x][y][r], so x and y
                // change places here.
                shape_[x][y][r] = kShapes[kind][r][y][x] == '#' ? 1 : 0;
            }
        }
        // Every rotation of every kind has exactly four cells.
        int n = 0;
        TRect& box = boxes_[r];
        // Starts inside out, so the first filled cell sets all four edges. Kind 0 in rotation 0
        // fills column 1 of rows 0 to 3 and ends as left 1, top 0, right 2, bottom 4.
        box = Rect(4, 4, 0, 0);
        for (int x = 0; x < 4; ++x) {
            for (int y = 0; y < 4; ++y) {
                if (shape_[x][y][r] == 1) {
                    // The list has room for four cells; a shape with more would write past its
                    // end.
                    cells_[r][n++] = Point(x, y);
                    box = Rect(std::min(box.Left, x), std::min(box.Top, y),
                               std::max(box.Right, x + 1), std::max(box.Bottom, y + 1));
                }
            }
        }
    }
    kind_ = kind;
    color_ = kColors[kind];
}

bool BrixelFigure::Filled(int x, int y, int rotation) const {
    if (x < 0 || x > 3 || y < 0 || y > 3 || rotation < 0 || rotation > 3) {
        throw ERangeError("Figure box index out of range: x " + std::to_string(x) + ", y " +
                          std::to_string(y) + ", rotation " + std::to_string(rotation));
    }
    return shape_[x][y][rotation] == 1;
}

const BrixelFigure::CellList& BrixelFigure::Cells(int rotation) const {
    if (rotation < 0 || rotation > 3) {
        throw ERangeError("Figure rotation out of range: " + std::to_string(rotation));
    }
    return cells_[rotation];
}

TRect BrixelFigure::FacesRect() const {
    // The bounding rectangle of the four faces, from the box cells they
    // span; the same as growing it face by face.
    const TRect& box = boxes_[rotation_];
    // Right and Bottom are exclusive, so the last face starts at Right - 1 and kFaceSize is added
    // to reach its far edge.
    return Rect(CellLeft(Column + box.Left), CellTop(Row + box.Top) + offset_,
                CellLeft(Column + box.Right - 1) + kFaceSize,
                CellTop(Row + box.Bottom - 1) + offset_ + kFaceSize);
}

void BrixelFigure::Paint(TCanvas& canvas) {
    // Kept for PresentFigure, which copies the union of this and the erased rectangle, so one copy
    // covers both the old and the new place.
    paintRect_ = FacesRect();
    ForEachCell([&](int x, int y) {
        PaintFace(CellLeft(Column + x), CellTop(Row + y) + offset_, canvas, color_);
    });
}

// Works from the present position, rotation and offset, so it must run before any of them changes:
// the game erases, changes, then paints.
void BrixelFigure::Erase(TCanvas& canvas, bool stripes) {
    // Back to what the board paints under an empty cell: the stripe colour
    // in the even columns of the striped look, black everywhere else.
    eraseRect_ = FacesRect();
    ForEachCell([&](int x, int y) {
        // Parity goes by the board's column, not the box's: with Column 3, box column 1 is board
        // column 4 and gets the stripe colour.
        FillFace(CellLeft(Column + x), CellTop(Row + y) + offset_, canvas,
                 stripes && (Column + x) % 2 == 0 ? kStripeColor : clBlack);
    });
}

// Leaves out Row, Column and the offset and records no rectangle, so a preview does not affect
// what PresentFigure copies.
void BrixelFigure::PaintPreview(TPoint origin, TCanvas& canvas) const {
    ForEachCell([&](int x, int y) {
        PaintFace(origin.x + CellLeft(x), origin.y + CellTop(y), canvas, color_);
    });
}
