#include "DirectTarget.h"
#include "ShownPicture.h"

#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QWindow>

#if QT_CONFIG(xcb) && defined(BRIXEL_HAVE_XCB)
#include <QAbstractNativeEventFilter>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcPresent)

namespace {

// The request's own fields before its pixels.
constexpr std::uint32_t kPutImageHeader = 24;

// Puts pixels on an X window with PutImage on the connection Qt uses, and
// watches the connection's errors for its own requests: they are not
// checked one by one (a check is a round trip), but an error for one of
// them reaches the event filter, by its sequence number, within a round
// trip, and the window's pixels then go through Qt.
class X11Target final : public TDirectTarget, private QAbstractNativeEventFilter {
public:
    explicit X11Target(xcb_connection_t* connection) : connection_(connection) {
        qGuiApp->installNativeEventFilter(this);
    }
    ~X11Target() override {
        if (qGuiApp) {
            qGuiApp->removeNativeEventFilter(this);
        }
        Release();
    }

    bool Attach(QWindow* window) override {
        // A window whose widgets Qt composes on the graphics card shows its
        // backing store whole at every flush, and pixels put beside it are
        // undefined there.
        if (!window || !window->handle() || window->surfaceType() != QSurface::RasterSurface) {
            whyNot_ = "Qt composes the window on the graphics card";
            return false;
        }
        const auto id = static_cast<xcb_window_t>(window->winId());
        if (id != window_) {
            // Qt made the native window anew: another visual, perhaps.
            Release();
            window_ = id;
            refused_ = false;
            usable_ = Inspect();
            shown_.Forget();
        }
        if (refused_) {
            whyNot_ = "the X server refused a direct put to the window";
        }
        return usable_ && !refused_;
    }

    const char* WhyNot() const override { return whyNot_; }

    bool Put(const QImage& surface, const QRect& area, QPoint at) override {
        if (!usable_ || refused_ || surface.depth() != 32) {
            return false;
        }
        const QPoint shift = at - area.topLeft();
        for (const QRect& run : shown_.TakeChanges(surface, area)) {
            Send(surface, run, shift);
        }
        xcb_flush(connection_);
        return true;
    }

    void StoreShown() override { shown_.Forget(); }

    // For the tests: the graphics context every put uses, to spoil it.
    xcb_gcontext_t GraphicsContext() const { return gc_; }

private:
    // Puts `from` of the image at its place in the window moved by `shift`,
    // in as many requests as the server's limit on their size asks for.
    void Send(const QImage& image, const QRect& from, QPoint shift) {
        const std::uint32_t rowBytes = std::uint32_t(from.width()) * 4;
        const int rowsPerRequest =
            std::max<int>(1, int((maxRequestBytes_ - kPutImageHeader) / rowBytes));
        // Whole rows of the image lie one after the other in its memory;
        // part rows are gathered first.
        const bool contiguous =
            from.width() == image.width() && std::uint32_t(image.bytesPerLine()) == rowBytes;
        for (int y = 0; y < from.height(); y += rowsPerRequest) {
            const int rows = std::min(rowsPerRequest, from.height() - y);
            const std::uint8_t* data;
            if (contiguous) {
                data = image.constScanLine(from.y() + y);
            } else {
                // Grows to the largest push once, then is reused.
                if (scratch_.size() < std::size_t(rows) * rowBytes) {
                    scratch_.resize(std::size_t(rows) * rowBytes);
                }
                for (int row = 0; row < rows; ++row) {
                    std::memcpy(scratch_.data() + std::size_t(row) * rowBytes,
                                image.constScanLine(from.y() + y + row) + from.x() * 4, rowBytes);
                }
                data = scratch_.data();
            }
            Sent(xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                               std::uint16_t(from.width()), std::uint16_t(rows),
                               std::int16_t(from.x() + shift.x()),
                               std::int16_t(from.y() + y + shift.y()), 0, depth_,
                               std::uint32_t(rows) * rowBytes, data));
        }
    }

