#include "Application.h"
#include "BoardHelpers.h"
#include "BrixelFormUnit.h"
#include "CanvasImage.h"
#include "Exceptions.h"
#include "GameFixture.h"
#include "PixelHelpers.h"
#include "ThreadHelpers.h"
#include "WindowSystem.h"

#include <QAbstractEventDispatcher>
#include <QActionGroup>
#include <QBackingStore>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The focus check's delay in these tests: the offscreen platform hands the
// focus on at once, with no window manager to wait for.
constexpr int kShortFocusCheckDelay = 20;

// Runs `inside` once the next modal dialog is up, then closes it.
void WhileModal(std::function<void(QWidget*)> inside) {
    QTimer::singleShot(0, [inside] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        inside(dialog);
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
    });
}

QStringList Captions(const QMenu* menu) {
    QStringList captions;
    for (const QAction* a : menu->actions()) {
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return captions;
}

class ThrowingDialog : public QDialog {
public:
    explicit ThrowingDialog(bool* destroyed) : destroyed_(destroyed) {}
    ~ThrowingDialog() override { *destroyed_ = true; }
    int exec() override { throw ERangeError("cannot show"); }

private:
    bool* destroyed_;
};

class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw ERangeError("handler failed");
        return QObject::event(e);
    }
};

} // namespace

class TestForm : public QObject {
    Q_OBJECT

private:
    MemorySettings settings;
    std::unique_ptr<TBrixelForm> form;

    BrixelGame& game() { return form->Game(); }
    void startRunning() {
        form->NewGameClick();
        SetFigure(*game().Figure(), 6, 0, 3, 5);
    }
    void setState(int state) {
        if (state != gsIdle)
            startRunning();
        game().State = BrixelGameState(state);
        if (state == gsPaused || state == gsInactive)
            game().ShowPause(true);
    }
    // What the window's backing store holds for the screen at a point of
    // the client area.
    TColor ScreenPixel(QPoint client) {
        const QImage screen = WindowSystem::Shown(form.get());
        const QRgb p = screen.pixel(form->View().mapTo(form.get(), client));
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }
    // Whether the window's backing store holds the whole picture of the view.
    bool ScreenShowsSurface() {
        const QImage screen = WindowSystem::Shown(form.get());
        const QImage surface = CanvasImage(form->Canvas());
        return screen.copy(QRect(form->View().mapTo(form.get(), QPoint(0, 0)), surface.size()))
                   .convertToFormat(QImage::Format_RGB32) ==
               surface.convertToFormat(QImage::Format_RGB32);
    }

    // Turns the event loop until it is about to wait for events, when the
    // window's idle handler runs (QTest's waits never let it wait).
    static void RunUntilIdle() {
        QEventLoop loop;
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit); // never idle: a fault
        loop.exec();
    }

private slots:
    void init() {
        form = std::make_unique<TBrixelForm>(settings, false);
        form->Events().SetFocusCheckDelay(kShortFocusCheckDelay);
        game().Random().SetSeed(7);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void windowAndMenu();
    void keyMap_data();
    void keyMap();
    void keyRepeatActsAgain();
    void escapeShowsAndRemovesBanner();
    void altDrops_data();
    void altDrops();
    void altInsideDialogIsSwallowed();
    void activation_data();
    void activation();
    void dialogPausesRunningGame_data();
    void dialogPausesRunningGame();
    void dialogDestroyedWhenShowingThrows();
    void moreEnabledWhenNoGame_data();
    void moreEnabledWhenNoGame();
    void styleMenu();
    void ownCopiesDoNotRepaintWholeFrame();
    void copiesWhileNotExposedShowOnExpose();
    void pushesPacedByTheScreen();
    void directPushesAndTheBackingStore();
    void flashShadesReachTheScreen();
    void exceptionReachesBoxAndProgramGoesOn();
    void exceptionBoxAboveMainWindow();
    void focusGoneWithoutDeactivation();
    void keepsItsSizeAndItsDialogs();
    void menuBarKeys_data();
    void menuBarKeys();
    void shutdown_data();
    void shutdown();
};

