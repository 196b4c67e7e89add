#include "QtFontEngine.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QString>

namespace {

// Where a Windows family is missing (Arial on a free desktop), its
// metric-compatible stand-in by name: Qt finds a missing family through
// fontconfig's sorted list of every fallback, which costs start-up about as
// much as drawing a whole window's picture, and ends at the same stand-in.
QString FamilyFor(const std::string& name) {
    static const struct {
        const char* windows;
        const char* standIn;
    } standIns[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    const QString family = QString::fromStdString(name);
    for (const auto& pair : standIns) {
        if (family.compare(QLatin1String(pair.windows), Qt::CaseInsensitive) == 0) {
            const QStringList installed = QFontDatabase::families();
            const QString standIn = QLatin1String(pair.standIn);
            if (!installed.contains(family, Qt::CaseInsensitive) &&
                installed.contains(standIn, Qt::CaseInsensitive)) {
                return standIn;
            }
            break;
        }
    }
    return family;
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// 96 dpi, so that text has the same size whether or not a GUI application
// exists (without one, Qt takes an image for 100 dpi).
constexpr int kDotsPerMeter96Dpi = 3780;

// Enough for the faces of every canvas of a window at two scales.
constexpr std::size_t kMaxFaces = 16;

} // namespace

const TQtFontEngine::Face& TQtFontEngine::FaceFor(const TFont& font, int quarters) {
    for (const Face& face : faces_) {
        if (face.quarters == quarters && SameFace(face.font, font)) {
            return face;
        }
    }
    if (faces_.size() == kMaxFaces) {
        faces_.erase(faces_.begin());
    }
    QFont qfont(FamilyFor(font.Name));
    qfont.setPixelSize(FontPixelSize(font.Size, quarters));
    qfont.setBold(font.Style & fsBold);
    faces_.push_back(Face{font, quarters, qfont, QFontMetrics(qfont)});
    return faces_.back();
}

int TQtFontEngine::TextWidth(const TFont& font, std::string_view text) {
    return FaceFor(font, kDesignQuarters).metrics.horizontalAdvance(ToQString(text));
}

int TQtFontEngine::LineHeight(const TFont& font) {
    return FaceFor(font, kDesignQuarters).metrics.height();
}

void TQtFontEngine::DrawText(const TPixelView& pixels, int x, int y, int quarters,
                             const TFont& font, std::string_view text) {
    if (!pixels.bits) {
        return;
    }
    const Face& face = FaceFor(font, quarters);
    // Over the pixels, not a copy of them: the painter writes the letters
    // straight into the canvas.
    QImage image(reinterpret_cast<uchar*>(pixels.bits), pixels.width, pixels.height,
                 qsizetype(pixels.stride) * 4, QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMeter96Dpi);
    image.setDotsPerMeterY(kDotsPerMeter96Dpi);
    QPainter painter(&image);
    painter.setFont(face.qfont);
    painter.setPen(QColor(GetRValue(font.Color), GetGValue(font.Color), GetBValue(font.Color)));
    painter.drawText(x, y + face.metrics.ascent(), ToQString(text));
}
