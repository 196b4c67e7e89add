#include "BoardHelpers.h"
#include "BrixelThread.h"
#include "GameFixture.h"
#include "RecycledEvent.h"

#include "QtPlatform.h"

#include <QtTest>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records the worker's sleeps; each one really sleeps a little so the loop
// does not spin, and wakes when asked to stop.
struct SleepLog {
    std::mutex mutex;
    std::vector<int> delays;
    void Add(int ms) {
        std::lock_guard lock(mutex);
        delays.push_back(ms);
    }
    std::vector<int> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(delays, {});
    }
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return delays.size();
    }
};

using Wait = TThreadHandle::Wait;

// Waits, without turning the event loop, until the thread waits for that;
// false when it does not within a time only a fault reaches.
bool WaitsFor(const TThreadHandle& handle, Wait wait) {
    QDeadlineTimer limit(30000);
    while (handle.Waiting() != wait) {
        if (limit.hasExpired())
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

BrixelThread* StartWorker(BrixelGame& game, SleepLog& log) {
    auto* thread = new BrixelThread(game, false, [&log](int ms) {
        log.Add(ms);
        QThread::msleep(2);
    });
    thread->FreeOnTerminate = true;
    return thread;
}

// Two slots: a third event on its way at once takes the heap.
struct SlotEvent : TRecycledEvent<SlotEvent, 2> {
    SlotEvent(int* delivered) : TRecycledEvent(QEvent::User), delivered_(delivered) {}
    ~SlotEvent() override { ++*delivered_; }
    int* delivered_;
};

} // namespace

class TestThread : public QObject {
    Q_OBJECT

private slots:
    // Text goes through Qt's font engine, as in the game.
    void initTestCase() { InstallQtPlatform(); }
    void idleWaitsForTheGameToRun();
    void runningTicksOnGuiThreadThenSleepsLevelDelay();
    void levelStepSetsTheSleepAfterTheTick();
    void pausedStopsTicking();
    void shutdownDuringSleep();
    void shutdownReleasesPendingHandOver();
    void shutdownDuringFlash();
    void ownedThreadStopsInDestructor();
    void recycledEventsShareTheirSlots();
};

void TestThread::idleWaitsForTheGameToRun() {
    GameFixture fx;
    SleepLog log;
    auto handle = StartWorker(fx.game, log)->Handle();
    // Idle, the worker neither ticks nor sleeps: it waits for the state.
    QTRY_COMPARE(handle->Waiting(), Wait::Condition);
    QCOMPARE(log.Count(), std::size_t(0));
    QVERIFY(fx.form.Recorder().changes.empty());
    // A new game wakes it at once.
    fx.game.NewGame();
    QTRY_VERIFY(fx.game.Figure()->Offset() >= 1);
    handle->Terminate();
    handle->WaitFor();
    QVERIFY(log.Count() >= 1);
}

void TestThread::runningTicksOnGuiThreadThenSleepsLevelDelay() {
    GameFixture fx;
    fx.settings.beginLevel = 10;
    fx.game.NewGame();
    SleepLog log;
    auto handle = StartWorker(fx.game, log)->Handle();
    QTRY_VERIFY(fx.game.Figure()->Offset() >= 3); // ticks arrive while we run the loop
    handle->Terminate();
    handle->WaitFor();
    const std::vector<int> delays = log.Take();
    QVERIFY(!delays.empty());
    for (int ms : delays)
        QCOMPARE(ms, 50);
    QCOMPARE(fx.form.Recorder().offGuiThread.load(), 0);
}

void TestThread::levelStepSetsTheSleepAfterTheTick() {
    GameFixture fx;
    fx.settings.beginLevel = 0;
    fx.settings.linesPerLevel = 1;
    fx.game.NewGame();
    // Four rows full but for column 4, and the bar resting above them at
    // offset 0: the first tick locks it and steps the level.
    PrepareRows(fx.game, 4);
    SleepLog log;
    auto handle = StartWorker(fx.game, log)->Handle();
    QTRY_VERIFY(log.Count() >= 2);
    handle->Terminate();
    handle->WaitFor();
    const std::vector<int> delays = log.Take();
    QCOMPARE(fx.game.Lines(), 4);
    QCOMPARE(delays.front(), 95); // level 1 already
}

void TestThread::pausedStopsTicking() {
    GameFixture fx;
    fx.settings.beginLevel = 19;
    fx.game.NewGame();
    SleepLog log;
    auto handle = StartWorker(fx.game, log)->Handle();
    QTRY_VERIFY(fx.game.Figure()->Offset() >= 2);
    fx.game.State = gsPaused;
    // A hand-over already on its way arrives, and the worker's sleep after
    // it ends; then it waits for the state, and only a change of it wakes
    // it: paused, it hands over nothing and does not sleep in turns.
    QTRY_COMPARE(handle->Waiting(), Wait::Condition);
    const int offset = fx.game.Figure()->Offset();
    const int row = fx.game.Figure()->Row;
    log.Take();
    QCoreApplication::processEvents();
    QCOMPARE(handle->Waiting(), Wait::Condition);
    QCOMPARE(log.Count(), std::size_t(0));
    QCOMPARE(fx.game.Figure()->Offset(), offset);
    QCOMPARE(fx.game.Figure()->Row, row);
    // Resuming wakes it.
    fx.game.State = gsRunning;
    QTRY_VERIFY(fx.game.Figure()->Offset() != offset || fx.game.Figure()->Row != row);
    handle->Terminate();
    handle->WaitFor();
}

namespace {

// Sleeps for an hour unless stopped: a sleep that Terminate cannot wake
// hangs the test until ctest's time-out fails it.
class LongSleeper final : public TThread {
public:
    explicit LongSleeper(std::atomic<bool>& woke) : TThread(false), woke_(woke) { Start(); }
    ~LongSleeper() override { TerminateAndJoin(); }

protected:
    void Execute() override {
        Sleep(3600 * 1000);
        woke_ = true;
    }

private:
    std::atomic<bool>& woke_;
};

} // namespace

void TestThread::shutdownDuringSleep() {
    std::atomic<bool> woke{false};
    auto* thread = new LongSleeper(woke);
    thread->FreeOnTerminate = true;
    auto handle = thread->Handle();
    QVERIFY(WaitsFor(*handle, Wait::Sleep));
    QVERIFY(!handle->Finished());
    handle->Terminate();
    handle->WaitFor();
    QVERIFY(woke);

    // The game's worker waits for the state in the same way.
    GameFixture fx;
    auto* worker = new BrixelThread(fx.game, false);
    worker->FreeOnTerminate = true;
    auto workerHandle = worker->Handle();
    QVERIFY(WaitsFor(*workerHandle, Wait::Condition));
    workerHandle->Terminate();
    workerHandle->WaitFor();
}

void TestThread::shutdownReleasesPendingHandOver() {
    auto fx = std::make_unique<GameFixture>();
    fx->game.NewGame();
    SleepLog log;
    auto handle = StartWorker(fx->game, log)->Handle();
    // The GUI thread does not turn its event loop, so the worker's first
    // hand-over waits; stopping must release it without running it.
    QVERIFY(WaitsFor(*handle, Wait::HandOver));
    const int offset = fx->game.Figure()->Offset();
    handle->Terminate();
    handle->WaitFor();
    QCOMPARE(fx->game.Figure()->Offset(), offset);
    fx.reset(); // the game goes; the posted call must not touch it
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void TestThread::shutdownDuringFlash() {
    GameFixture fx;
    fx.game.NewGame();
    // Row 19 full but for column 4, and an upright bar resting in column 4:
    // the worker's first tick locks it, and the flash runs inside that
    // hand-over while the worker waits for it.
    PrepareRows(fx.game, 1);
    std::shared_ptr<TThreadHandle> handle;
    int flashPauses = 0;
    // The window closes during the flash: it asks the worker to stop, which
    // must neither cut the running tick short nor keep the worker waiting.
    fx.game.Sleep = [&](int) {
        ++flashPauses;
        handle->Terminate();
    };
    SleepLog log;
    handle = StartWorker(fx.game, log)->Handle();
    QTRY_VERIFY(handle->Finished());
    QCOMPARE(flashPauses, 5);
    QCOMPARE(fx.game.Lines(), 1);
    QCOMPARE(fx.form.Recorder().offGuiThread.load(), 0);
}

void TestThread::ownedThreadStopsInDestructor() {
    GameFixture fx;
    fx.game.NewGame();
    SleepLog log;
    auto thread = std::make_unique<BrixelThread>(fx.game, true, [&log](int ms) { log.Add(ms); });
    QVERIFY(!thread->Handle()->Finished());
    thread->Start();
    QTRY_VERIFY(log.Count() >= 1);
    auto handle = thread->Handle();
    thread.reset(); // terminates and joins
    QVERIFY(handle->Finished());
}

QTEST_MAIN(TestThread)
void TestThread::recycledEventsShareTheirSlots() {
    int gone = 0;
    QObject receiver;
    const auto post = [&] {
        auto* event = new SlotEvent(&gone);
        QCoreApplication::postEvent(&receiver, event);
        return static_cast<void*>(event);
    };
    // From another thread, as the worker posts them.
    std::vector<void*> first;
    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            first.push_back(post());
    }).join();
    QCOMPARE(SlotEvent::SlotsInUse(), 2); // the third from the heap
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(gone, 3);
    QCOMPARE(SlotEvent::SlotsInUse(), 0);
    // Delivered events give their slots back for the next ones.
    void* again = post();
    QVERIFY(again == first[0] || again == first[1]);
    QCOMPARE(SlotEvent::SlotsInUse(), 1);
    // An event never delivered (its receiver gone) gives its slot back too.
    {
        QObject shortLived;
        QCoreApplication::postEvent(&shortLived, new SlotEvent(&gone));
        QCOMPARE(SlotEvent::SlotsInUse(), 2);
    }
    QCOMPARE(SlotEvent::SlotsInUse(), 1);
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(SlotEvent::SlotsInUse(), 0);
    QCOMPARE(gone, 5);
}

#include "test_thread.moc"
