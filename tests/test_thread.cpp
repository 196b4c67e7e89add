#include "BrixelThread.h"
#include "GameFixture.h"
#include "RecycledEvent.h"
#include "ThreadHelpers.h"

#include "QtPlatform.h"

#include <QtTest>

#include <mutex>
#include <thread>
#include <vector>

// The hand-over through Qt's event loop. What the worker does with it (its
// ticks, sleeps, pauses and shutdown) is test_worker's, on a GUI thread of
// the test's own.
namespace {

// Records the worker's sleeps; each one really sleeps a little so the loop
// does not spin.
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
};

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
    // Hand-overs go through Qt's event loop, as in the game.
    void initTestCase() { InstallQtPlatform(); }
    void workerTicksArriveThroughTheEventLoop();
    void recycledEventsShareTheirSlots();
};

void TestThread::workerTicksArriveThroughTheEventLoop() {
    GameFixture fx;
    fx.settings.beginLevel = 10;
    fx.game.NewGame();
    SleepLog log;
    auto* thread = new BrixelThread(fx.game, false, [&log](int ms) {
        log.Add(ms);
        QThread::msleep(2);
    });
    thread->FreeOnTerminate = true;
    auto handle = thread->Handle();
    QTRY_VERIFY(fx.game.Figure()->Offset() >= 3); // ticks arrive while we run the loop
    handle->Terminate();
    QVERIFY2(EndsOnItsOwn(*handle, [] { QCoreApplication::processEvents(); }), kNotEnded);
    const std::vector<int> delays = log.Take();
    QVERIFY(!delays.empty());
    for (int ms : delays)
        QCOMPARE(ms, 50);
    QCOMPARE(fx.form.canvas.offGuiThread.load(), 0);
}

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

QTEST_MAIN(TestThread)
#include "test_thread.moc"
