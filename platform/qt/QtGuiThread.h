#pragma once

#include "GuiThread.h"

#include <QEvent>

// The hand-over through Qt's event loop: an event posted to an object of the
// application's thread, which Qt also delivers inside a modal dialog's loop
// and an open menu's. It lives in recycled memory: posted on every fall
// step, it allocates nothing.
class TQtGuiThread final : public TGuiThread {
public:
    bool IsCurrent() const override;
    bool Post(std::shared_ptr<TThreadHandle> handle, std::uint64_t call) override;

    // The type of the event that carries a hand-over, for whoever times the
    // hand-overs (the bench).
    static QEvent::Type EventType();
};
