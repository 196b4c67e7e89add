#include "BrixelIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>

namespace {

constexpr std::array kFileSizes = {32, 48, 64, 128, 256};
// What Qt's X11 window hands to the window manager: every size listed here
// is decoded and sent when the window is made. Wayland takes no icon from
// the window at all (the desktop entry names it), so nothing is decoded
// there unless asked for.
constexpr std::array kOfferedSizes = {32, 48, 64};

class TBrixelIconEngine final : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        // The smallest file at least as large, else the largest; scaled down
        // smoothly when no file has the size.
        std::size_t index = kFileSizes.size() - 1;
        for (std::size_t i = 0; i < kFileSizes.size(); ++i) {
            if (kFileSizes[i] >= side) {
                index = i;
                break;
            }
        }
        QPixmap& file = files_[index];
        if (file.isNull()) {
            file.load(QStringLiteral(":/icons/brixel-%1.png").arg(kFileSizes[index]));
        }
        if (file.isNull() || file.width() == side || side <= 0) {
            return file;
        }
        return file.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, picture);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min({size.width(), size.height(), kFileSizes.back()});
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : kOfferedSizes) {
            sizes << QSize(side, side);
        }
        // A screen at a higher scale shows those sizes enlarged.
        if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0) {
            sizes << QSize(128, 128);
        }
        return sizes;
    }

    QIconEngine* clone() const override { return new TBrixelIconEngine(*this); }
    QString key() const override { return QStringLiteral("TBrixelIconEngine"); }

private:
    std::array<QPixmap, kFileSizes.size()> files_; // decoded on first use
};

} // namespace

QIcon BrixelIcon() {
    return QIcon(new TBrixelIconEngine);
}
