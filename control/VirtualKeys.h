#pragma once

// The Windows virtual-key codes of the keys the game reads, and the window
// messages the application-wide hook looks at. Every front end translates
// its toolkit's keys to these at its edge, so the key map is written once,
// in the codes the game's design uses. In namespaces because windows.h
// defines the same names as macros.
namespace vk {
constexpr int Menu = 18; // Alt
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
} // namespace vk

namespace wm {
constexpr unsigned int SysKeyDown = 0x0104;
constexpr unsigned int SysKeyUp = 0x0105;
} // namespace wm

// A key message as the application-wide hook sees it, before any window
// does.
struct TMessage {
    unsigned int Msg = 0;
    int WParam = 0; // the virtual-key code
};
