#include "BrixelView.h"
#include "CanvasImage.h"
#include "DirectTarget.h"
#include "PresentLog.h"
#include "Presenter.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The direct way to an X11 window on a real X server (ctest runs this under
// xvfb-run): what the view puts there is what the window shows, read back
// from the server, and a put the server refuses sends the window's pixels
// through Qt from then on, still right.

namespace {

xcb_connection_t* Connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// What the X server holds of the window at `area` (device pixels), in the
// surface's format.
QImage WindowPixels(QWidget* window, const QRect& area) {
    xcb_connection_t* connection = Connection();
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window->winId()),
                      std::int16_t(area.x()), std::int16_t(area.y()), std::uint16_t(area.width()),
                      std::uint16_t(area.height()), ~0u),
        nullptr);
    if (!reply) {
        return {};
    }
    QImage image(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
                 QImage::Format_RGB32);
    QImage copy = image.copy();
    std::free(reply);
    return copy;
}

} // namespace

class TestX11Present : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window;
    TBrixelView* view = nullptr;

    TPresenter& presenter() { return view->Presenter(); }
    QRect ViewInWindow() const {
        return QRect(view->mapTo(window.get(), QPoint(0, 0)),
                     QSize(view->Canvas().DeviceWidth(), view->Canvas().DeviceHeight()));
    }
    bool WindowShowsSurface() {
        return WindowPixels(window.get(), ViewInWindow()) == CanvasImage(view->Canvas());
    }
    void Draw(const TRect& r, TColor color) {
        view->Canvas().Brush.Color = color;
        view->Canvas().FillRect(r);
    }

private slots:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "runs on an X server, as ctest starts it");
        PresentLog::Listen();
    }
    void init() {
        PresentLog::Said().clear();
        window = std::make_unique<QWidget>();
        window->resize(120, 90);
        view = new TBrixelView(window.get());
        view->SetClientSize(40, 30);
        view->move(10, 6);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(presenter().GoesDirect());
    }
    void cleanup() { window.reset(); }

    void directPutsLandInTheWindow();
    void refusedPutSendsThePixelsThroughQt();
};

void TestX11Present::directPutsLandInTheWindow() {
    Draw(Rect(0, 0, 40, 30), clBlack);
    QTRY_VERIFY(WindowShowsSurface());
    // Part rows at an x offset, and a change far below it in another run.
    Draw(Rect(21, 3, 28, 7), clWebTomato);
    Draw(Rect(5, 25, 9, 29), clWebGold);
    QTRY_VERIFY(WindowShowsSurface());
    QVERIFY(presenter().GoesDirect());
    QVERIFY(PresentLog::Said().join('\n').contains(QLatin1String("pixels go straight to it")));
}

void TestX11Present::refusedPutSendsThePixelsThroughQt() {
    Draw(Rect(0, 0, 40, 30), clBlack);
    QTRY_VERIFY(WindowShowsSurface());
    // The graphics context the puts use goes away behind the target's back:
    // the server refuses the next put, after it has left.
    xcb_connection_t* connection = Connection();
    const unsigned gc = X11TargetGraphicsContext(*presenter().DirectTarget());
    QVERIFY(gc != 0);
    xcb_free_gc(connection, gc);
    xcb_flush(connection);
    Draw(Rect(12, 8, 30, 20), clWebTomato);
    QTRY_VERIFY(!presenter().GoesDirect());
    QVERIFY(PresentLog::Said().join('\n').contains(QLatin1String("refused a direct put")));
    // The whole picture went through Qt, the refused pixels included.
    QTRY_VERIFY(WindowShowsSurface());
    // And so does what follows.
    Draw(Rect(2, 2, 6, 6), clWebGold);
    QTRY_VERIFY(WindowShowsSurface());
    QVERIFY(!presenter().GoesDirect());
}

int main(int argc, char** argv) {
    ChooseX11Transport();
    QApplication app(argc, argv);
    TestX11Present test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_x11present.moc"
