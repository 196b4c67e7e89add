#include "BrixelView.h"
#include "CanvasImage.h"
#include "PixelHelpers.h"
#include "PresentLog.h"
#include "Presenter.h"
#include "ShownPicture.h"
#include "WindowSystem.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// When and how a view's pixels reach its window: the presenter, on a bare
// view placed inside a window of its own, at the scale of the run (ctest
// runs this program at several, with QT_SCALE_FACTOR).

namespace {

using Clock = TPresentPacing::Clock;
using namespace std::chrono_literals;

// A window that takes pixels straight from the view, as X11's does: what it
// was given lands in its picture, in device pixels of the window.
struct DirectWindow : TDirectTarget {
    QImage picture;
    bool takes = true; // the window can take pixels
    int attaches = 0;
    int forgets = 0;
    std::vector<QRect> areas;
    std::vector<QPoint> ats;
    bool Attach(QWindow*) override {
        ++attaches;
        return takes;
    }
    const char* WhyNot() const override { return "it takes none"; }
    bool Put(const QImage& image, const QRect& area, QPoint at) override {
        areas.push_back(area);
        ats.push_back(at);
        QPainter(&picture).drawImage(at, image, area);
        return true;
    }
    void StoreShown() override { ++forgets; }
};

} // namespace

class TestPresent : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window;
    TBrixelView* view = nullptr;
    DirectWindow* direct = nullptr;
    Clock::time_point now;
    double scale = 1;

    TPresenter& presenter() { return view->Presenter(); }
    QRect ViewInWindow() const {
        const QPoint at = view->mapTo(window.get(), QPoint(0, 0));
        return QRect(QPoint(int(at.x() * scale), int(at.y() * scale)),
                     QSize(view->Canvas().DeviceWidth(), view->Canvas().DeviceHeight()));
    }
    // What the direct window shows of the view, and what Qt's backing store
    // holds of it, against the surface.
    bool DirectShowsSurface() const {
        return direct->picture.copy(ViewInWindow()) == CanvasImage(view->Canvas());
    }
    bool StoreHoldsSurface() const {
        return WindowSystem::Shown(window.get())
                   .copy(ViewInWindow())
                   .convertToFormat(QImage::Format_RGB32) == CanvasImage(view->Canvas());
    }
    // Draws on the surface, as the game does, where nothing was.
    void Draw(const TRect& r, TColor color) {
        view->Canvas().Brush.Color = color;
        view->Canvas().FillRect(r);
    }
    // A push from the event loop, with the pacing's interval behind it.
    void PushNext() {
        now += 1s;
        const long pushes = presenter().Pushes();
        QTRY_VERIFY(presenter().Pushes() > pushes);
    }

private slots:
    void initTestCase() { PresentLog::Listen(); }
    void init() {
        PresentLog::Said().clear();
        window = std::make_unique<QWidget>();
        window->resize(120, 90);
        view = new TBrixelView(window.get());
        view->SetClientSize(40, 30);
        // On whole device pixels at every quarter scale: even numbers.
        view->move(10, 6);
        auto owned = std::make_unique<DirectWindow>();
        direct = owned.get();
        presenter().SetDirectTarget(std::move(owned));
        now = Clock::now();
        presenter().Now = [this] { return now; };
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        scale = view->devicePixelRatioF();
        direct->picture = QImage(window->size() * scale, QImage::Format_RGB32);
        direct->picture.fill(Qt::white);
    }
    void cleanup() {
        window.reset();
        direct = nullptr;
    }

    void wayIsChosenOncePerChange();
    void directPushesLandInTheirPlace();
    void movedViewPushesToItsNewPlace();
    void storeBroughtUpToDateBeforeQtShowsIt();
    void exposePushesTheWholePicture();
    void refusedDirectWayFallsBackToQt();
    void pacedByTheScreensRefreshRate_data();
    void pacedByTheScreensRefreshRate();
    void directPushesSendOnlyChanges();
    void refreshInterval_data();
    void refreshInterval();
};

void TestPresent::wayIsChosenOncePerChange() {
    // Straight to the window wherever Qt's scale is a whole number of
    // quarters (the view lies on whole device pixels here); the log says
    // which way, once.
    const bool whole = scale == view->Canvas().Quarters() / 4.0;
    QCOMPARE(presenter().GoesDirect(), whole);
    QCOMPARE(PresentLog::Said().size(), 1);
    QVERIFY2(PresentLog::Said()[0].contains(whole ? QLatin1String("pixels go straight to it")
                                                  : QLatin1String("pixels go through Qt")),
             qPrintable(PresentLog::Said()[0]));
    // Not asked again for every push.
    const int attaches = direct->attaches;
    for (int i = 0; i < 5; ++i) {
        Draw(Rect(i, 0, i + 1, 1), clBlack);
        PushNext();
    }
    QCOMPARE(direct->attaches, attaches);
    QCOMPARE(PresentLog::Said().size(), 1);
}