void TestForm::windowAndMenu() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Brixel"));
    QCOMPARE(form->View().size(), QSize(263, 323));
    QCOMPARE(form->ClientHeight(), 323);
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    // The window system is offered the small sizes; any size is made on
    // demand from the nearest file.
    const QIcon icon = form->windowIcon();
    QCOMPARE(icon.availableSizes(), QList<QSize>({{32, 32}, {48, 48}, {64, 64}}));
    for (int side : {32, 100, 256}) {
        const QImage picture = icon.pixmap(QSize(side, side)).toImage();
        QCOMPARE(picture.size(), QSize(side, side));
        QVERIFY(picture.pixelColor(side / 8, side / 8).red() > 200); // the top-left cell
    }
    const QList<QAction*> bar = form->menuBar()->actions();
    QCOMPARE(bar.size(), 3);
    QCOMPARE(bar[0]->text(), QStringLiteral("File"));
    QCOMPARE(bar[1]->text(), QStringLiteral("Options"));
    QCOMPARE(bar[2]->text(), QStringLiteral("About"));
    QCOMPARE(Captions(form->File), QStringList({"New Game", "-", "Exit"}));
    QCOMPARE(Captions(form->Options), QStringList({"Empty", "Lines", "Pool", "-", "More..."}));
    QCOMPARE(Captions(form->About), QStringList({"Help", "-", "About Brixel"}));
    for (QMenu* menu : {form->File, form->Options, form->About}) {
        for (const QAction* a : menu->actions()) {
            QVERIFY(a->shortcut().isEmpty());
            QVERIFY(!a->text().contains('&'));
        }
    }
    QVERIFY(form->Empty->isChecked() && !form->Grid->isChecked() && !form->Pool->isChecked());
    QVERIFY(form->Empty->actionGroup() && form->Empty->actionGroup()->isExclusive());
    QCOMPARE(form->Grid->actionGroup(), form->Empty->actionGroup());
    QCOMPARE(form->Pool->data().toInt(), 2);
    // The application's icon, set once for every window.
    QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
    QCOMPARE(form->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    // Before any game the window shows the frame.
    QVERIFY(SameImage(form->Canvas(), game().Frame().Canvas(), BrixelGame::FrameRect()));
}

void TestForm::keyMap_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("effect");
    const struct {
        int key;
        const char* name;
        const char* effect;
    } keys[] = {{Qt::Key_Left, "left", "column -1"},
                {Qt::Key_Right, "right", "column +1"},
                {Qt::Key_Up, "up", "rotation +1"},
                {Qt::Key_Down, "down", "rotation -1"},
                {Qt::Key_Space, "space", "row +1"},
                {Qt::Key_Escape, "esc", "pause"},
                {Qt::Key_A, "a", "none"},
                {Qt::Key_Return, "enter", "none"}};
    const struct {
        int state;
        const char* name;
    } states[] = {{gsIdle, "idle"},
                  {gsRunning, "running"},
                  {gsPaused, "paused"},
                  {gsGameOver, "game over"},
                  {gsInactive, "inactive"}};
    for (const auto& s : states) {
        for (const auto& k : keys) {
            QString effect = "none";
            if (s.state == gsRunning)
                effect = k.effect;
            if (s.state == gsPaused && k.key == Qt::Key_Escape)
                effect = "resume";
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(s.name, k.name)))
                << s.state << k.key << effect;
        }
    }
}

void TestForm::keyMap() {
    QFETCH(int, state);
    QFETCH(int, key);
    QFETCH(QString, effect);
    setState(state);
    const BrixelFigure* f = game().Figure();
    const int column = f ? f->Column : 0, row = f ? f->Row : 0, rotation = f ? f->Rotation() : 0;
    QTest::keyClick(&form->View(), Qt::Key(key));
    const BrixelGameState expectedState = effect == "pause"    ? gsPaused
                                          : effect == "resume" ? gsRunning
                                                               : BrixelGameState(state);
    QCOMPARE(game().State.load(), expectedState);
    if (!f)
        return;
    QCOMPARE(f->Column - column, effect == "column -1" ? -1 : effect == "column +1" ? 1 : 0);
    QCOMPARE(f->Row - row, effect == "row +1" ? 1 : 0);
    QCOMPARE((f->Rotation() - rotation + 4) % 4, effect == "rotation +1"   ? 1
                                                 : effect == "rotation -1" ? 3
                                                                           : 0);
}

void TestForm::keyRepeatActsAgain() {
    startRunning();
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&form->View(), &first);
    QApplication::sendEvent(&form->View(), &repeat);
    QCOMPARE(game().Figure()->Column, 1);
}

void TestForm::escapeShowsAndRemovesBanner() {
    startRunning();
    QTest::keyClick(&form->View(), Qt::Key_Escape);
    QCOMPARE_PIXEL(form->Canvas(), 40, 161, clWebTomato);
    QTest::keyClick(&form->View(), Qt::Key_Escape);
    QCOMPARE(game().State.load(), gsRunning);
    QCOMPARE_PIXEL(form->Canvas(), 40, 161, clBlack);
}

void TestForm::altDrops_data() {
    QTest::addColumn<int>("state");
    QTest::newRow("idle") << int(gsIdle);
    QTest::newRow("running") << int(gsRunning);
    QTest::newRow("paused") << int(gsPaused);
    QTest::newRow("game over") << int(gsGameOver);
    QTest::newRow("inactive") << int(gsInactive);
}

