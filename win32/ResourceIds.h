#pragma once

// Identifiers of the menu, the dialogs and their controls, shared by the
// resource script and the code. Plain macros: the resource compiler reads
// this file too.

#define IDM_MAINMENU 100
#define IDM_NEWGAME 101
#define IDM_EXIT 102
// The three board looks, in the order of their tags (0, 1, 2).
#define IDM_EMPTY 110
#define IDM_LINES 111
#define IDM_POOL 112
#define IDM_MORE 113
#define IDM_HELP 120
#define IDM_ABOUTBRIXEL 121

#define IDD_OPTIONS 200
#define IDC_BEGINLEVELLABEL 201
#define IDC_LINESLABEL 202
#define IDC_BEGINLEVELSTATICTEXT 203
#define IDC_BEGINLEVELUPDOWN 204
#define IDC_LENESSTATICTEXT 205
#define IDC_LINESUPDOWN 206

#define IDD_ABOUT 300
#define IDC_IMAGE1 301
#define IDC_ABOUTLABEL 302
#define IDC_BEVEL 303
#define IDC_AUTHORLABEL 304
#define IDC_WEBLABEL 305
// The web label's text, which is also the address its click opens: one
// fixed text for both, so that what the shell is handed never comes from a
// window that another program could give another text.
#define BRIXEL_WEB_ADDRESS "pellamor.github.io/brixel"
