#pragma once

// Identifiers of the dialogs and their controls, shared by the resource
// script and the code. Plain macros: the resource compiler reads this file
// too. The menu is built from the core's description of it.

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