void TestForm::altDrops() {
    QFETCH(int, state);
    setState(state);
    BrixelFigure* before = game().Figure();
    QTest::keyPress(&form->View(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(&form->View(), Qt::Key_Alt, Qt::NoModifier);
    QApplication::processEvents();
    int locked = 0;
    for (int c = 0; c < 10; ++c) {
        for (int r = 0; r < 20; ++r)
            locked += game().Pool().Cell(c, r) != nullptr;
    }
    if (state == gsRunning) {
        // QTest presses Alt once as the modifier and once as the key.
        QVERIFY(locked > 0 && locked % 4 == 0);
        QVERIFY(game().Pool().Cell(4, 19));
    } else {
        QCOMPARE(locked, 0);
        QCOMPARE(game().Figure(), before);
        QCOMPARE(int(game().State.load()), state);
    }
    // Alt never hands the keyboard to the menu bar.
    QVERIFY(!form->menuBar()->hasFocus());
    QVERIFY(!form->menuBar()->activeAction());
    QCOMPARE(QApplication::focusWidget(), &form->View());
}

void TestForm::altInsideDialogIsSwallowed() {
    startRunning();
    BrixelFigure* before = game().Figure();
    bool altReachedDialog = false;
    struct Spy : QObject {
        bool* seen;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride)
                *seen = true;
            return false;
        }
    } spy;
    spy.seen = &altReachedDialog;
    WhileModal([&](QWidget* dialog) {
        dialog->installEventFilter(&spy);
        QTest::keyPress(dialog, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(dialog, Qt::Key_Alt, Qt::NoModifier);
        QCOMPARE(game().State.load(), gsPaused);
    });
    form->AboutBrixelClick();
    QVERIFY(!altReachedDialog);
    QCOMPARE(game().Figure(), before);
    QCOMPARE(game().State.load(), gsRunning);
}

void TestForm::activation_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("whileInactive");
    QTest::newRow("running") << int(gsRunning) << int(gsInactive);
    QTest::newRow("paused") << int(gsPaused) << int(gsPaused);
    QTest::newRow("idle") << int(gsIdle) << int(gsIdle);
    QTest::newRow("game over") << int(gsGameOver) << int(gsGameOver);
}

void TestForm::activation() {
    QFETCH(int, state);
    QFETCH(int, whileInactive);
    setState(state);
    WindowSystem::SetApplicationState(Qt::ApplicationInactive);
    QTRY_COMPARE(int(game().State.load()), whileInactive);
    if (state == gsRunning) {
        QCOMPARE_PIXEL(form->Canvas(), 40, 161, clWebTomato); // " Pause "
    }
    WindowSystem::SetApplicationState(Qt::ApplicationActive);
    QTRY_COMPARE(int(game().State.load()), state);
    if (state == gsRunning) {
        QCOMPARE_PIXEL(form->Canvas(), 40, 161, clBlack);
    }
}

void TestForm::dialogPausesRunningGame_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("dialog");
    // Where the focus is when the dialog closes: back on the main window;
    // with another program, which took it while the dialog was open and
    // closed the dialog from there (a task bar's Close); or on no window at
    // all, Qt still reporting the application active (a window manager
    // that handed it on quietly).
    QTest::addColumn<QString>("focus");
    for (const char* dialog : {"about", "help", "more"}) {
        QTest::newRow(qPrintable(QStringLiteral("running, %1").arg(dialog)))
            << int(gsRunning) << dialog << "ours";
        QTest::newRow(qPrintable(QStringLiteral("paused, %1").arg(dialog)))
            << int(gsPaused) << dialog << "ours";
    }
    QTest::newRow("idle, more") << int(gsIdle) << "more"
                                << "ours";
    QTest::newRow("running, about closed from another program") << int(gsRunning) << "about"
                                                                << "another program";
    QTest::newRow("running, help closed from another program") << int(gsRunning) << "help"
                                                               << "another program";
    QTest::newRow("paused, about closed from another program") << int(gsPaused) << "about"
                                                               << "another program";
    QTest::newRow("running, about, the focus nowhere") << int(gsRunning) << "about"
                                                       << "nowhere";
}

void TestForm::dialogPausesRunningGame() {
    QFETCH(int, state);
    QFETCH(QString, dialog);
    QFETCH(QString, focus);
    setState(state);
    int inside = -1;
    QWindow* owner = nullptr;
    WhileModal([&](QWidget* shown) {
        owner = shown->windowHandle()->transientParent();
        if (focus == "another program") {
            WindowSystem::ActivateNoWindow();
            WindowSystem::SetApplicationState(Qt::ApplicationInactive);
            QCoreApplication::processEvents();
            QVERIFY(!form->Control().Active());
        } else {
            // A deactivation while the dialog is open leaves the pause alone.
            form->Control().ApplicationEventsDeactivate();
        }
        if (focus == "nowhere") {
            // The main window will not take the focus when the dialog goes.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("requestActivate.*WindowDoesNotAcceptFocus"));
            form->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus);
        }
        inside = game().State;
        QCOMPARE_PIXEL(form->Canvas(), 40, 161, state == gsIdle ? clBlack : clWebTomato);
    });
    if (dialog == "about")
        form->AboutBrixelClick();
    else if (dialog == "help")
        form->HelpClick();
    else
        form->MoreClick();
    QCOMPARE(inside, state == gsRunning ? int(gsPaused) : state);
    QVERIFY(!QApplication::activeModalWidget());
    // Tied to the main window.
    QCOMPARE(owner, form->windowHandle());
    if (focus == "ours" || state != gsRunning) {
        QCOMPARE(int(game().State.load()), state);
    } else {
        // The game never runs while no window of ours has the focus: at once
        // when another program has it, and once the focus check found none.
        if (focus == "another program")
            QCOMPARE(int(game().State.load()), int(gsInactive));
        QTRY_COMPARE(int(game().State.load()), int(gsInactive));
        QTRY_VERIFY(!form->Events().FocusCheckPending());
        QCOMPARE(int(game().State.load()), int(gsInactive));
        QCOMPARE_PIXEL(form->Canvas(), 40, 161, clWebTomato);
        // Until the main window has the focus again.
        form->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        WindowSystem::SetApplicationState(Qt::ApplicationActive);
        form->activateWindow();
        QTRY_COMPARE(int(game().State.load()), state);
        QCOMPARE_PIXEL(form->Canvas(), 40, 161, clBlack);
    }
    if (focus == "another program" && state == gsPaused) {
        WindowSystem::SetApplicationState(Qt::ApplicationActive);
        form->activateWindow();
    }
    QTRY_COMPARE(QGuiApplication::focusWindow(), form->windowHandle());
    QCOMPARE(int(game().State.load()), state);
}

