// Start-up to the first complete frame on an X display, the same way for any
// build of the game (the Linux one, or the Windows one under Wine): starts
// the command, then reads the pixels of its window named "Brixel" from the X
// server, a look every millisecond or so, until the client area (the window's bottom
// 263 by 323 pixels) shows the whole frame of a game not yet started. It
// prints the milliseconds from the start, then ends the command.
//
//   bench_first_frame REFERENCE.rgb -- COMMAND [ARGS...]
//
// REFERENCE.rgb is the frame's picture as raw 8-bit RGB, 263 by 323 (the
// Linux build's, from tests/frame_picture). The panel's text is left out of
// the comparison, since each system's font engine draws it its own way; the
// frame counts as complete once its last text, the level's 0, shows too.
// bench/run-windows-bench.sh runs it.

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 263;
constexpr int kHeight = 323;

struct Box {
    int left, top, right, bottom; // right and bottom excluded
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The panel's text: each label's band above its box, each counter's inside
// (as scripts/test-windows.sh leaves them out).
std::vector<Box> TextBoxes() {
    std::vector<Box> boxes;
    for (int top : {40, 137, 177, 217}) {
        boxes.push_back({164, top - 18, 262, top});
    }
    for (int top : {137, 177, 217}) {
        boxes.push_back({180, top + 1, 245, top + 16});
    }
    return boxes;
}

// The X window named "Brixel", viewable, of the client's width; 0 for none.
xcb_window_t FindWindow(xcb_connection_t* c, xcb_window_t parent) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (!tree) {
        return 0;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    xcb_window_t found = 0;
    for (int i = 0; i < n && !found; ++i) {
        xcb_get_property_reply_t* name = xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64), nullptr);
        if (name) {
            const std::string text(static_cast<const char*>(xcb_get_property_value(name)),
                                   std::size_t(xcb_get_property_value_length(name)));
            if (text == "Brixel") {
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    c, xcb_get_window_attributes(c, children[i]), nullptr);
                if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
                    found = children[i];
                }
                std::free(attributes);
            }
            std::free(name);
        }
        if (!found) {
            found = FindWindow(c, children[i]);
        }
    }
    std::free(tree);
    return found;
}

// Whether the window's client area shows the complete frame.
bool ShowsFrame(xcb_connection_t* c, xcb_window_t window, const std::vector<unsigned char>& rgb,
                const std::vector<Box>& text) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry) {
        return false;
    }
    const int width = geometry->width, height = geometry->height, depth = geometry->depth;
    std::free(geometry);
    if (width != kWidth || height < kHeight || (depth != 24 && depth != 32)) {
        return false;
    }
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0,
                                          std::int16_t(height - kHeight), kWidth, kHeight, ~0u),
                            nullptr);
    if (!image) {
        return false;
    }
    const unsigned char* pixels = xcb_get_image_data(image);
    const bool whole = xcb_get_image_data_length(image) >= kWidth * kHeight * 4;
    bool same = whole;
    bool levelShown = false;
    for (int y = 0; same && y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* p = pixels + (y * kWidth + x) * 4; // B, G, R, unused
            bool isText = false;
            for (const Box& box : text) {
                isText = isText || box.Holds(x, y);
            }
            if (isText) {
                // The level's counter is painted last: its digit is white.
                levelShown = levelShown || (y > 217 && y < 233 && p[0] > 128 && p[1] > 128);
                continue;
            }
            const unsigned char* r = rgb.data() + (y * kWidth + x) * 3;
            if (p[2] != r[0] || p[1] != r[1] || p[0] != r[2]) {
                same = false;
                break;
            }
        }
    }
    std::free(image);
    return same && levelShown;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: bench_first_frame REFERENCE.rgb -- COMMAND [ARGS...]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<unsigned char> rgb((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
    if (rgb.size() != std::size_t(kWidth) * kHeight * 3) {
        std::fprintf(stderr, "bench_first_frame: %s is not %d by %d RGB\n", argv[1], kWidth,
                     kHeight);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bench_first_frame: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::vector<Box> text = TextBoxes();

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[3], argv + 3);
        std::_Exit(127);
    }
    const auto limit = start + std::chrono::seconds(120);
    int status = 0;
    xcb_window_t window = 0;
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < limit) {
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "bench_first_frame: the program ended before its first frame\n");
            return 1;
        }
        if (!window) {
            window = FindWindow(c, root);
        }
        shown = window && ShowsFrame(c, window, rgb, text);
        if (!shown) {
            // A millisecond between looks leaves the processor to the
            // program starting.
            usleep(1000);
        }
        if (window && !shown) {
            // The window may have been one that went again.
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
            if (!attributes) {
                window = 0;
            }
            std::free(attributes);
        }
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
    xcb_disconnect(c);
    if (!shown) {
        std::fprintf(stderr, "bench_first_frame: no complete frame in 120 s\n");
        return 1;
    }
    std::printf("%.1f\n", ms);
    return 0;
}
