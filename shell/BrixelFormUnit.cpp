#include "BrixelFormUnit.h"

#include "AboutFormUnit.h"
#include "BrixelThread.h"
#include "CloseRequest.h"
#include "FormLayout.h"
#include "HTMLUnit.h"
#include "MenuBarKeys.h"
#include "OptionsFormUnit.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>

#include <ctime>

TBrixelForm::TBrixelForm(TSettingsSource& settings, bool startWorker,
                         std::function<void(int)> workerSleep)
    : View_(new TBrixelView(this)), Game_(*this, 0, settings) {
    setWindowTitle(QStringLiteral("Brixel"));
    // Single, fixed border: no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // No icon of its own: the window shows the application's.
    setCentralWidget(View_);
    CreateMenu();
    new TMenuBarKeys(menuBar(), View_);
    PassCloseRequestsWhileBlocked(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    View_->OnPaint = [this] { FormPaint(); };
    View_->OnScaleChanged = [this](int quarters) { Game_.Rescale(quarters); };
    View_->OnKeyDown = [this](int key) { FormKeyDown(key); };
    View_->setFocus();

    ApplicationEvents = new TApplicationEvents(this);
    ApplicationEvents->OnActivate = [this] { ApplicationEventsActivate(); };
    ApplicationEvents->OnDeactivate = [this] { ApplicationEventsDeactivate(); };
    ApplicationEvents->OnIdle = [this] { ApplicationEventsIdle(); };
    ApplicationEvents->OnMessage = [this](TMessage& m, bool& handled) {
        ApplicationEventsMessage(m, handled);
    };

    Game_.Random().SetSeed(static_cast<std::uint32_t>(std::time(nullptr)));
    auto* worker = new BrixelThread(Game_, !startWorker, std::move(workerSleep));
    worker->FreeOnTerminate = true;
    Thread = worker->Handle();
    if (!startWorker) {
        // Never started, so it will not delete itself.
        delete worker;
    }

    adjustSize();
    CentreOnScreen();
}

TBrixelForm::~TBrixelForm() {
    // The worker reads the game: release a hand-over it may wait for and see
    // it end before the game is destroyed with this window.
    Thread->Terminate();
    Thread->WaitFor();
}

void TBrixelForm::CreateMenu() {
    QMenuBar* bar = menuBar();
    File = bar->addMenu(QStringLiteral("File"));
    NewGame = File->addAction(QStringLiteral("New Game"), this, [this] { NewGameClick(); });
    File->addSeparator();
    Exit = File->addAction(QStringLiteral("Exit"), this, [this] { ExitClick(); });

    Options = bar->addMenu(QStringLiteral("Options"));
    auto* styles = new QActionGroup(this);
    styles->setExclusive(true);
    int tag = 0;
    for (QAction** item : {&Empty, &Grid, &Pool}) {
        static const char* const captions[] = {"Empty", "Lines", "Pool"};
        *item = Options->addAction(QString::fromLatin1(captions[tag]));
        (*item)->setCheckable(true);
        (*item)->setData(tag++);
        styles->addAction(*item);
        QAction* action = *item;
        connect(action, &QAction::triggered, this, [this, action] { EmptyClick(action); });
    }
    Empty->setChecked(true);
    checkedStyle_ = Empty;
    Options->addSeparator();
    More = Options->addAction(QStringLiteral("More..."), this, [this] { MoreClick(); });

    About = bar->addMenu(QStringLiteral("About"));
    Help = About->addAction(QStringLiteral("Help"), this, [this] { HelpClick(); });
    About->addSeparator();
    AboutBrixel =
        About->addAction(QStringLiteral("About Brixel"), this, [this] { AboutBrixelClick(); });
}

void TBrixelForm::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // Before the window is shown its frame is unknown and counts as none.
    const QRect area = screen->availableGeometry();
    const QSize framed = frameGeometry().size();
    placedAt_ = area.topLeft() +
                QPoint((area.width() - framed.width()) / 2, (area.height() - framed.height()) / 2);
    // A top-level window's position is that of its frame.
    move(placedAt_);
}

void TBrixelForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The window manager's frame becomes known once it has framed the window;
    // centre again then, unless the window manager placed it elsewhere.
    if (frameCentred_ || !isVisible() || frameGeometry() == geometry()) {
        return;
    }
    frameCentred_ = true;
    if (frameGeometry().topLeft() == placedAt_) {
        CentreOnScreen();
    }
}

void TBrixelForm::SetClientWidth(int width) {
    View_->SetClientSize(width, View_->height());
}

