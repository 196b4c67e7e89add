#pragma once

#include "BrixelMenu.h"
#include "BrixelTexts.h"
#include "BrixelTypes.h"
#include "CustomForm.h"
#include "FontEngine.h"
#include "SettingsStore.h"
#include "VirtualKeys.h"

// Everything a front end provides to the core and receives from it. The
// core (BrixelControl, with the game it owns) decides; a front end maps its
// toolkit's events onto the core's handlers and carries out what the core
// asks of it here, nothing more.
//
// What a front end provides (this class):
//   - the window's canvas and its presentation (TCustomForm): the client
//     area's canvas, where the game's copies land; what lands there shows
//     once the front end's loop turns, or at once through Update; the
//     client size, which the game sets;
//   - the text engine the canvas draws its text with;
//   - the settings store;
//   - a timer, for a host driven by the clock driver;
//   - the menu bar, built from MainMenu(), and the state of its items;
//   - the dialogs, modal, and closing the window;
//   - the keyboard focus, and a check of it a moment later.
//
// What it receives: BrixelControl's handlers, called on the window's thread
// with the toolkit's events turned into the design's terms:
//   - paint (FormPaint), menu items (MenuClick), closing (FormClose);
//   - keys as Windows virtual-key codes (VirtualKeys.h): FormKeyDown for a
//     key that goes down while the main window has the focus, and, before
//     that, every key message of the application, for any of its windows,
//     dialogs included, through ApplicationEventsMessage, which may mark it
//     handled: a handled message goes no further (this is how Alt drops and
//     never reaches a menu bar);
//   - the application's activation and the focus window as the window
//     system reports them, the focus check's finding, and each time the
//     application's queue runs empty (ApplicationEventsIdle);
//   - each dialog's beginning and end (BeginDialog and EndDialog, or
//     ShowModalPaused where a dialog blocks until it closes);
//   - time: a desktop starts the worker thread (desktop/BrixelThread.h),
//     which hands each tick over to the window's thread through our
//     platform layer's TGuiThread; a host that may not run a thread or hold
//     its own makes a BrixelClockDriver, passes its inputs through it and
//     calls it whenever the timer asked for here fires.
class BrixelFrontEnd : public TCustomForm {
public:
    // Text: the engine the canvas draws its text with, installed by the
    // control for as long as it lives.
    virtual TFontEngine& Text() = 0;
    // Settings: read by each new game and by the Options dialog, written by
    // its OK (BrixelOptions).
    virtual TSettingsStore& Settings() = 0;

    // Timer: call BrixelClockDriver::Wake at `at` (milliseconds on the
    // clock the host gives the driver) or as soon after as it can; a new
    // request replaces the last, and kNever asks for no call until an
    // input. Only the clock driver asks; a desktop, whose worker thread
    // keeps the time, is never asked.
    static constexpr long long kNever = 0x7FFFFFFFFFFFFFFFLL;
    virtual void WakeAt(long long at) { static_cast<void>(at); }

    // Menu: an item enabled or greyed (ItemEnabled), told each time the
    // application goes idle; a front end may skip what changes nothing.
    virtual void EnableItem(BrixelCommand item, bool enabled) = 0;
    // The board look's radio items: the check mark goes to this style's.
    virtual void CheckStyle(BrixelPoolStyle style) = 0;

    // Dialogs: the menu's handlers that open one, modal, with its captions
    // and texts (BrixelText, BrixelOptions), between BeginDialog and
    // EndDialog, or through ShowModalPaused where the toolkit's dialog
    // blocks. Options, More...; About, Help; About, About Brixel.
    virtual void MoreClick() = 0;
    virtual void HelpClick() = 0;
    virtual void AboutBrixelClick() = 0;
    // Ends every modal dialog that is open, as Cancel would.
    virtual void EndModalDialogs() = 0;

    // Window: File, Exit; close the main window as its close box would.
    virtual void Close() = 0;
    // The main window takes the keyboard focus, as its modal dialog closes.
    virtual void FocusMainWindow() = 0;
    // In kFocusCheckDelay milliseconds, tell BrixelControl::FocusChecked
    // whether a window of ours has the keyboard focus then. A check asked
    // for while one is pending replaces it.
    virtual void StartFocusCheck() = 0;
};