void TestForm::dialogDestroyedWhenShowingThrows() {
    startRunning();
    bool destroyed = false;
    QVERIFY_EXCEPTION_THROWN(form->ShowModalPaused(std::make_unique<ThrowingDialog>(&destroyed)),
                             ERangeError);
    QVERIFY(destroyed);
    QCOMPARE(game().State.load(), gsPaused); // Esc resumes it
    QTest::keyClick(&form->View(), Qt::Key_Escape);
    QCOMPARE(game().State.load(), gsRunning);
}

void TestForm::moreEnabledWhenNoGame_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("idle") << int(gsIdle) << true;
    QTest::newRow("running") << int(gsRunning) << false;
    QTest::newRow("paused") << int(gsPaused) << false;
    QTest::newRow("game over") << int(gsGameOver) << true;
    QTest::newRow("locking") << int(gsLocking) << false;
    QTest::newRow("inactive") << int(gsInactive) << false;
}

void TestForm::moreEnabledWhenNoGame() {
    QFETCH(int, state);
    QFETCH(bool, enabled);
    setState(state);
    form->More->setEnabled(!enabled);
    RunUntilIdle();
    QCOMPARE(form->More->isEnabled(), enabled);
}

void TestForm::styleMenu() {
    startRunning();
    game().FallPixel();
    TBitmap before;
    before.SetSize(263, 323);
    before.Canvas().CopyRect(BrixelGame::FrameRect(), form->Canvas(), BrixelGame::FrameRect());
    form->Empty->trigger(); // already checked: nothing happens
    QVERIFY(SameImage(before.Canvas(), form->Canvas(), BrixelGame::FrameRect()));
    QCOMPARE(game().Pool().Style, stEmpty);

    form->Grid->trigger();
    QCOMPARE(game().Pool().Style, stLines);
    QVERIFY(form->Grid->isChecked() && !form->Empty->isChecked());
    QCOMPARE_PIXEL(form->Canvas(), 17, 1, clGray); // at once, with the game running
    const BrixelFigure& f = *game().Figure();
    QCOMPARE_PIXEL(form->Canvas(), CellLeft(f.Column + 1) + 7, CellTop(f.Row) + f.Offset() + 7,
                   clCream);
    form->Pool->trigger();
    QCOMPARE(game().Pool().Style, stPool);
    QCOMPARE_PIXEL(form->Canvas(), CellLeft(0) + 3, CellTop(19) + 3, kStripeColor);
}

void TestForm::ownCopiesDoNotRepaintWholeFrame() {
    startRunning();
    QCoreApplication::processEvents();
    int exposes = 0;
    form->View().OnPaint = [&] {
        ++exposes;
        form->Control().FormPaint();
    };
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    form->View().installEventFilter(&counter);
    // A tick's fall steps land in the surface at once; the screen gets them
    // from the event loop, all at once and without a paint event.
    const BrixelFigure& f = *game().Figure();
    // Just below the figure's lowest face, which five steps move over it.
    const QPoint probe(CellLeft(f.Column + 1) + 7, CellTop(f.Row + 1) + 16);
    QCOMPARE(ScreenPixel(probe), clBlack);
    for (int i = 0; i < 5; ++i)
        game().FallPixel();
    QVERIFY(SameImage(form->Canvas(), game().Frame().Canvas(), BrixelGame::FrameRect()));
    QCOMPARE(ScreenPixel(probe), clBlack);
    QTRY_COMPARE(ScreenPixel(probe), f.Color());
    QCOMPARE(counter.paints, 0);
    QCOMPARE(exposes, 0);
    // A system expose redraws from the frame.
    form->View().update();
    QTRY_VERIFY(exposes > 0);
}

