#pragma once

#include "BrixelFrontEnd.h"
#include "BrixelGame.h"
#include "CustomForm.h"
#include "SettingsSource.h"
#include "Thread.h"
#include "VirtualKeys.h"

#include <functional>
#include <memory>

// What the main window decides, written once for every front end: it owns
// the game and starts the worker that paces it, turns the menu's commands
// and the keys into the game's commands, pauses a running game while the
// application is inactive or one of its dialogs is open, offers Options,
// More... only outside a game, and keeps the board look's check mark. A
// front end maps its toolkit's events onto these calls and shows what they
// decide through BrixelFrontEnd; the game paints on the front end's window
// through TCustomForm.
class BrixelControl {
public:
    // Makes the game on `window`, which it sizes and paints, seeds the
    // game's generator from the clock and starts the worker. Tests pass
    // startWorker false to drive the fall themselves, or replace the
    // worker's sleep after a tick (workerSleep) to watch it.
    BrixelControl(TCustomForm& window, TSettingsSource& settings, BrixelFrontEnd& frontEnd,
                  bool startWorker = true, std::function<void(int)> workerSleep = nullptr);
    // The worker reads the game: it is released from a hand-over it may wait
    // for and seen to end before the game goes.
    ~BrixelControl();
    BrixelControl(const BrixelControl&) = delete;
    BrixelControl& operator=(const BrixelControl&) = delete;

    BrixelGame& Game() { return game_; }
    // What is kept of the worker, which deletes itself: enough to stop it
    // and to see it end.
    const std::shared_ptr<TThreadHandle>& Worker() const { return worker_; }
    // The board look whose item carries the check mark.
    BrixelPoolStyle CheckedStyle() const { return checkedStyle_; }

    // The window's handlers.
    void FormPaint();          // the window must be repainted
    void FormKeyDown(int key); // a virtual-key code
    void NewGameClick();
    // Options, Empty / Lines / Pool: the clicked item's tag. One handler for
    // the three radio items, under the name the menu's design gives it.
    void EmptyClick(int tag);
    // The window is closing: only asks the worker to stop (the destructor
    // waits for it), and cancels any dialog still open, whose own loop
    // would keep the program running.
    void FormClose();
    // Shows a dialog modally with a running game paused. `showModal` shows
    // the dialog and destroys it, also when showing it throws; the error
    // then propagates and the game stays paused (Esc resumes it).
    void ShowModalPaused(const std::function<void()>& showModal);

    // The application-wide hook's handlers.
    void ApplicationEventsActivate();
    void ApplicationEventsDeactivate();
    void ApplicationEventsIdle();
    // Every key message of the application, for any of its windows, before
    // it is dispatched: Alt drops while the game runs and is swallowed in
    // every state, its release too, so it never reaches a menu bar.
    void ApplicationEventsMessage(TMessage& message, bool& handled);

    // Activation as the window system reports it. The application counts as
    // active while the window system says so, except after a focus check
    // found none of its windows focused, until one of them is again.
    void ApplicationStateChanged(bool active);
    void FocusWindowChanged(bool windowOfOurs);
    void FocusChecked(bool windowOfOursFocused);
    bool Active() const { return active_; }

private:
    void Pause(BrixelGameState state);
    void Resume();
    void SetActive(bool active);

    TCustomForm& window_;
    BrixelFrontEnd& frontEnd_;
    BrixelGame game_;
    std::shared_ptr<TThreadHandle> worker_;
    BrixelPoolStyle checkedStyle_ = stEmpty;
    bool systemActive_ = false; // as the window system last said
    bool active_ = false;       // as the game counts it
};
