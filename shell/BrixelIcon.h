#pragma once

#include <QIcon>

// The game's icon from the PNG files in the resources, each size decoded
// only when first asked for. The window system is offered the sizes a title
// bar or task bar shows (32, 48 and 64 pixels, and 128 where a screen is at a
// higher scale); others are made from the nearest file when something asks
// for them by size.
QIcon BrixelIcon();