void TestForm::copiesWhileNotExposedShowOnExpose() {
    startRunning();
    game().FallPixel();
    QTRY_VERIFY(ScreenShowsSurface());
    // The compositor holds its frame callbacks back: Qt counts the window
    // unexposed for a moment, while the fall goes on.
    QWindow* window = form->windowHandle();
    WindowSystem::SetExposed(window, false);
    QVERIFY(!window->isExposed());
    // Nothing held back by the pacing: every step's push is tried at once.
    auto now = TPresentPacing::Clock::now();
    form->View().Presenter().Now = [&] { return now; };
    for (int i = 0; i < 5; ++i) {
        now += std::chrono::seconds(1);
        game().FallPixel();
        QCoreApplication::processEvents();
    }
    WindowSystem::SetExposed(window, true);
    QVERIFY(window->isExposed());
    QTRY_VERIFY(ScreenShowsSurface());
    const BrixelFigure& f = *game().Figure();
    QCOMPARE(ScreenPixel(QPoint(CellLeft(f.Column + 1) + 7, CellTop(f.Row + 1) + f.Offset() + 7)),
             f.Color());
}

void TestForm::pushesPacedByTheScreen() {
    TPresenter& view = form->View().Presenter();
    const auto interval = std::chrono::milliseconds(20);
    view.Pacing().SetInterval(interval);
    auto now = TPresentPacing::Clock::now() + std::chrono::seconds(1);
    view.Now = [&] { return now; };
    startRunning();
    QTRY_VERIFY(ScreenShowsSurface());
    const long pushes = view.Pushes();
    const BrixelFigure& f = *game().Figure();
    // Below the figure's lowest face: the burst's steps move the face over it.
    const QPoint probe(CellLeft(f.Column + 1) + 7, CellTop(f.Row + 1) + 17);

    // Nothing went out for a whole interval: a step goes out when the event
    // loop first turns.
    now += interval;
    game().FallPixel();
    QCoreApplication::processEvents();
    QCOMPARE(view.Pushes(), pushes + 1);
    QVERIFY(ScreenShowsSurface());
    QCOMPARE(ScreenPixel(probe), clBlack);

    // Steps faster than the screen refreshes wait for the interval's end and
    // go out together, as the last of them left the picture.
    for (int i = 0; i < 6; ++i) {
        now += std::chrono::milliseconds(1);
        game().FallPixel();
        QCoreApplication::processEvents();
    }
    QCOMPARE(view.Pushes(), pushes + 1);
    QCOMPARE(ScreenPixel(probe), clBlack);
    now += interval;
    QTRY_COMPARE(view.Pushes(), pushes + 2);
    QVERIFY(ScreenShowsSurface());
    QCOMPARE(ScreenPixel(probe), f.Color());
}

// A window that takes pixels straight from the view, as X11's does.
struct DirectWindow : TDirectTarget {
    QImage picture;
    bool takes = true;   // the window can take pixels
    bool accepts = true; // this push goes through
    int puts = 0;
    int forgets = 0;
    bool Attach(QWindow*) override { return takes; }
    const char* WhyNot() const override { return "it takes none"; }
    bool Put(const QImage& image, const QRect& area, QPoint at) override {
        if (!accepts)
            return false;
        ++puts;
        QPainter(&picture).drawImage(at, image, area);
        return true;
    }
    void StoreShown() override { ++forgets; }
};

void TestForm::directPushesAndTheBackingStore() {
    auto owned = std::make_unique<DirectWindow>();
    DirectWindow& direct = *owned;
    direct.picture = QImage(form->size(), QImage::Format_RGB32);
    direct.picture.fill(Qt::white);
    form->View().Presenter().SetDirectTarget(std::move(owned));
    startRunning();
    const QImage stored = WindowSystem::Shown(form.get());
    auto now = TPresentPacing::Clock::now() + std::chrono::seconds(1);
    form->View().Presenter().Now = [&] { return now; };
    const QRect view(form->View().mapTo(form.get(), QPoint(0, 0)), form->View().size());
    const auto windowShowsSurface = [&] {
        return direct.picture.copy(view) ==
               CanvasImage(form->Canvas()).convertToFormat(QImage::Format_RGB32);
    };

    // The new game's picture and each step go straight to the window, to
    // its place there; Qt's backing store is left as it was.
    QTRY_VERIFY(windowShowsSurface());
    for (int i = 0; i < 3; ++i) {
        now += std::chrono::seconds(1);
        const int puts = direct.puts;
        game().FallPixel();
        QTRY_COMPARE(direct.puts, puts + 1);
        QVERIFY(windowShowsSurface());
    }
    QCOMPARE(WindowSystem::Shown(form.get()), stored);

    // Qt answers an expose from its backing store: by then it holds the
    // picture as it is now, and what was put straight on the window counts
    // as gone.
    int forgets = direct.forgets;
    WindowSystem::SetExposed(form->windowHandle(), true);
    QVERIFY(ScreenShowsSurface());
    QVERIFY(direct.forgets > forgets);
    // So does a paint of Qt's own.
    forgets = direct.forgets;
    form->View().repaint();
    QVERIFY(direct.forgets > forgets);

    // A push the window does not take gets its pixels through Qt, and so
    // do all pushes to a window that takes none (the way is chosen as a
    // direct target comes).
    direct.accepts = false;
    for (bool takes : {true, false}) {
        if (!takes) {
            auto refusing = std::make_unique<DirectWindow>();
            refusing->takes = false;
            form->View().Presenter().SetDirectTarget(std::move(refusing));
            QVERIFY(!form->View().Presenter().GoesDirect());
        }
        now += std::chrono::seconds(1);
        if (takes)
            forgets = direct.forgets; // the first window is gone in the second round
        const long pushes = form->View().Presenter().Pushes();
        game().FallPixel();
        QTRY_COMPARE(form->View().Presenter().Pushes(), pushes + 1);
        QVERIFY(ScreenShowsSurface());
        if (takes)
            QVERIFY(direct.forgets > forgets);
    }
}

