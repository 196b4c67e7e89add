#pragma once

#include "VirtualKeys.h"

// The virtual-key code of a Qt key, or 0 for a key the game does not read.
int VirtualKeyFromQt(int qtKey);
