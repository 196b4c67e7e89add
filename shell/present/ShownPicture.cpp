/*
 * Compares a picture with a remembered copy of its pixels and returns rectangles covering the
 * differences. Each row is trimmed from both ends to its changed span, which is copied into the
 * memory and merged with spans close above it.
 */
#include "ShownPicture.h"

#include <QImage>

#include <algorithm>
#include <cstring>

void TShownPicture::Forget() {
    std::fill(shown_.begin(), shown_.end(), kUnknown);
}

const std::vector<QRect>& TShownPicture::TakeChanges(const QImage& image, const QRect& area) {
    runs_.clear();
    if (image.width() != width_ || image.height() != height_) {
        width_ = image.width();
        height_ = image.height();
        shown_.assign(std::size_t(width_) * std::size_t(height_), kUnknown);
    }
    const QRect from = area.intersected(image.rect());
    if (from.isEmpty() || image.depth() != 32) {
        return runs_;
    }
    QRect run;
    for (int y = from.top(); y <= from.bottom(); ++y) {
        const auto* now = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t* was = shown_.data() + std::size_t(y) * std::size_t(width_);
        int left = from.left(), right = from.right();
        while (left <= right && now[left] == was[left]) {
            ++left;
        }
        if (left > right) {
            // After a change in row 10, unchanged rows 11 to 26 keep the run open; an unchanged
            // row 27 (27 - 10 = 17) closes it.
            if (!run.isEmpty() && y - run.bottom() > kRowsBridged) {
                runs_.push_back(run);
                run = QRect();
            }
            continue;
        }
        while (now[right] == was[right]) { // stops at `left` at the latest
            --right;
        }
        std::memcpy(was + left, now + left, std::size_t(right - left + 1) * sizeof(std::uint32_t));
        const QRect row(left, y, right - left + 1, 1);
        // Spans 3 to 6 and 10 to 12 unite to 3 to 12; the pixels this adds already equal the
        // remembered ones.
        run = run.isEmpty() ? row : run.united(row);
    }
    if (!run.isEmpty()) {
        runs_.push_back(run);
    }
    return runs_;
}