void TestForm::flashShadesReachTheScreen() {
    startRunning();
    PrepareRows(game(), 1);
    QCoreApplication::processEvents();
    // The window's backing store holds what was last painted for the
    // screen; the pauses of the flash come before the event loop turns.
    std::vector<TColor> shown;
    game().Sleep = [&](int) {
        shown.push_back(ScreenPixel(QPoint(CellLeft(0) + 7, CellTop(19) + 7)));
    };
    game().Drop();
    const std::vector<TColor> expected = {clWebTomato, 0xC8C8C8, 0x969696, 0x646464, 0x323232};
    QCOMPARE(shown, expected);
}

void TestForm::exceptionReachesBoxAndProgramGoesOn() {
    QStringList shown;
    Application()->ExceptionShown = [&](const QString& m) { shown << m; };
    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTRY_COMPARE(shown, QStringList{"handler failed"});
    Application()->ExceptionShown = nullptr;
    startRunning(); // still working
    QTest::keyClick(&form->View(), Qt::Key_Left);
    QCOMPARE(game().Figure()->Column, 2);
}

void TestForm::exceptionBoxAboveMainWindow() {
    QWindow* owner = nullptr;
    qint64 icon = 0;
    WhileModal([&](QWidget* box) {
        owner = box->windowHandle()->transientParent();
        icon = box->windowIcon().cacheKey();
    });
    Application()->ShowExceptionNow(QStringLiteral("failed"));
    QCOMPARE(owner, form->windowHandle());
    QCOMPARE(icon, QApplication::windowIcon().cacheKey());
}

void TestForm::focusGoneWithoutDeactivation() {
    startRunning();
    // While a window of ours has the focus the check finds nothing.
    QTRY_COMPARE(QGuiApplication::focusWindow(), form->windowHandle());
    form->Events().CheckFocusSoon();
    QVERIFY(form->Events().FocusCheckPending());
    QTRY_VERIFY(!form->Events().FocusCheckPending());
    QCOMPARE(game().State.load(), gsRunning);

    // A focused window of ours goes away, as a dialog does, and nothing of
    // ours gets the focus: Qt still reports the application active.
    auto other = std::make_unique<QWidget>();
    other->show();
    QVERIFY(QTest::qWaitForWindowActive(other.get()));
    other.reset();
    QVERIFY(!QGuiApplication::focusWindow());
    QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    form->Events().CheckFocusSoon();
    QTRY_COMPARE(game().State.load(), gsInactive);
    QVERIFY(!form->Control().Active());
    // A window of ours focused again is the way back.
    form->activateWindow();
    QTRY_COMPARE(game().State.load(), gsRunning);
    QVERIFY(form->Control().Active());
}

void TestForm::keepsItsSizeAndItsDialogs() {
    startRunning();
    const QSize size = form->size();
    // A window manager that maximises the window all the same: it takes
    // the size it is given while the state lasts, then asks back and keeps
    // its own.
    WindowSystem::SetWindowState(form->windowHandle(), Qt::WindowMaximized);
    QTRY_COMPARE(form->windowState(), Qt::WindowNoState);
    QTRY_COMPARE(form->size(), size);
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QCOMPARE(form->View().size(), QSize(263, 323));
    // A dialog has no minimise: one that a window manager minimised comes
    // back, and so does the main window it took along.
    Qt::WindowStates dialogState = Qt::WindowMinimized, formState = Qt::WindowMinimized;
    WhileModal([&](QWidget* dialog) {
        WindowSystem::SetWindowState(form->windowHandle(), Qt::WindowMinimized);
        WindowSystem::SetWindowState(dialog->windowHandle(), Qt::WindowMinimized);
        QTRY_VERIFY(!(dialog->windowState() & Qt::WindowMinimized));
        QTRY_VERIFY(!(form->windowState() & Qt::WindowMinimized));
        dialogState = dialog->windowState();
        formState = form->windowState();
    });
    form->AboutBrixelClick();
    QCOMPARE(dialogState, Qt::WindowNoState);
    QCOMPARE(formState, Qt::WindowNoState);
    // Without a dialog the main window minimises as its button says.
    WindowSystem::SetWindowState(form->windowHandle(), Qt::WindowMinimized);
    QCoreApplication::processEvents();
    QCOMPARE(form->windowState(), Qt::WindowMinimized);
}