    // The sequence numbers of the requests sent lately, for the errors that
    // may come back for them: a push makes one to three requests, and an
    // error comes back within a round trip.
    void Sent(xcb_void_cookie_t cookie) {
        sent_[next_] = cookie.sequence;
        next_ = (next_ + 1) % sent_.size();
    }
    bool Ours(std::uint32_t sequence) const {
        return std::find(sent_.begin(), sent_.end(), sequence) != sent_.end();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (event->response_type != 0 || window_ == 0) {
            return false;
        }
        const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
        if (!Ours(error->full_sequence)) {
            return false;
        }
        // Qt's own handler would only print it; the pixels that request
        // carried never arrived.
        qCWarning(lcPresent,
                  "window 0x%x: the X server refused a direct put (error %u, request %u)",
                  unsigned(window_), unsigned(error->error_code), unsigned(error->major_code));
        if (!refused_) {
            refused_ = true;
            if (OnRefused) {
                OnRefused();
            }
        }
        return true;
    }

    // Whether the window's pixels are 32-bit words in the order the game's
    // surface keeps them (0xAARRGGBB in the host's order): then they go as
    // they are. Anything else goes through Qt, which converts.
    bool Inspect() {
        whyNot_ = "the window's pixels are not 32-bit words in the surface's order";
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const bool hostLittle = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
        if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostLittle) {
            return false;
        }
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window_), nullptr);
        if (!attributes) {
            whyNot_ = "the X server knows no such window";
            return false;
        }
        const xcb_visualid_t visual = attributes->visual;
        std::free(attributes);
        depth_ = 0;
        for (auto screen = xcb_setup_roots_iterator(setup); screen.rem && !depth_;
             xcb_screen_next(&screen)) {
            for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem && !depth_;
                 xcb_depth_next(&depth)) {
                for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem;
                     xcb_visualtype_next(&type)) {
                    const xcb_visualtype_t* v = type.data;
                    if (v->visual_id == visual && v->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                        v->red_mask == 0xff0000 && v->green_mask == 0xff00 &&
                        v->blue_mask == 0xff) {
                        depth_ = depth.data->depth;
                        break;
                    }
                }
            }
        }
        if (depth_ != 24 && depth_ != 32) {
            return false;
        }
        bool wordPixels = false;
        for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
             xcb_format_next(&format)) {
            if (format.data->depth == depth_) {
                wordPixels = format.data->bits_per_pixel == 32;
            }
        }
        if (!wordPixels) {
            return false;
        }
        // In 4-byte units; with the big-requests extension, which Qt turns
        // on at start, far more than the whole window.
        maxRequestBytes_ = std::uint32_t(std::min<std::uint64_t>(
            std::uint64_t(xcb_get_maximum_request_length(connection_)) * 4, 1u << 24));
        if (maxRequestBytes_ <= kPutImageHeader + 4) {
            whyNot_ = "the X server takes too small requests";
            return false;
        }
        gc_ = xcb_generate_id(connection_);
        // No GraphicsExpose or NoExpose events: nothing is copied from a
        // drawable that could be obscured.
        const std::uint32_t noExposures = 0;
        Sent(xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures));
        return true;
    }

    void Release() {
        // The connection is Qt's and may be gone with the application.
        if (gc_ && qGuiApp) {
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            if (x11 && x11->connection() == connection_) {
                xcb_free_gc(connection_, gc_);
            }
        }
        gc_ = 0;
        window_ = 0;
        usable_ = false;
        sent_.fill(0);
    }

    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    std::uint8_t depth_ = 0;
    std::uint32_t maxRequestBytes_ = 0;
    bool usable_ = false;
    bool refused_ = false;
    const char* whyNot_ = "";
    std::array<std::uint32_t, 64> sent_{};
    std::size_t next_ = 0;
    std::vector<std::uint8_t> scratch_;
    TShownPicture shown_;
};

} // namespace

std::unique_ptr<TDirectTarget> MakeX11Target() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        return nullptr;
    }
    return std::make_unique<X11Target>(x11->connection());
}

unsigned X11TargetGraphicsContext(const TDirectTarget& target) {
    const auto* x11 = dynamic_cast<const X11Target*>(&target);
    return x11 ? x11->GraphicsContext() : 0;
}

#else

std::unique_ptr<TDirectTarget> MakeX11Target() {
    return nullptr;
}

unsigned X11TargetGraphicsContext(const TDirectTarget&) {
    return 0;
}

#endif

void ChooseX11Transport() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
}
