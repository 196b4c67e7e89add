#include "BrixelControl.h"

#include <ctime>

BrixelControl::TextInstalled::TextInstalled(TFontEngine& engine)
    : before(TFontEngine::Installed()) {
    TFontEngine::Install(&engine);
}

BrixelControl::TextInstalled::~TextInstalled() {
    TFontEngine::Install(before);
}

BrixelControl::BrixelControl(BrixelFrontEnd& frontEnd)
    : frontEnd_(frontEnd), text_(frontEnd.Text()), game_(frontEnd, 0, frontEnd.Settings()) {
    game_.Random().SetSeed(static_cast<std::uint32_t>(std::time(nullptr)));
}

BrixelControl::~BrixelControl() = default;

void BrixelControl::FormPaint() {
    game_.PaintTo(frontEnd_.Canvas());
}

void BrixelControl::NewGameClick() {
    game_.NewGame();
}

void BrixelControl::Pause(BrixelGameState state) {
    game_.State = state;
    game_.ShowPause(true);
}

void BrixelControl::Resume() {
    game_.State = gsRunning;
    game_.ShowPause(false);
}

void BrixelControl::FormKeyDown(int key) {
    const BrixelGameState state = game_.State;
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
        game_.MoveLeft();
        break;
    case vk::Right:
        game_.MoveRight();
        break;
    case vk::Up:
        game_.Rotate();
        break;
    case vk::Down:
        game_.RotateBack();
        break;
    case vk::Space:
        game_.StepDown();
        break;
    default:
        break;
    }
}

void BrixelControl::MenuClick(BrixelCommand command) {
    const BrixelMenuItem* item = FindItem(command);
    if (!item || !ItemEnabled(*item, game_.State)) {
        return;
    }
    switch (command) {
    case cmNewGame:
        NewGameClick();
        break;
    case cmExit:
        frontEnd_.Close();
        break;
    case cmEmpty:
    case cmGrid:
    case cmPool:
        EmptyClick(LookTag(command));
        break;
    case cmMore:
        frontEnd_.MoreClick();
        break;
    case cmHelp:
        frontEnd_.HelpClick();
        break;
    case cmAboutBrixel:
        frontEnd_.AboutBrixelClick();
        break;
    case cmNone:
        break;
    }
}

void BrixelControl::EmptyClick(int tag) {
    if (tag == checkedStyle_) {
        return;
    }
    if (tag < stEmpty || tag > stPool) {
        // A toolkit may have moved the mark already: it stays where it was.
        frontEnd_.CheckStyle(checkedStyle_);
        return;
    }
    checkedStyle_ = static_cast<BrixelPoolStyle>(tag);
    frontEnd_.CheckStyle(checkedStyle_);
    game_.SetStyle(checkedStyle_);
    game_.PaintTo(frontEnd_.Canvas());
}

void BrixelControl::FormClose() {
    if (driver_) {
        driver_->Stop();
    }
    // Cancelled, so that nothing is stored that OK did not store.
    frontEnd_.EndModalDialogs();
}

void BrixelControl::BeginDialog() {
    const bool wasRunning = game_.State == gsRunning;
    dialogPaused_.push_back(wasRunning);
    if (wasRunning) {
        Pause(gsPaused);
    }
}

void BrixelControl::EndDialog() {
    if (dialogPaused_.empty()) {
        return;
    }
    const bool paused = dialogPaused_.back();
    dialogPaused_.pop_back();
    // On the original platform the owner gets the focus back when a modal
    // form closes; a window manager may hand it to another program instead,
    // with the game going on unwatched.
    if (systemActive_) {
        frontEnd_.FocusMainWindow();
    }
    frontEnd_.StartFocusCheck();
    if (!paused) {
        return;
    }
    // Another program took the focus while the dialog was open, and it was
    // closed from there (a task bar's Close), or a focus check meanwhile
    // found none of our windows focused: the game waits as it does for any
    // loss of activation, until a window of ours has the focus.
    if (active_) {
        Resume();
    } else {
        Pause(gsInactive);
    }
}

void BrixelControl::ShowModalPaused(const std::function<void()>& showModal) {
    BeginDialog();
    try {
        showModal();
    } catch (...) {
        // The dialog is gone; the game stays paused.
        dialogPaused_.pop_back();
        throw;
    }
    EndDialog();
}

void BrixelControl::ApplicationEventsActivate() {
    if (game_.State == gsInactive) {
        Resume();
    }
}

void BrixelControl::ApplicationEventsDeactivate() {
    if (game_.State == gsRunning) {
        Pause(gsInactive);
    }
}

void BrixelControl::ApplicationEventsIdle() {
    const BrixelGameState state = game_.State;
    for (const BrixelMenu& menu : MainMenu()) {
        for (const BrixelMenuItem& item : menu.Items) {
            if (item.OutsideGameOnly) {
                frontEnd_.EnableItem(item.Command, ItemEnabled(item, state));
            }
        }
    }
}

void BrixelControl::ApplicationEventsMessage(TMessage& message, bool& handled) {
    if (message.WParam != vk::Menu) {
        return;
    }
    if (message.Msg == wm::SysKeyDown) {
        if (game_.State == gsRunning) {
            game_.Drop();
        }
        handled = true;
    } else if (message.Msg == wm::SysKeyUp) {
        handled = true;
    }
}

void BrixelControl::ApplicationStateChanged(bool active) {
    systemActive_ = active;
    SetActive(active);
}

void BrixelControl::FocusWindowChanged(bool windowOfOurs) {
    // The way back after a focus check found none of ours focused: the
    // window system still says the application is active, so no
    // activation would come.
    if (windowOfOurs && systemActive_) {
        SetActive(true);
    }
}

void BrixelControl::FocusChecked(bool windowOfOursFocused) {
    if (windowOfOursFocused) {
        return;
    }
    // Told even when the application counted as inactive already: a game
    // that went on meanwhile (a dialog closed while another program had the
    // focus) must stop all the same.
    active_ = false;
    ApplicationEventsDeactivate();
}

void BrixelControl::SetActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active) {
        ApplicationEventsActivate();
    } else {
        ApplicationEventsDeactivate();
    }
}