void TestPresent::directPushesLandInTheirPlace() {
    if (!presenter().GoesDirect())
        QSKIP("no direct way at a scale that is not a whole number of quarters");
    Draw(Rect(0, 0, 40, 30), clBlack);
    PushNext();
    QVERIFY(DirectShowsSurface());
    // A change away from the view's edges: a run of part rows, at an x
    // offset in the surface and in the window.
    const int q = view->Canvas().Quarters();
    const auto dev = [q](int v) { return v * q / 4; };
    Draw(Rect(21, 9, 28, 12), clWebTomato);
    PushNext();
    QCOMPARE(direct->areas.back(),
             QRect(QPoint(dev(21), dev(9)), QPoint(dev(28) - 1, dev(12) - 1)));
    QCOMPARE(direct->ats.back(), direct->areas.back().topLeft() + ViewInWindow().topLeft());
    QVERIFY(DirectShowsSurface());
}

void TestPresent::movedViewPushesToItsNewPlace() {
    if (!presenter().GoesDirect())
        QSKIP("no direct way at a scale that is not a whole number of quarters");
    Draw(Rect(0, 0, 40, 30), clBlack);
    PushNext();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    view->installEventFilter(&counter);
    const int forgets = direct->forgets;
    // Qt may move what its store holds of the view without a paint: the
    // window's direct pixels are forgotten and Qt paints the view anew.
    view->move(14, 12);
    QVERIFY(direct->forgets > forgets);
    QTRY_VERIFY(counter.paints > 0);
    QVERIFY(presenter().GoesDirect());
    Draw(Rect(3, 3, 6, 6), clWebGold);
    PushNext();
    QCOMPARE(direct->ats.back(), direct->areas.back().topLeft() + ViewInWindow().topLeft());
}

void TestPresent::storeBroughtUpToDateBeforeQtShowsIt() {
    if (!presenter().GoesDirect())
        QSKIP("no direct way at a scale that is not a whole number of quarters");
    Draw(Rect(0, 0, 40, 30), clBlack);
    PushNext();
    Draw(Rect(30, 20, 40, 30), clWebTomato); // the far corner of the surface
    PushNext();
    QVERIFY(!StoreHoldsSurface()); // the direct pushes went past it
    // Qt answers an expose from its store: by then the store holds the
    // whole surface, every device pixel of it.
    WindowSystem::SetExposed(window->windowHandle(), true);
    QVERIFY(StoreHoldsSurface());
}

void TestPresent::exposePushesTheWholePicture() {
    Draw(Rect(0, 0, 40, 30), clBlack);
    PushNext();
    // Nothing changed, yet the expose pushes the whole picture again: a
    // compositor that held its frame callbacks back may have missed the
    // damage of what went out before.
    const long pushes = presenter().Pushes();
    const std::size_t puts = direct->areas.size();
    WindowSystem::SetExposed(window->windowHandle(), true);
    QTRY_VERIFY(presenter().Pushes() > pushes);
    if (presenter().GoesDirect()) {
        QCOMPARE(direct->areas.size(), puts + 1);
        QCOMPARE(direct->areas.back(), CanvasImage(view->Canvas()).rect());
        QVERIFY(DirectShowsSurface());
    }
}

void TestPresent::refusedDirectWayFallsBackToQt() {
    if (!presenter().GoesDirect())
        QSKIP("no direct way at a scale that is not a whole number of quarters");
    Draw(Rect(0, 0, 40, 30), clBlack);
    PushNext();
    Draw(Rect(5, 5, 9, 9), clWebTomato);
    PushNext();
    QVERIFY(!StoreHoldsSurface());
    // The display server refused a put that had left: the window takes no
    // more, and the whole picture goes through Qt, into a store brought up
    // to date.
    PresentLog::Said().clear();
    direct->takes = false;
    direct->OnRefused();
    QVERIFY(!presenter().GoesDirect());
    QCOMPARE(PresentLog::Said().size(), 1);
    QVERIFY(PresentLog::Said()[0].contains(QLatin1String("pixels go through Qt (it takes none)")));
    QTRY_VERIFY(StoreHoldsSurface());
    const std::size_t puts = direct->areas.size();
    Draw(Rect(20, 5, 24, 9), clWebGold);
    PushNext();
    QCOMPARE(direct->areas.size(), puts);
    QVERIFY(StoreHoldsSurface());
}

