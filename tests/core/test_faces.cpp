#include "BrixelGame.h"
#include "BrixelPool.h"
#include "GameFixture.h"
#include "Pixels.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

// A cell's face at scales where the design's pixels fall between device
// pixels: 1.25, 1.5, 1.75 (and 2, where they do not).

namespace {

// The device pixels of a bitmap, row by row.
std::vector<std::uint32_t> Block(const TCanvas& c, int left, int top, int width, int height) {
    std::vector<std::uint32_t> block;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            block.push_back(c.Bits()[y * c.Stride() + x]);
        }
    }
    return block;
}

// How many device pixels outside the block are not black.
int Outside(const TCanvas& c, int left, int top, int width, int height) {
    int n = 0;
    for (int y = 0; y < c.DeviceHeight(); ++y) {
        for (int x = 0; x < c.DeviceWidth(); ++x) {
            const bool in = x >= left && x < left + width && y >= top && y < top + height;
            n += !in && c.Bits()[y * c.Stride() + x] != 0xFF000000u;
        }
    }
    return n;
}

void MakeBlack(TBitmap& bitmap, int quarters) {
    bitmap.SetQuarters(quarters);
    bitmap.SetSize(60, 60);
    bitmap.Canvas().Brush.Color = clBlack;
    bitmap.Canvas().FillRect(Rect(0, 0, 60, 60));
}

// Whether two canvases hold the same device pixels.
bool SameDevicePixels(const TCanvas& a, const TCanvas& b) {
    return a.DeviceWidth() == b.DeviceWidth() && a.DeviceHeight() == b.DeviceHeight() &&
           Block(a, 0, 0, a.DeviceWidth(), a.DeviceHeight()) ==
               Block(b, 0, 0, b.DeviceWidth(), b.DeviceHeight());
}

} // namespace

TEST_CASE("a face is the same picture wherever it lands") {
    for (int quarters : {5, 6, 7, 8}) {
        CAPTURE(quarters);
        const auto dev = [quarters](int v) { return v * quarters / 4; };
        // On the grid, as the board paints its cells.
        const int size = dev(CellLeft(1) + kFaceSize) - dev(CellLeft(1));
        TBitmap onGrid;
        MakeBlack(onGrid, quarters);
        PaintFace(CellLeft(1), CellTop(1), onGrid.Canvas(), clWebGold);
        const auto face = Block(onGrid.Canvas(), dev(CellLeft(1)), dev(CellTop(1)), size, size);
        CHECK(Outside(onGrid.Canvas(), dev(CellLeft(1)), dev(CellTop(1)), size, size) == 0);
        // At every offset of a falling figure and the next figure's box.
        int differ = 0, strays = 0, leftOver = 0;
        for (int dx = 0; dx < kCellPitch; ++dx) {
            for (int dy = 0; dy < kCellPitch; ++dy) {
                const int left = CellLeft(1) + dx, top = CellTop(1) + dy;
                TBitmap placed;
                MakeBlack(placed, quarters);
                TCanvas& c = placed.Canvas();
                PaintFace(left, top, c, clWebGold);
                differ += Block(c, dev(left), dev(top), size, size) != face;
                strays += Outside(c, dev(left), dev(top), size, size) != 0;
                // Erased as a falling figure is: nothing is left.
                FillFace(left, top, c, clBlack);
                leftOver += Outside(c, 0, 0, 0, 0) != 0;
            }
        }
        CHECK(differ == 0);
        CHECK(strays == 0);
        CHECK(leftOver == 0);
    }
}

TEST_CASE("a falling figure's steps reach the window whole at every scale") {
    for (int quarters : {4, 5, 6, 7}) {
        CAPTURE(quarters);
        MemorySettings settings;
        NullFrontEnd window;
        window.canvas.SetQuarters(quarters);
        BrixelGame game(window, 0, settings);
        game.Random().SetSeed(GameFixture::kSeed);
        game.NewGame();
        int differ = 0;
        // Two rows of fall steps: every offset within a row.
        for (int step = 0; step < 2 * (kCellPitch + 1); ++step) {
            game.FallPixel();
            differ += !SameDevicePixels(window.Canvas(), game.Frame().Canvas());
        }
        CHECK(differ == 0);
    }
}
