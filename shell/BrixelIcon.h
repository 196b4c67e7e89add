#pragma once

#include <QIcon>

// The game's icon from the PNG files in the resources, each size decoded
// only when first asked for. The window system is offered the sizes a title
// bar or task bar shows (32, 48 and 64 pixels); larger ones are made from
// the 128 and 256 pixel files when something asks for them by size.
QIcon BrixelIcon();
