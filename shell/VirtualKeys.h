#pragma once

// The Windows virtual-key codes of the keys the game reads, and the one
// window message it looks for. The key map is written in these codes; key
// events from Qt are translated to them at the window's edge
// (VirtualKeyFromQt). Kept in namespaces because windows.h defines the same
// names as macros.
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
} // namespace wm

// The code of a Qt key, or 0 for a key the game does not read.
int VirtualKeyFromQt(int qtKey);
