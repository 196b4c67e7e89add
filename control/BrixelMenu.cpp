/*
 * Holds the menu bar as constant tables that last as long as the program, so the spans and item
 * pointers handed out stay valid. Front ends walk them through MainMenu, FindItem goes from a
 * command back to its item, and ItemEnabled weighs an item against the game's state.
 */
#include "BrixelMenu.h"

namespace {

// One item a line, in the menu's order.
// clang-format off
constexpr BrixelMenuItem kFileItems[] = {
    {"NewGame", "New Game", cmNewGame, false, false},
    {"N1", "-", cmNone, false, false},
    {"Exit", "Exit", cmExit, false, false},
};
constexpr BrixelMenuItem kOptionsItems[] = {
    {"Empty", "Empty", cmEmpty, true, false},
    {"Grid", "Lines", cmGrid, true, false},
    {"Pool", "Pool", cmPool, true, false},
    {"N2", "-", cmNone, false, false},
    {"More", "More...", cmMore, false, true},
};
constexpr BrixelMenuItem kAboutItems[] = {
    {"Help", "Help", cmHelp, false, false},
    {"N3", "-", cmNone, false, false},
    {"AboutBrixel", "About Brixel", cmAboutBrixel, false, false},
};
constexpr BrixelMenu kMainMenu[] = {
    {"File", "File", kFileItems},
    {"Options", "Options", kOptionsItems},
    {"About", "About", kAboutItems},
};
// clang-format on

} // namespace

std::span<const BrixelMenu> MainMenu() {
    return kMainMenu;
}

bool ItemEnabled(const BrixelMenuItem& item, BrixelGameState state) {
    // Only More... carries the flag, so a paused game greys it just as a running one does.
    return !item.OutsideGameOnly || state == gsIdle || state == gsGameOver;
}

const BrixelMenuItem* FindItem(BrixelCommand command) {
    for (const BrixelMenu& menu : kMainMenu) {
        for (const BrixelMenuItem& item : menu.Items) {
            // Separators share cmNone, so asking for it gives null instead of the first separator.
            if (item.Command == command && command != cmNone) {
                return &item;
            }
        }
    }
    return nullptr;
}