void TestPresent::pacedByTheScreensRefreshRate_data() {
    QTest::addColumn<double>("hertz");
    QTest::addColumn<int>("after"); // milliseconds after the last push
    QTest::addColumn<bool>("waits");
    QTest::newRow("144 Hz, 8 ms later: at once") << 144.0 << 8 << false;
    QTest::newRow("60 Hz, 8 ms later: waits") << 60.0 << 8 << true;
    QTest::newRow("60 Hz, 20 ms later: at once") << 60.0 << 20 << false;
    QTest::newRow("30 Hz, 20 ms later: waits") << 30.0 << 20 << true;
}

void TestPresent::pacedByTheScreensRefreshRate() {
    QFETCH(double, hertz);
    QFETCH(int, after);
    QFETCH(bool, waits);
    // The screen's mode changes while the window is on it.
    WindowSystem::SetRefreshRate(window->screen(), hertz);
    QCOMPARE(presenter().Pacing().Interval(), TPresentPacing::IntervalFor(hertz));
    Draw(Rect(0, 0, 40, 30), clBlack);
    PushNext();
    const long pushes = presenter().Pushes();
    now += std::chrono::milliseconds(after);
    Draw(Rect(1, 1, 2, 2), clWebGold);
    QCOMPARE(presenter().PushWaitsForTheScreen(), waits);
    if (!waits) {
        // Once the event loop turns.
        QCoreApplication::processEvents();
        QCOMPARE(presenter().Pushes(), pushes + 1);
    } else {
        QTRY_COMPARE(presenter().Pushes(), pushes + 1);
    }
    WindowSystem::SetRefreshRate(window->screen(), 60);
}

void TestPresent::directPushesSendOnlyChanges() {
    QImage picture(40, 100, QImage::Format_RGB32);
    picture.fill(Qt::black);
    TShownPicture shown;
    using Runs = std::vector<QRect>;
    const QRect all = picture.rect();

    // Nothing known yet: all of the area goes, black as it is.
    QCOMPARE(shown.TakeChanges(picture, QRect(5, 10, 20, 30)), Runs{QRect(5, 10, 20, 30)});
    QCOMPARE(shown.TakeChanges(picture, QRect(5, 10, 20, 30)), Runs{});
    // Parts of an area beyond the picture are no part of it; every row of
    // the picture still holds unknown pixels.
    QCOMPARE(shown.TakeChanges(picture, QRect(-5, -5, 100, 200)), Runs{all});

    // A face one pixel lower: its old top row and its new bottom row, only
    // as wide as the face.
    picture.fill(Qt::black);
    QPainter(&picture).fillRect(QRect(10, 20, 15, 15), Qt::red);
    shown.TakeChanges(picture, all);
    picture.fill(Qt::black);
    QPainter(&picture).fillRect(QRect(10, 21, 15, 15), Qt::red);
    QCOMPARE(shown.TakeChanges(picture, QRect(0, 15, 40, 30)), Runs{QRect(10, 20, 15, 16)});

    // Changes a few rows apart go in one run; far apart, in two.
    const auto dot = [&](int x, int y, Qt::GlobalColor color) {
        picture.setPixel(x, y, QColor(color).rgb());
    };
    dot(3, 50, Qt::green);
    dot(30, 50 + TShownPicture::kRowsBridged, Qt::green);
    dot(7, 90, Qt::green);
    QCOMPARE(shown.TakeChanges(picture, all),
             Runs({QRect(QPoint(3, 50), QPoint(30, 50 + TShownPicture::kRowsBridged)),
                   QRect(7, 90, 1, 1)}));

    // Someone else drew on the window: everything goes again.
    shown.Forget();
    QCOMPARE(shown.TakeChanges(picture, all), Runs{all});
}

void TestPresent::refreshInterval_data() {
    QTest::addColumn<double>("hertz");
    QTest::addColumn<double>("expectedHertz");
    QTest::newRow("60 Hz") << 60.0 << 60.0;
    QTest::newRow("144 Hz") << 144.0 << 144.0;
    QTest::newRow("1000 Hz") << 1000.0 << 1000.0;
    // What a screen reports when it knows nothing counts as an ordinary one.
    QTest::newRow("0") << 0.0 << 60.0;
    QTest::newRow("NaN") << std::nan("") << 60.0;
    QTest::newRow("negative") << -75.0 << 60.0;
    QTest::newRow("above 1000 Hz") << 1000.5 << 60.0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 60.0;
}

void TestPresent::refreshInterval() {
    QFETCH(double, hertz);
    QFETCH(double, expectedHertz);
    using std::chrono::microseconds;
    QCOMPARE(
        std::chrono::round<microseconds>(TPresentPacing::IntervalFor(hertz)).count(),
        std::chrono::round<microseconds>(std::chrono::duration<double>(1 / expectedHertz)).count());
}

QTEST_MAIN(TestPresent)
#include "test_present.moc"
