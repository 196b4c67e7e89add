#pragma once

// Where the game's settings are kept, by the registry's names, which every
// store uses: the key's path under its root, and the values' names.
constexpr char kSettingsKey[] = "Software\\Pellamor\\Brixel";
constexpr char kBeginLineValue[] = "BeginLine";
constexpr char kLinesValue[] = "Lines";
