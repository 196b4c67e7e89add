#pragma once

#include "Canvas.h"

// What the game needs of the window that owns it: a canvas that shows the
// client area, and a client size it can set.
class TCustomForm {
public:
    virtual ~TCustomForm() = default;
    // What is drawn here reaches the screen once the window's thread is back
    // in its event loop, or at once through Update.
    virtual TCanvas& Canvas() = 0;
    // Brings what was drawn on Canvas() to the screen now. The game calls it
    // before it holds the window's thread while a picture must be seen.
    virtual void Update() = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual void SetClientWidth(int width) = 0;
    virtual void SetClientHeight(int height) = 0;
};
