#include "BrixelPool.h"

#include "BrixelFigure.h"
#include "Exceptions.h"

#include <string>

namespace {

TColor DarkEdge(TColor c) {
    return RGB(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2);
}

TColor LightEdge(TColor c) {
    return RGB((GetRValue(c) + 255) / 2, (GetGValue(c) + 255) / 2, (GetBValue(c) + 255) / 2);
}

constexpr TColor kShades[] = {0xF0F0F0, 0xC8C8C8, 0x969696, 0x646464, 0x323232};

} // namespace

void PaintBevel(int left, int top, TCanvas& canvas, TColor color) {
    // LineTo leaves out its end point, so the two edges meet without overlap:
    // bottom-left and top-right corners dark, top-left light.
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = DarkEdge(color);
    canvas.MoveTo(left + 14, top + 14);
    canvas.LineTo(left - 1, top + 14);
    canvas.MoveTo(left + 14, top + 14);
    canvas.LineTo(left + 14, top - 1);
    canvas.Pen.Color = LightEdge(color);
    canvas.MoveTo(left, top);
    canvas.LineTo(left, top + 14);
    canvas.MoveTo(left, top);
    canvas.LineTo(left + 14, top);
}

namespace {

// Draws at (left, top) as at the first cell of the grid.
class TFacePlacement {
public:
    TFacePlacement(TCanvas& canvas, int left, int top) : canvas_(canvas) {
        canvas_.PlaceLike(Point(left, top), Point(CellLeft(0), CellTop(0)));
    }
    ~TFacePlacement() { canvas_.PlacePlainly(); }
    TFacePlacement(const TFacePlacement&) = delete;
    TFacePlacement& operator=(const TFacePlacement&) = delete;

private:
    TCanvas& canvas_;
};

} // namespace

void FillFace(int left, int top, TCanvas& canvas, TColor color) {
    const TFacePlacement placed(canvas, left, top);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = color;
    canvas.FillRect(Bounds(left, top, kFaceSize, kFaceSize));
}

void PaintFace(int left, int top, TCanvas& canvas, TColor color) {
    const TFacePlacement placed(canvas, left, top);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = color;
    canvas.FillRect(Bounds(left, top, kFaceSize, kFaceSize));
    PaintBevel(left, top, canvas, color);
}

TColor FlashShade(unsigned int shade) {
    return shade < std::size(kShades) ? kShades[shade] : clWhite;
}

void BrixelItem::PaintCell(int left, int top, TCanvas& canvas) const {
    PaintFace(left, top, canvas, Color);
}

void BrixelItem::PaintShade(int left, int top, TCanvas& canvas, unsigned int shade) const {
    FillFace(left, top, canvas, FlashShade(shade));
}

namespace {

// A board without cells would have every row "full" and remove rows forever.
int CheckedSize(int size, const char* what) {
    if (size < 1) {
        throw ERangeError(std::string("Board needs at least one ") + what + ", got " +
                          std::to_string(size));
    }
    return size;
}

} // namespace

BrixelPool::BrixelPool(int columns, int rows)
    : Columns(CheckedSize(columns, "column")), Rows(CheckedSize(rows, "row")),
      cells_(std::size_t(Columns) * std::size_t(Rows)) {}

BrixelPool::~BrixelPool() = default;

std::unique_ptr<BrixelItem>& BrixelPool::Slot(int column, int row) {
    if (column < 0 || column >= Columns || row < 0 || row >= Rows) {
        throw ERangeError("Board cell out of range: column " + std::to_string(column) + ", row " +
                          std::to_string(row));
    }
    return cells_[std::size_t(column) * std::size_t(Rows) + std::size_t(row)];
}

const std::unique_ptr<BrixelItem>& BrixelPool::Slot(int column, int row) const {
    return const_cast<BrixelPool*>(this)->Slot(column, row);
}

const BrixelItem* BrixelPool::Cell(int column, int row) const {
    return Slot(column, row).get();
}

TRect BrixelPool::BoundsRect() const {
    return Rect(0, 0, Columns * kCellPitch + 2, Rows * kCellPitch + 2);
}

void BrixelPool::Paint(TCanvas& canvas) const {
    const TRect bounds = BoundsRect();
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clBlack;
    canvas.FillRect(bounds);
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = clGray;
    canvas.Rectangle(0, 0, bounds.Width(), bounds.Height());
    for (int column = 0; column < Columns; ++column) {
        for (int row = 0; row < Rows; ++row) {
            if (const BrixelItem* item = Cell(column, row)) {
                item->PaintCell(CellLeft(column), CellTop(row), canvas);
            }
        }
    }
    if (Style == stLines) {
        PaintLines(canvas);
    } else if (Style == stPool) {
        PaintStripes(canvas);
    }
}