void TestForm::menuBarKeys_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("keys"); // who has the keyboard afterwards
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<int>("turns"); // quarter turns of the figure
    const QStringList f10{"F10"};
    QTest::newRow("idle: F10 highlights File") << int(gsIdle) << f10 << "File" << int(gsIdle) << 0;
    QTest::newRow("running: F10, the game goes on")
        << int(gsRunning) << f10 << "File" << int(gsRunning) << 0;
    QTest::newRow("paused: F10") << int(gsPaused) << f10 << "File" << int(gsPaused) << 0;
    QTest::newRow("game over: F10") << int(gsGameOver) << f10 << "File" << int(gsGameOver) << 0;
    QTest::newRow("F10, Right") << int(gsIdle) << QStringList{"F10", "Right"} << "Options"
                                << int(gsIdle) << 0;
    QTest::newRow("F10, Esc leaves the bar")
        << int(gsRunning) << QStringList{"F10", "Esc", "Down"} << "view" << int(gsRunning) << 3;
    QTest::newRow("F10 twice leaves the bar")
        << int(gsRunning) << QStringList{"F10", "F10", "Esc"} << "view" << int(gsPaused) << 0;
    QTest::newRow("F10, Enter opens File")
        << int(gsIdle) << QStringList{"F10", "Enter"} << "New Game" << int(gsIdle) << 0;
    QTest::newRow("F10, Enter, Enter: New Game")
        << int(gsIdle) << QStringList{"F10", "Enter", "Enter"} << "view" << int(gsRunning) << 0;
    // Esc in a menu of a bar that F10 selected steps back to the bar.
    QTest::newRow("F10, Down, Esc: File stays highlighted")
        << int(gsRunning) << QStringList{"F10", "Down", "Esc"} << "File" << int(gsRunning) << 0;
    QTest::newRow("F10, Down, Esc, Enter opens File again")
        << int(gsRunning) << QStringList{"F10", "Down", "Esc", "Enter"} << "New Game"
        << int(gsRunning) << 0;
    QTest::newRow("F10, Down, Esc, Esc leaves the bar")
        << int(gsRunning) << QStringList{"F10", "Down", "Esc", "Esc", "Down"} << "view"
        << int(gsRunning) << 3;
    QTest::newRow("F10, Right, Down, Esc, F10 leaves the bar")
        << int(gsRunning) << QStringList{"F10", "Right", "Down", "Esc", "F10", "Esc"} << "view"
        << int(gsPaused) << 0;
    // Keys that reach a window Qt does not count as active, as on an X
    // server without a window manager, where they go to the window under
    // the pointer.
    QTest::newRow("window not active: F10, Enter, Enter, then Esc pauses")
        << int(gsIdle) << QStringList{"not active", "F10", "Enter", "Enter", "Esc"} << "view"
        << int(gsPaused) << 0;
    QTest::newRow("menu opened with the mouse, Esc: the next Esc pauses")
        << int(gsRunning) << QStringList{"click File", "Esc", "Esc"} << "view" << int(gsPaused)
        << 0;
    QTest::newRow("menu opened with the mouse, Esc: the next Down turns")
        << int(gsRunning) << QStringList{"click Options", "Esc", "Down"} << "view" << int(gsRunning)
        << 3;
    QTest::newRow("Shift+F10 does nothing")
        << int(gsRunning) << QStringList{"Shift+F10"} << "view" << int(gsRunning) << 0;
}

// F10 reaches the menu bar from the keyboard, and whatever closes a menu gives
// the keys back to the game.
void TestForm::menuBarKeys() {
    QFETCH(int, state);
    QFETCH(QStringList, input);
    QFETCH(QString, keys);
    QFETCH(int, stateAfter);
    QFETCH(int, turns);
    setState(state);
    const BrixelFigure* figure = game().Figure();
    const int rotation = figure ? figure->Rotation() : 0;
    QMenuBar* bar = form->menuBar();
    bool active = true;
    for (const QString& token : input) {
        if (token == QLatin1String("not active")) {
            WindowSystem::ActivateNoWindow();
            QTRY_VERIFY(!QApplication::activeWindow());
            active = false;
        } else if (token.startsWith(QLatin1String("click "))) {
            QAction* menu = token.endsWith(QLatin1String("File")) ? form->File->menuAction()
                                                                  : form->Options->menuAction();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu).center());
            QVERIFY(QApplication::activePopupWidget());
        } else {
            static const QMap<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> names{
                {"F10", {Qt::Key_F10, Qt::NoModifier}},
                {"Shift+F10", {Qt::Key_F10, Qt::ShiftModifier}},
                {"Right", {Qt::Key_Right, Qt::NoModifier}},
                {"Down", {Qt::Key_Down, Qt::NoModifier}},
                {"Enter", {Qt::Key_Return, Qt::NoModifier}},
                {"Esc", {Qt::Key_Escape, Qt::NoModifier}}};
            QVERIFY2(names.contains(token), qPrintable(token));
            const auto [key, modifiers] = names[token];
            if (!active) {
                // Through the window, which passes them on as Qt does.
                QTest::keyClick(form->windowHandle(), key, modifiers);
            } else {
                QWidget* target = QApplication::activePopupWidget();
                if (!target)
                    target = QApplication::focusWidget();
                QVERIFY(target);
                QTest::keyClick(target, key, modifiers);
            }
        }
        QApplication::processEvents();
    }
    QString owner;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        owner = menu->activeAction() ? menu->activeAction()->text() : QStringLiteral("a menu");
    } else if (bar->hasFocus()) {
        owner = bar->activeAction() ? bar->activeAction()->text() : QStringLiteral("the bar");
    } else if (form->focusWidget() == &form->View() &&
               (!active || QApplication::focusWidget() == &form->View())) {
        owner = QStringLiteral("view");
    }
    QCOMPARE(owner, keys);
    QCOMPARE(int(game().State.load()), stateAfter);
    if (figure && stateAfter != gsIdle && game().Figure() == figure) {
        QCOMPARE((figure->Rotation() - rotation + 4) % 4, turns);
    }
    // No access keys or shortcuts came with it.
    for (const QAction* a : bar->actions()) {
        QVERIFY(!a->text().contains('&'));
        QVERIFY(a->shortcut().isEmpty());
    }
}

