/*
 * Builds the game's main window and connects it to the control that runs the game. Paint, scale,
 * key and menu events go from the view and the menu to the control, which calls back into the form
 * to enable or check menu items, open dialogs and manage focus. Dialogs are run through the
 * control's ShowModalPaused, so that it surrounds the whole time they are open. The rest keeps the
 * window at a fixed size and centres it, a second time once its frame is known.
 */
#include "BrixelFormUnit.h"

#include "AboutFormUnit.h"
#include "CloseRequest.h"
#include "FixedSize.h"
#include "FormLayout.h"
#include "HTMLUnit.h"
#include "MenuBarKeys.h"
#include "OptionsFormUnit.h"
#include "QtPlatform.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>

#include <vector>

TBrixelForm::TBrixelForm(TSettingsStore& settings, bool startWorker,
                         std::function<void(int)> workerSleep)
    : View_(new TBrixelView(this)), Settings_(settings), Control_(*this),
      Worker_(Control_, startWorker, std::move(workerSleep)) {
    setWindowTitle(QString::fromUtf8(BrixelText::MainCaption));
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
    KeepFixedSize(this, true);
    View_->OnPaint = [this] { Control_.FormPaint(); };
    View_->OnScaleChanged = [this](int quarters) { Control_.Game().Rescale(quarters); };
    View_->OnKeyDown = [this](int key) { Control_.FormKeyDown(key); };
    View_->setFocus();

    // Its constructor reports the activation state to the control at once, so it is created after
    // the menu and the view's handlers are in place.
    ApplicationEvents = new TApplicationEvents(Control_, this);

    // Centring uses the window's size, so the size must be settled first.
    adjustSize();
    CentreOnScreen();
}

TBrixelForm::~TBrixelForm() {
    // The application events hand Qt's events to the control, which goes
    // before the widgets: no event may reach it on the way out.
    delete ApplicationEvents;
    ApplicationEvents = nullptr;
}

void TBrixelForm::CreateMenu() {
    // Being exclusive, the group unchecks the former look when another one is checked.
    auto* looks = new QActionGroup(this);
    looks->setExclusive(true);
    std::vector<QMenu*> menus;
    for (const BrixelMenu& menu : MainMenu()) {
        QMenu* popup = menuBar()->addMenu(QString::fromUtf8(menu.Caption));
        menus.push_back(popup);
        for (const BrixelMenuItem& item : menu.Items) {
            if (item.Command == cmNone) {
                popup->addSeparator();
                continue;
            }
            QAction* action = popup->addAction(QString::fromUtf8(item.Caption));
            // A copy for the lambda below, which outlives the loop's item.
            const BrixelCommand command = item.Command;
            items_[command] = action;
            connect(action, &QAction::triggered, this,
                    [this, command] { Control_.MenuClick(command); });
            if (item.Radio) {
                action->setCheckable(true);
                action->setData(LookTag(command));
                looks->addAction(action);
            }
        }
    }
    // Taken by position: the table must list the File, Options and About menus first and in this
    // order. With fewer than three menus, at() throws.
    File = menus.at(0);
    Options = menus.at(1);
    About = menus.at(2);
    NewGame = items_[cmNewGame];
    Exit = items_[cmExit];
    Empty = items_[cmEmpty];
    Grid = items_[cmGrid];
    Pool = items_[cmPool];
    More = items_[cmMore];
    Help = items_[cmHelp];
    AboutBrixel = items_[cmAboutBrixel];
    // Needs items_ filled, so it comes last.
    CheckStyle(Control_.CheckedStyle());
}

void TBrixelForm::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // Before the window is shown its frame is unknown and counts as none.
    const QRect area = screen->availableGeometry();
    const QSize framed = frameGeometry().size();
    // With an available area of 1920 by 1040 at the origin and a window of 300 by 500, this gives
    // (810, 270). The position is kept so that moveEvent can tell whether the window is still
    // where we put it.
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
    // Set before centring again, because that moves the window and so brings another move event. A
    // frame that adds 30 pixels of height moves the top up by 15.
    frameCentred_ = true;
    if (frameGeometry().topLeft() == placedAt_) {
        CentreOnScreen();
    }
}

void TBrixelForm::SetClientWidth(int width) {
    // The other dimension is passed on as it stands, since the view takes both together.
    View_->SetClientSize(width, View_->height());
}

void TBrixelForm::SetClientHeight(int height) {
    View_->SetClientSize(View_->width(), height);
}

void TBrixelForm::MoreClick() {
    ShowModalPaused(std::make_unique<TOptionsForm>(Settings_));
}

void TBrixelForm::HelpClick() {
    // Navigation starts before the window shows, so the page loads meanwhile.
    auto help = std::make_unique<THTMLForm>();
    help->OpenPage(HelpFilePath());
    help->setWindowTitle(QString::fromUtf8(BrixelText::HelpCaption));
    ShowModalPaused(std::move(help));
}

void TBrixelForm::AboutBrixelClick() {
    ShowModalPaused(std::make_unique<TAboutForm>());
}

// Takes ownership of the dialog. The lambda refers to the local pointer, so it must run before
// this method returns.
void TBrixelForm::ShowModalPaused(std::unique_ptr<QDialog> dialog) {
    Control_.ShowModalPaused([&] {
        SetTransientOwner(dialog.get(), this);
        dialog->exec();
        // Destroyed inside the callback, so the dialog is gone before the control carries on after
        // it.
        dialog.reset();
    });
}

TFontEngine& TBrixelForm::Text() {
    return QtFontEngine();
}

void TBrixelForm::EnableItem(BrixelCommand item, bool enabled) {
    QAction* action = items_.at(item);
    // The state is touched only when it differs, so repeated calls cause no needless menu updates.
    if (action && action->isEnabled() != enabled) {
        action->setEnabled(enabled);
    }
}

void TBrixelForm::CheckStyle(BrixelPoolStyle style) {
    if (QAction* action = items_.at(LookCommand(style))) {
        // Checking an action from code doesn't emit triggered, so this can't come back as a menu
        // click.
        action->setChecked(true);
    }
}

void TBrixelForm::FocusMainWindow() {
    // A window that isn't shown is left alone.
    if (isVisible()) {
        activateWindow();
    }
}

void TBrixelForm::StartFocusCheck() {
    ApplicationEvents->CheckFocusSoon();
}

void TBrixelForm::EndModalDialogs() {
    RejectModalDialogs();
}

void TBrixelForm::closeEvent(QCloseEvent* event) {
    // The control hears of the closing before the base class handles the event.
    Control_.FormClose();
    QMainWindow::closeEvent(event);
}
