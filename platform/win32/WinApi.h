#pragma once

// windows.h as our code includes it: no min/max macros, and without the
// macros that would rename our own functions (RGB and its parts, which
// Types.h defines for TColor with the same meaning, and DrawText and TextOut,
// which are methods of the font engine and the canvas). Call the Windows
// functions of those names by their wide names (DrawTextW, TextOutW).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#undef RGB
#undef GetRValue
#undef GetGValue
#undef GetBValue
#undef DrawText
#undef TextOut