void TestForm::shutdown_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("idle, worker waiting") << "idle";
    QTest::newRow("running") << "running";
    QTest::newRow("dialog open") << "dialog";
    QTest::newRow("during flash") << "flash";
    // What a window manager's close or logging out sends.
    QTest::newRow("desktop's close request, About open") << "close request, About";
    QTest::newRow("desktop's close request, Help open") << "close request, Help";
    QTest::newRow("desktop's close request, Options open") << "close request, Options";
}

void TestForm::shutdown() {
    QFETCH(QString, situation);
    form.reset();
    // Once the window is closing, the worker's sleep after a tick lasts a
    // while longer, so that a window that did not wait for its worker would
    // be gone before the worker ends, which the sleep then notices.
    std::atomic<bool> closing{false}, windowGone{false}, sleptPastTheWindow{false};
    auto workerSleep = [&](int ms) {
        QThread::msleep(closing ? 100 : ms);
        if (windowGone) {
            sleptPastTheWindow = true;
        }
    };
    form = std::make_unique<TBrixelForm>(settings, true, workerSleep);
    const std::shared_ptr<TThreadHandle> worker = form->Worker();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    if (situation != "idle")
        form->NewGameClick();
    const auto close = [&] {
        closing = true;
        form->close();
    };
    if (situation == "running") {
        // Once the worker's fall steps arrive.
        QTRY_VERIFY(game().Figure()->Offset() > 0 || game().Figure()->Row > 0);
        close();
    } else if (situation == "dialog") {
        QTimer::singleShot(20, form.get(), close);
        // Ends the dialog if the close did not, so that the test fails
        // below rather than hanging.
        bool dialogOutlivedClose = false;
        QTimer::singleShot(30000, form.get(), [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialogOutlivedClose = true;
                dialog->reject();
            }
        });
        form->AboutBrixelClick(); // returns once the window closes
        QVERIFY(!dialogOutlivedClose);
    } else if (situation == "flash") {
        PrepareRows(game(), 4);
        game().Sleep = [&](int) { close(); };
        game().Drop();
    } else if (situation.startsWith(QLatin1String("close request"))) {
        // Qt drops a close request for a window that a modal dialog blocks;
        // the window closes anyway, and the dialog with it.
        // Sent once the dialog's own event loop runs.
        QTimer::singleShot(0, form.get(), [this] {
            QVERIFY(QApplication::activeModalWidget());
            WindowSystem::RequestClose(form->windowHandle());
        });
        // Ends a dialog left open, so that a dropped request fails the test
        // below rather than hanging it.
        QTimer::singleShot(30000, form.get(), [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        if (situation.endsWith(QLatin1String("About")))
            form->AboutBrixelClick();
        else if (situation.endsWith(QLatin1String("Help")))
            form->HelpClick();
        else
            form->MoreClick();
        // Closed as by Cancel: nothing stored.
        QVERIFY(!QFile::exists(QString::fromLocal8Bit(qgetenv("BRIXEL_REGISTRY_FILE"))));
    } else {
        // Once the worker waits for the game to start.
        QTRY_COMPARE(worker->Waiting(), TThreadHandle::Wait::Condition);
        close();
    }
    QVERIFY(!form->isVisible());
    // Closed, the window's thread runs no event of its own until the worker
    // ends: stopping must release a hand-over the worker waits for.
    QVERIFY2(EndsOnItsOwn(*worker, [] { QCoreApplication::processEvents(); }), kNotEnded);
    form.reset(); // waits for the worker; must come back
    windowGone = true;
    QVERIFY(worker->Finished());
    worker->WaitFor();
    QVERIFY(!sleptPastTheWindow);
}

int main(int argc, char** argv) {
    // The Options dialog reads the settings: never from the real file.
    QTemporaryDir settingsDir;
    qputenv("BRIXEL_REGISTRY_FILE", settingsDir.filePath("registry.reg").toLocal8Bit());
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Qen Brixel"));
    TestForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_form.moc"
