#pragma once

#include "BrixelTypes.h"

// What the main window's behaviour needs of the front end that shows it:
// its menu, the keyboard focus and its modal dialogs. BrixelControl decides;
// a front end only carries out.
class BrixelFrontEnd {
public:
    virtual ~BrixelFrontEnd() = default;

    // Options, More...: available or greyed. Told on every idle; a front end
    // may skip what changes nothing.
    virtual void EnableMore(bool enabled) = 0;
    // The board look's radio items: the check mark goes to this style's.
    virtual void CheckStyle(BrixelPoolStyle style) = 0;
    // The main window takes the keyboard focus, as its modal dialog closes.
    virtual void FocusMainWindow() = 0;
    // In a moment, long enough for a window manager to hand the focus on,
    // tell BrixelControl::FocusChecked whether a window of ours has the
    // keyboard focus then. A check asked for while one is pending replaces
    // it.
    virtual void StartFocusCheck() = 0;
    // Ends every modal dialog that is open, as Cancel would.
    virtual void EndModalDialogs() = 0;
};
