#pragma once

#include <string>

// Where the game keeps its settings where there is no Windows registry: the
// file that BRIXEL_REGISTRY_FILE names, else
// $XDG_CONFIG_HOME/Pellamor/Brixel/registry.reg, else the same under
// $HOME/.config. As the XDG rules say, a relative XDG_CONFIG_HOME is ignored.
// Empty when there is no usable home (HOME unset, empty or relative): the
// settings then read as their defaults and cannot be written, rather than
// land in a folder at the file system's root or wherever the game was
// started.
std::string SettingsFileName();
