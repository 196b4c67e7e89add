/*
 * Tests how a worker thread hands a call to the GUI thread, and how stopping it ends its waits.
 * The test's own thread plays the GUI thread: a posted call stays queued until the test calls
 * Deliver. Before acting, most cases wait until the worker is seen in the wait they are about, so
 * the outcome does not hang on timing.
 */
#include "FakeGuiThread.h"
#include "Thread.h"
#include "ThreadHelpers.h"

#include <doctest/doctest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Wait = TThreadHandle::Wait;

} // namespace

TEST_CASE("Synchronize runs the method on the GUI thread and returns after it ran") {
    FakeGuiThread gui;
    std::thread::id ranOn;
    HandingOver worker([&] { ranOn = std::this_thread::get_id(); });
    REQUIRE(gui.WaitForPost());
    REQUIRE(WaitsFor(*worker.Handle(), Wait::HandOver));
    // Nothing has been delivered yet, so a worker already back here would not have waited for its
    // call.
    CHECK(!worker.returned);
    CHECK(gui.Deliver() == 1);
    // The worker must have ended before the next check; right after Deliver it may not have got as
    // far as setting the flag.
    CHECK_MESSAGE(Ends(*worker.Handle()), "waited 30 s for the thread to end after its hand-over");
    CHECK(worker.returned);
    CHECK(ranOn == std::this_thread::get_id());
}

TEST_CASE("Terminate releases a hand-over still waiting, which then never runs") {
    FakeGuiThread gui;
    bool ran = false;
    {
        HandingOver worker([&] { ran = true; });
        REQUIRE(gui.WaitForPost());
        REQUIRE(WaitsFor(*worker.Handle(), Wait::HandOver));
        worker.Terminate();
        CHECK_MESSAGE(EndsOnItsOwn(*worker.Handle(), [&] { gui.Deliver(); }), kNotEnded);
        CHECK(worker.returned);
    } // the worker is gone; its posted call is still queued
    // The count is 1 although the method is not run: the stale call is still taken from the queue,
    // after its worker is destroyed.
    CHECK(gui.Deliver() == 1);
    CHECK(!ran);
}

TEST_CASE("a hand-over that cannot be posted, or has no GUI thread, returns without running") {
    // doctest enters the case afresh for each subcase, so this starts false both times and the
    // check at the end serves both.
    bool ran = false;
    SUBCASE("refused") {
        FakeGuiThread gui;
        gui.refuse = true;
        HandingOver worker([&] { ran = true; });
        // Nobody calls Deliver here, so a worker that waited after the refusal would run into the
        // time limit.
        CHECK_MESSAGE(Ends(*worker.Handle()), "waited 30 s for a refused hand-over to return");
        CHECK(worker.returned);
    }
    SUBCASE("no GUI thread") {
        REQUIRE(TGuiThread::Installed() == nullptr);
        HandingOver worker([&] { ran = true; });
        CHECK_MESSAGE(Ends(*worker.Handle()), "waited 30 s for a hand-over without a GUI thread");
        CHECK(worker.returned);
    }
    CHECK(!ran);
}

TEST_CASE("a sleep wakes at once when the thread is stopped") {
    class LongSleeper final : public TThread {
    public:
        explicit LongSleeper(std::atomic<bool>& woke) : TThread(false), woke_(woke) { Start(); }
        // Joins while woke_ still exists, since Execute writes through it.
        ~LongSleeper() override { TerminateAndJoin(); }

    protected:
        // An hour: a sleep that Terminate cannot wake hangs the test.
        void Execute() override {
            Sleep(3600 * 1000);
            woke_ = true;
        }

    private:
        std::atomic<bool>& woke_;
    };
    std::atomic<bool> woke{false};
    auto* thread = new LongSleeper(woke);
    thread->FreeOnTerminate = true;
    // Taken while the thread sleeps. Once woken it may free itself, so from here on only the
    // handle is used, not the pointer.
    const auto handle = thread->Handle();
    REQUIRE(WaitsFor(*handle, Wait::Sleep));
    CHECK(!handle->Finished());
    handle->Terminate();
    CHECK_MESSAGE(Ends(*handle), "waited 30 s for a stopped sleep to wake");
    CHECK(woke); // the sleep returned; the body went on after it
}
