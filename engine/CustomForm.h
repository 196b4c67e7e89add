#pragma once

#include "Canvas.h"

// What the game needs of the window that owns it: a canvas that shows the
// client area, and a client size it can set.
class TCustomForm {
public:
    virtual ~TCustomForm() = default;
    virtual TCanvas& Canvas() = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual void SetClientWidth(int width) = 0;
    virtual void SetClientHeight(int height) = 0;
};