void BrixelPool::PaintLines(TCanvas& canvas) const {
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = clGray;
    for (int i = 1; i < Columns; ++i) {
        canvas.MoveTo(i * kCellPitch + 1, 1);
        canvas.LineTo(i * kCellPitch + 1, Rows * kCellPitch);
    }
}

void BrixelPool::PaintStripes(TCanvas& canvas) const {
    // Each empty cell of an even column gets its face and the free pixel row
    // above it, so a run of empty cells forms one unbroken stripe.
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = kStripeColor;
    for (int i = 0; i < Columns; i += 2) {
        for (int r = 0; r < Rows; ++r) {
            if (!Cell(i, r)) {
                canvas.FillRect(Bounds(CellLeft(i), CellTop(r) - 1, kFaceSize, kCellPitch));
            }
        }
    }
}

bool BrixelPool::FitsTurned(int column, int row, int rotation, const BrixelFigure& figure) const {
    for (const TPoint& cell : figure.Cells(rotation)) {
        // Bounds are tested before the cell is read; only filled box cells
        // count, so an empty part of the box may hang outside the board.
        const long long c = static_cast<long long>(column) + cell.x;
        const long long r = static_cast<long long>(row) + cell.y;
        if (r < 0 || r >= Rows || c < 0 || c >= Columns) {
            return false;
        }
        // Tested every fall step: read the cell without a second range check.
        if (cells_[std::size_t(c) * std::size_t(Rows) + std::size_t(r)]) {
            return false;
        }
    }
    return true;
}

bool BrixelPool::Fits(int column, int row, const BrixelFigure& figure) const {
    return FitsTurned(column, row, figure.Rotation(), figure);
}

void BrixelPool::Place(const BrixelFigure& figure) {
    // Look up every target cell first, so a figure that hangs outside the
    // board throws before any cell has changed.
    std::unique_ptr<BrixelItem>* targets[16];
    int count = 0;
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            if (figure.Filled(x, y, figure.Rotation())) {
                targets[count++] = &Slot(figure.Column + x, figure.Row + y);
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        *targets[i] = std::make_unique<BrixelItem>(figure.Color());
    }
}

bool BrixelPool::IsRowFull(int row) const {
    for (int column = 0; column < Columns; ++column) {
        if (!Cell(column, row)) {
            return false;
        }
    }
    return true;
}

int BrixelPool::RemoveFullRows() {
    int count = 0;
    for (;;) {
        int full = -1;
        for (int r = Rows - 1; r >= 0; --r) {
            if (IsRowFull(r)) {
                full = r;
                break;
            }
        }
        if (full < 0) {
            return count;
        }
        ClearRow(full);
        // The items move with their cells; row 0's cells are left empty
        // without deleting anything, since their items now live in row 1.
        for (int column = 0; column < Columns; ++column) {
            for (int k = full; k >= 1; --k) {
                Slot(column, k) = std::move(Slot(column, k - 1));
            }
            Slot(column, 0).reset();
        }
        ++count;
    }
}

void BrixelPool::ClearRow(int row) {
    for (int column = 0; column < Columns; ++column) {
        Slot(column, row).reset();
    }
}

void BrixelPool::Clear() {
    for (int row = 0; row < Rows; ++row) {
        ClearRow(row);
    }
}

bool BrixelPool::FlashRow(TCanvas& canvas, int row, int shade) const {
    if (!IsRowFull(row)) {
        return false;
    }
    for (int column = 0; column < Columns; ++column) {
        Cell(column, row)
            ->PaintShade(CellLeft(column), CellTop(row), canvas, static_cast<unsigned int>(shade));
    }
    return true;
}

void BrixelPool::PaintBanner(TCanvas& canvas, const std::string& text, int size) const {
    canvas.Font.Size = size;
    canvas.Font.Style = fsBold;
    const int h = canvas.TextHeight(text);
    const int w = canvas.TextWidth(text);
    const TRect bounds = BoundsRect();
    const int y = (bounds.Height() - h) / 2;
    const int x = (bounds.Width() - w) / 2;
    canvas.Pen.Color = clWhite;
    canvas.Pen.Style = psSolid;
    canvas.Brush.Color = clWebTomato;
    canvas.Brush.Style = bsSolid;
    // The box sits one pixel inside the text cell at the left and top and on
    // its last pixel column and row at the right and bottom.
    canvas.Rectangle(Bounds(x + 1, y + 1, w - 1, h - 1));
    canvas.Font.Color = clWhite;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(x, y, text);
    canvas.Brush.Style = bsSolid;
}

void BrixelPool::PaintPause(TCanvas& canvas) const {
    PaintBanner(canvas, " Pause ", 20);
}

void BrixelPool::PaintEndGame(TCanvas& canvas) const {
    PaintBanner(canvas, " End Game ", 20);
}
