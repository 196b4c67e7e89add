#pragma once

#include <QRect>

#include <cstdint>
#include <vector>

class QImage;

// What a window holds of a 32-bit picture, as far as the one who puts it
// there knows, and which parts of an area differ from it: the pixels to
// send. A fall step at the highest levels leaves a push with the figure's
// whole trail, most of it as black after as before, and a new figure at the
// top while the last one landed at the bottom; only the changed rows need
// go out.
class TShownPicture {
public:
    // Nothing is known to be on the window any more (someone else drew
    // there): every pixel counts as changed.
    void Forget();
    // The runs of rows of `area` of `image` that differ from what was shown,
    // each as wide as the changes in it, top to bottom; what they hold
    // counts as shown from now on. A few unchanged rows inside a run are
    // sent with it: they cost less than another request. The list is
    // reused by the next call.
    const std::vector<QRect>& TakeChanges(const QImage& image, const QRect& area);

    static constexpr int kRowsBridged = 16;

private:
    int width_ = 0, height_ = 0;
    // Never a value of a picture's pixel, whose alpha is opaque: marks
    // what is not known.
    static constexpr std::uint32_t kUnknown = 0;
    std::vector<std::uint32_t> shown_;
    std::vector<QRect> runs_;
};
