#include "HTMLUnit.h"

#include "BrixelTexts.h"
#include "CppWebBrowser.h"
#include "FormLayout.h"
#include "ui_HTMLForm.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The window is meant to be 600 by 480 with its frame. The frame is the
// window manager's and unknown until the window is shown: the main window's
// is taken for it, or without one a usual frame, with 8-pixel borders and a
// 31-pixel title bar.
constexpr QSize WindowSize(BrixelText::HelpWidth, BrixelText::HelpHeight);
constexpr QMargins UsualFrame(8, 31, 8, 8);

QMargins ExpectedFrame() {
    const QWidget* main = MainForm();
    const QMargins frame = main ? FrameMargins(main) : QMargins();
    return frame.isNull() ? UsualFrame : frame;
}

} // namespace

THTMLForm::THTMLForm(QWidget* owner) : QDialog(owner), ui_(std::make_unique<Ui::HTMLForm>()) {
    ui_->setupUi(this);
    CppWebBrowser = ui_->CppWebBrowser;

    // A sizeable window with system menu, minimise and maximise boxes.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    resize(WindowSize.shrunkBy(ExpectedFrame()));
    // Centred on the screen, not on the window that opens it; moving it here
    // also keeps QDialog from placing it itself.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - WindowSize.width()) / 2,
             area.y() + (area.height() - WindowSize.height()) / 2);
    }
}

THTMLForm::~THTMLForm() = default;

void THTMLForm::OpenPage(const QString& path) {
    CppWebBrowser->Navigate(path);
}

QString HelpFilePath() {
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath() + QLatin1Char('/') +
           QString::fromUtf8(BrixelText::HelpPage);
}
