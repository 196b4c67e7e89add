#pragma once

#include "BrixelTypes.h"

#include <cstdint>
#include <span>

// The main window's menu, described once: every front end builds its own
// menu bar from this table, in this order, with these captions, and hands
// the chosen item's command to BrixelControl::MenuClick.
//
// The commands carry the items' names as the menu's design gives them. The
// three board looks follow each other in the order of their tags (0, 1, 2),
// which the game's styles have too; `Grid` is the look whose caption is
// "Lines" (the board with grey lines between its columns), named so that it
// is not taken for the Lines counter.
enum BrixelCommand : std::uint8_t {
    cmNone = 0, // a separator
    cmNewGame,
    cmExit,
    cmEmpty,
    cmGrid,
    cmPool,
    cmMore,
    cmHelp,
    cmAboutBrixel,
};

struct BrixelMenuItem {
    const char* Name;    // the design's name of the item (N1 to N3: the separators)
    const char* Caption; // "-" for a separator
    BrixelCommand Command;
    // One of the board looks: a radio item of one group, checked for the
    // look the board shows. Empty is checked when the program starts.
    bool Radio;
    // Enabled only while no game is under way (idle, or over), greyed in
    // every other state. Told to the front end each time the application
    // goes idle (BrixelControl::ApplicationEventsIdle).
    bool OutsideGameOnly;
};

struct BrixelMenu {
    const char* Name;
    const char* Caption;
    std::span<const BrixelMenuItem> Items;
};

// File, Options and About, each with its items. No item has a keyboard
// shortcut, and no caption an access-key mark.
std::span<const BrixelMenu> MainMenu();

// The board look of a look's command, and the command of a look.
constexpr bool IsLook(BrixelCommand command) {
    return command >= cmEmpty && command <= cmPool;
}
constexpr int LookTag(BrixelCommand command) {
    return command - cmEmpty;
}
constexpr BrixelCommand LookCommand(BrixelPoolStyle style) {
    return static_cast<BrixelCommand>(cmEmpty + int(style));
}

// Whether the item can be chosen in that state of the game.
bool ItemEnabled(const BrixelMenuItem& item, BrixelGameState state);
const BrixelMenuItem* FindItem(BrixelCommand command);
