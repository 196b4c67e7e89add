#pragma once

#include "BrixelVersion.h"

#include <exception>
#include <string>

// The texts and the few figures every front end shows alike, said once.
namespace BrixelText {

// The application's title: the caption of the default exception box and
// the text of the task bar's button.
constexpr char ApplicationTitle[] = "Qen Brixel";
// The main window's caption.
constexpr char MainCaption[] = "Brixel";

constexpr char OptionsCaption[] = "Options";
constexpr char BeginLevelLabel[] = "Begin level";
constexpr char LinesLabel[] = "Lines for level";
constexpr char OK[] = "OK";
constexpr char Cancel[] = "Cancel";

constexpr char AboutCaption[] = "About Brixel";
// Two blanks before the version, which is the build's.
constexpr char AboutTitle[] = "Brixel Game  " BRIXEL_VERSION_SHORT;
constexpr char Author[] = "Written by the Pellamor developers";
// The web label's text, without scheme, and what a click on it opens: one
// fixed address for both, never text read back from a window or a page.
constexpr char WebAddress[] = "pellamor.github.io/brixel";
constexpr char WebLink[] = "http://pellamor.github.io/brixel";

constexpr char HelpCaption[] = "Help";
// The help page, beside the program (or the page).
constexpr char HelpPage[] = "help.htm";
// The Help window's size with its frame, in the design's pixels.
constexpr int HelpWidth = 600;
constexpr int HelpHeight = 480;
// What the Help window shows when the page cannot be opened, above the
// page's path and the reason.
constexpr char HelpFailure[] = "The help page cannot be opened.";

} // namespace BrixelText

// After a modal window of ours closed: how long until the focus check
// (BrixelFrontEnd::StartFocusCheck) looks whether a window of ours has the
// keyboard focus. Long enough for a window manager to hand the focus on (Qt's
// own X11 focus-out check waits 400 ms), short enough that a game left
// running unwatched stops at once to the eye.
constexpr int kFocusCheckDelay = 500;

// The text the default exception box shows for an error that escaped a
// handler: our own errors' and the standard library's messages (UTF-8); any
// other thrown object counts as an error with an empty message.
std::string MessageOf(std::exception_ptr error);
