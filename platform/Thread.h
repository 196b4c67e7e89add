#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// What a thread shares with whoever wants to stop it or wait for its end.
// It outlives the thread object, so the window may stop and await a thread
// that deletes itself.
class TThreadHandle : public std::enable_shared_from_this<TThreadHandle> {
public:
    // Sets Terminated, wakes an interruptible sleep and cancels a hand-over
    // that is still waiting for the GUI thread. Does not wait.
    void Terminate();
    bool Terminated() const;
    // Blocks until Execute has returned; at once for a thread never started.
    void WaitFor();
    bool Finished() const;
    // Wakes the thread if it waits in WaitUntil, to look at its condition
    // again. Any thread may call it.
    void Wake();

    // What the thread waits for at this moment, for whoever must know that
    // it got there (tests, which wait for it rather than for a time).
    enum class Wait { None, Sleep, Condition, HandOver };
    Wait Waiting() const;

private:
    friend class TThread;
    friend class TGuiThread; // runs the posted calls
    // The one hand-over a worker can have under way; each gets a new number
    // so that a posted call that was cancelled never runs a later one.
    struct Call {
        enum State { Idle, Waiting, Running, Done, Cancelled };
        const std::function<void()>* method = nullptr;
        std::uint64_t number = 0;
        State state = Idle;
    };

    bool SleepFor(int milliseconds);                    // false when woken by Terminate
    bool WaitUntil(const std::function<bool()>& ready); // false when woken by Terminate
    void MarkStarted();
    void MarkFinished();
    bool RunOnGuiThread(const std::function<void()>& method);
    void RunCall(std::uint64_t number);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool terminated_ = false;
    bool started_ = false;
    bool finished_ = false;
    Wait waiting_ = Wait::None;
    Call call_;
};

// A worker thread in the original framework's shape: Execute is the body, it
// runs until Terminate is asked for, and Synchronize hands a method to the GUI
// thread (the installed TGuiThread) and waits until it has run there.
class TThread {
public:
    explicit TThread(bool createSuspended);
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start(); // runs a thread that was created suspended; once only
    void Terminate() { handle_->Terminate(); }
    bool Terminated() const { return handle_->Terminated(); }
    std::shared_ptr<TThreadHandle> Handle() const { return handle_; }

    // When set, the object deletes itself once Execute has returned; nobody
    // else may delete it then, and only the handle stays usable.
    std::atomic<bool> FreeOnTerminate{false};

protected:
    virtual void Execute() = 0;
    // Runs the method on the GUI thread between two of its events and
    // returns after it ran; returns without running it once Terminate was
    // asked for, so that a closing window never waits for the worker.
    void Synchronize(const std::function<void()>& method);
    // Sleeps, but wakes at once when Terminate is asked for.
    void Sleep(int milliseconds);
    // Waits, without waking by itself, until ready() holds or Terminate is
    // asked for; ready() is looked at again each time the handle's Wake is
    // called. Returns false when stopped.
    bool WaitUntil(const std::function<bool()>& ready) { return handle_->WaitUntil(ready); }

    // Stops the thread and waits for it. A derived class calls it from its
    // destructor, while the members that Execute uses still exist.
    void TerminateAndJoin();

    // For a derived class's constructor: whether to call Start at its end.
    const bool CreateSuspended;

private:
    void Run();

    std::shared_ptr<TThreadHandle> handle_ = std::make_shared<TThreadHandle>();
    std::mutex startMutex_; // thread_ is assigned under it; Run waits for that
    std::thread thread_;
};
