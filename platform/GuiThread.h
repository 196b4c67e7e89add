#pragma once

#include <cstdint>
#include <memory>

class TThreadHandle;

// The GUI thread's event loop as a worker's hand-over (TThread::Synchronize)
// needs it. The toolkit's half of our platform layer installs one at
// start-up; with none, a hand-over is refused and the worker goes on.
class TGuiThread {
public:
    virtual ~TGuiThread() = default;

    // Whether the calling thread is the GUI thread.
    virtual bool IsCurrent() const = 0;
    // From any thread: has the GUI thread call Run(*handle, call) between
    // two of its events, also inside a modal loop or an open menu. It is on
    // the path of every fall step, so it should neither block nor allocate.
    // False when the call cannot be queued (no event loop any more).
    virtual bool Post(std::shared_ptr<TThreadHandle> handle, std::uint64_t call) = 0;

    // What a posted call does once it is delivered; a call cancelled
    // meanwhile does nothing.
    static void Run(TThreadHandle& handle, std::uint64_t call);

    static TGuiThread* Installed();
    static void Install(TGuiThread* thread); // not owned
};
