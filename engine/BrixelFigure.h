#pragma once

#include "Canvas.h"
#include "Random.h"
#include "Types.h"

#include <array>
#include <cstdint>

// The falling piece: four cells inside a 4 by 4 box, in one of four
// rotations. Row and Column place the box's top-left cell on the board;
// Offset draws the figure that many pixels below Row while it falls.
class BrixelFigure {
public:
    static constexpr int kKinds = 8; // kind 7 exists in the table but is never drawn
    static constexpr int kRandomKinds = 7;
    using ShapeTable =
        std::array<std::array<std::array<std::uint8_t, 4>, 4>, 4>; // [x][y][rotation]

    // A random figure: takes two numbers from the generator, kind first.
    explicit BrixelFigure(TRandom& random);
    BrixelFigure(int kind, int rotation);

    int Row = 0;
    int Column = 3;

    void MakeShape(int kind);
    void Paint(TCanvas& canvas);
    void Erase(TCanvas& canvas, bool stripes);
    void PaintPreview(TPoint origin, TCanvas& canvas) const;
    void RotateForward() { rotation_ = TurnedForward(); }
    void RotateBackward() { rotation_ = TurnedBackward(); }
    int TurnedForward() const { return rotation_ == 3 ? 0 : rotation_ + 1; }
    int TurnedBackward() const { return rotation_ == 0 ? 3 : rotation_ - 1; }
    void StepOffset() { ++offset_; }
    void ResetOffset() { offset_ = 0; }

    const ShapeTable& Shape() const { return shape_; }
    bool Filled(int x, int y, int rotation) const; // throws ERangeError for a bad index
    // The four filled box cells of a rotation, as (x, y), in the order x
    // then y; throws ERangeError for a bad rotation.
    using CellList = std::array<TPoint, 4>;
    const CellList& Cells(int rotation) const;
    int Kind() const { return kind_; }
    int Rotation() const { return rotation_; }
    int Offset() const { return offset_; }
    TColor Color() const { return color_; }
    const TRect& EraseRect() const { return eraseRect_; }
    const TRect& PaintRect() const { return paintRect_; }

private:
    TRect FacesRect() const;
    // Calls fn(x, y) for each filled box cell of the current rotation.
    template <typename CellFn> void ForEachCell(CellFn&& fn) const {
        for (const TPoint& cell : cells_[rotation_]) {
            fn(cell.x, cell.y);
        }
    }

    ShapeTable shape_{};
    std::array<CellList, 4> cells_{}; // from shape_, for the many place tests and paints
    std::array<TRect, 4> boxes_{};    // the box cells the four span, right and bottom exclusive
    TRect eraseRect_{};
    TRect paintRect_{};
    int kind_ = 0;
    int rotation_ = 0;
    int offset_ = 0;
    TColor color_ = clBlack;
};
