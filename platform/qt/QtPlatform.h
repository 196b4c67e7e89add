#pragma once

class TFontEngine;

// Installs the Qt halves of our platform layer: the font engine that draws
// the canvas's text and the GUI thread that takes the workers' hand-overs.
// Call on the GUI thread before the first canvas draws text or a worker
// hands over; calling it again changes nothing.
void InstallQtPlatform();
// The font engine that InstallQtPlatform installs.
TFontEngine& QtFontEngine();
