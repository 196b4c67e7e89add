#pragma once

#include "BrixelFrontEnd.h"
#include "BrixelGame.h"
#include "BrixelMenu.h"
#include "VirtualKeys.h"

#include <functional>
#include <vector>

// What paces the control's game: the desktops' worker thread or a clock
// driver. The control stops it when the window closes.
class BrixelDriver {
public:
    virtual ~BrixelDriver() = default;
    // Runs no tick from now on; does not wait.
    virtual void Stop() = 0;
};

// What the main window decides, written once for every front end: it owns
// the game, turns the menu's commands and the keys into the game's commands,
// pauses a running game while the application is inactive or one of its
// dialogs is open, offers Options, More... only outside a game, and keeps
// the board look's check mark. A front end maps its toolkit's events onto
// these calls and carries out what they decide (BrixelFrontEnd.h says all
// of it); the game paints on the front end's window.
class BrixelControl {
public:
    // Makes the game on the front end's window, which it sizes and paints,
    // with the front end's text engine installed, and seeds the game's
    // generator from the clock. Nothing paces the game yet: the front end
    // starts a driver and attaches it (SetDriver).
    explicit BrixelControl(BrixelFrontEnd& frontEnd);
    ~BrixelControl();
    BrixelControl(const BrixelControl&) = delete;
    BrixelControl& operator=(const BrixelControl&) = delete;

    BrixelGame& Game() { return game_; }
    BrixelFrontEnd& FrontEnd() { return frontEnd_; }
    // The board look whose item carries the check mark.
    BrixelPoolStyle CheckedStyle() const { return checkedStyle_; }
    // What paces the game, stopped by FormClose; not owned, and gone
    // before the control.
    void SetDriver(BrixelDriver* driver) { driver_ = driver; }

    // The window's handlers.
    void FormPaint();          // the window must be repainted
    void FormKeyDown(int key); // a virtual-key code
    // A menu item was chosen: the game's commands, the board looks, and
    // what the front end opens or closes. A greyed item does nothing.
    void MenuClick(BrixelCommand command);
    void NewGameClick();
    // Options, Empty / Lines / Pool: the clicked item's tag. One handler for
    // the three radio items, under the name the menu's design gives it.
    void EmptyClick(int tag);
    // The window is closing: stops the driver (a worker thread is waited
    // for when the front end lets it go), and cancels any dialog still
    // open, whose own loop would keep the program running.
    void FormClose();

    // A dialog, as a pair: its beginning pauses a running game and notes
    // that it did; its end gives the main window the focus back, starts the
    // focus check and resumes the game it paused, unless another program
    // has the focus by then. Pairs may nest; each end goes with the latest
    // beginning that has not ended.
    void BeginDialog();
    void EndDialog();
    // The pair around a dialog that blocks until it closes (the desktops'):
    // `showModal` shows it and destroys it. When that throws, the error
    // propagates with the game left paused (Esc resumes it).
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
    // Installs the front end's text engine before the game paints with it,
    // and puts back the one before when the control goes.
    struct TextInstalled {
        explicit TextInstalled(TFontEngine& engine);
        ~TextInstalled();
        TFontEngine* before;
    };

    void Pause(BrixelGameState state);
    void Resume();
    void SetActive(bool active);

    BrixelFrontEnd& frontEnd_;
    TextInstalled text_;
    BrixelGame game_;
    BrixelDriver* driver_ = nullptr;
    BrixelPoolStyle checkedStyle_ = stEmpty;
    std::vector<bool> dialogPaused_; // for each open dialog: it paused the game
    bool systemActive_ = false;      // as the window system last said
    bool active_ = false;            // as the game counts it
};
