#pragma once

#include "BrixelTypes.h"
#include "Canvas.h"
#include "Types.h"

#include <memory>
#include <string>
#include <vector>

class BrixelFigure;

// Cell geometry: each cell has a 16-pixel pitch with a 15 by 15 face; the
// first face starts two pixels in, after the outline and one free pixel.
constexpr int CellLeft(int column) {
    return column * 16 + 2;
}
constexpr int CellTop(int row) {
    return row * 16 + 2;
}
constexpr int kCellPitch = 16;
constexpr int kFaceSize = 15;

// Dark bottom and right edge, light top and left edge of a face.
void PaintBevel(int left, int top, TCanvas& canvas, TColor color);
// A face filled with its colour and bevelled, its top-left at (left, top).
// Every face is drawn like the first cell's and moved whole by device
// pixels, so at a scale where (left, top) falls between device pixels (a
// falling figure, the next figure's box) it is still the same picture as on
// the board's grid.
void PaintFace(int left, int top, TCanvas& canvas, TColor color);
// The face's pixels in one colour, as PaintFace places them: for erasing a
// face and for the row flash's shades.
void FillFace(int left, int top, TCanvas& canvas, TColor color);

constexpr TColor kStripeColor = 0x464646;
TColor FlashShade(unsigned int shade);

// An occupied cell: the colour of the figure that was locked there.
class BrixelItem {
public:
    explicit BrixelItem(TColor color) : Color(color) {}
    const TColor Color;

    void PaintCell(int left, int top, TCanvas& canvas) const;
    void PaintShade(int left, int top, TCanvas& canvas, unsigned int shade) const;
};

// The board of locked cells. Cells are addressed [column][row]; every access
// checks its indices and throws ERangeError outside the board.
class BrixelPool {
public:
    BrixelPool(int columns, int rows);
    ~BrixelPool();
    BrixelPool(const BrixelPool&) = delete;
    BrixelPool& operator=(const BrixelPool&) = delete;

    BrixelPoolStyle Style = stEmpty;
    const int Columns;
    const int Rows;

    // The item in a cell, or null for an empty cell.
    const BrixelItem* Cell(int column, int row) const;

    TRect BoundsRect() const;
    void Paint(TCanvas& canvas) const;
    void PaintLines(TCanvas& canvas) const;
    void PaintStripes(TCanvas& canvas) const;

    bool Fits(int column, int row, const BrixelFigure& figure) const;
    bool FitsTurned(int column, int row, int rotation, const BrixelFigure& figure) const;
    void Place(const BrixelFigure& figure);

    bool IsRowFull(int row) const;
    int RemoveFullRows();
    void ClearRow(int row);
    void Clear();

    bool FlashRow(TCanvas& canvas, int row, int shade) const;
    void PaintBanner(TCanvas& canvas, const std::string& text, int size) const;
    void PaintPause(TCanvas& canvas) const;
    void PaintEndGame(TCanvas& canvas) const;

private:
    std::unique_ptr<BrixelItem>& Slot(int column, int row);
    const std::unique_ptr<BrixelItem>& Slot(int column, int row) const;

    std::vector<std::unique_ptr<BrixelItem>> cells_; // Columns x Rows, column-major
};