void TBrixelForm::SetClientHeight(int height) {
    View_->SetClientSize(View_->width(), height);
}

void TBrixelForm::FormPaint() {
    Game_.PaintTo(Canvas());
}

void TBrixelForm::NewGameClick() {
    Game_.NewGame();
}

void TBrixelForm::ExitClick() {
    close();
}

void TBrixelForm::Pause(BrixelGameState state) {
    Game_.State = state;
    Game_.ShowPause(true);
}

void TBrixelForm::Resume() {
    Game_.State = gsRunning;
    Game_.ShowPause(false);
}

void TBrixelForm::FormKeyDown(int key) {
    const BrixelGameState state = Game_.State;
    if (key == vk::Escape) {
        if (state == gsRunning) {
            Pause(gsPaused);
        } else if (state == gsPaused) {
            Resume();
        }
        return;
    }
    if (state != gsRunning) {
        return;
    }
    switch (key) {
    case vk::Left:
        Game_.MoveLeft();
        break;
    case vk::Right:
        Game_.MoveRight();
        break;
    case vk::Up:
        Game_.Rotate();
        break;
    case vk::Down:
        Game_.RotateBack();
        break;
    case vk::Space:
        Game_.StepDown();
        break;
    default:
        break;
    }
}

void TBrixelForm::EmptyClick(QAction* item) {
    // Qt has already moved the check mark when this runs, so compare with the
    // item that carried it before.
    if (item == checkedStyle_) {
        return;
    }
    const int tag = item->data().toInt();
    if (tag < stEmpty || tag > stPool) {
        checkedStyle_->setChecked(true);
        return;
    }
    item->setChecked(true);
    checkedStyle_ = item;
    Game_.SetStyle(static_cast<BrixelPoolStyle>(tag));
    Game_.PaintTo(Canvas());
}

void TBrixelForm::MoreClick() {
    ShowModalPaused(std::make_unique<TOptionsForm>());
}

void TBrixelForm::HelpClick() {
    // Navigation starts before the window shows, so the page loads meanwhile.
    auto help = std::make_unique<THTMLForm>();
    help->OpenPage(HelpFilePath());
    help->setWindowTitle(QStringLiteral("Help"));
    ShowModalPaused(std::move(help));
}

void TBrixelForm::AboutBrixelClick() {
    ShowModalPaused(std::make_unique<TAboutForm>());
}

void TBrixelForm::ApplicationEventsActivate() {
    if (Game_.State == gsInactive) {
        Resume();
    }
}

void TBrixelForm::ApplicationEventsDeactivate() {
    if (Game_.State == gsRunning) {
        Pause(gsInactive);
    }
}

void TBrixelForm::ApplicationEventsIdle() {
    const BrixelGameState state = Game_.State;
    const bool enable = state == gsIdle || state == gsGameOver;
    if (More->isEnabled() != enable) {
        More->setEnabled(enable);
    }
}

void TBrixelForm::ApplicationEventsMessage(TMessage& message, bool& handled) {
    if (message.Msg == wm::SysKeyDown && message.WParam == vk::Menu) {
        if (Game_.State == gsRunning) {
            Game_.Drop();
        }
        handled = true;
    }
}

void TBrixelForm::ShowModalPaused(std::unique_ptr<QDialog> dialog) {
    const bool wasRunning = Game_.State == gsRunning;
    if (wasRunning) {
        Pause(gsPaused);
    }
    SetTransientOwner(dialog.get(), this);
    dialog->exec();
    const bool hadFocus = QGuiApplication::applicationState() == Qt::ApplicationActive;
    dialog.reset();
    // On the original platform the owner gets the focus back when a modal
    // form closes; a window manager may hand it to another program instead,
    // with the game going on unwatched.
    if (hadFocus && isVisible()) {
        activateWindow();
    }
    ApplicationEvents->CheckFocusSoon();
    if (!wasRunning) {
        return;
    }
    // Another program took the focus while the dialog was open, and it was
    // closed from there (a task bar's Close): the game waits as it does
    // for any loss of activation, until a window of ours has the focus.
    if (ApplicationEvents->Active()) {
        Resume();
    } else {
        Pause(gsInactive);
    }
}

void TBrixelForm::closeEvent(QCloseEvent* event) {
    // Only asks the worker to stop; the destructor waits for it.
    Thread->Terminate();
    // A dialog still open would keep its own event loop, and the program,
    // running. Rejected, so that nothing is stored that OK did not store.
    RejectModalDialogs();
    QMainWindow::closeEvent(event);
}
