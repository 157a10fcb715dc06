// Delayed calls, calls handed to the main thread and modal runs, on the application's real event loop.
#include "platform/ui/run_loop.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using test_support::spinFor;
using test_support::spinUntil;

TEST(RunLoop, DelayedCallsRunInDueOrderAndCancelByTarget) {
    std::vector<std::string> calls;
    int a = 0, b = 0;
    // A second between the early calls and the cancelled ones, so a loaded machine keeps the order.
    ui::performAfterDelay(&a, 1.5, [&] { calls.push_back("a1500"); });
    ui::performAfterDelay(&b, 0.02, [&] { calls.push_back("b20"); });
    ui::performAfterDelay(&a, 1.0, [&] { calls.push_back("a1000"); });
    ui::performAfterDelay(&b, 2.0, [&] { calls.push_back("b2000"); });
    ui::performAfterDelay(&a, 0.0, [&] { calls.push_back("a0"); });
    EXPECT_TRUE(calls.empty()); // even a call without delay waits for the loop

    ASSERT_TRUE(spinUntil([&] { return calls.size() >= 2; }));
    ASSERT_EQ(calls, (std::vector<std::string>{"a0", "b20"}));
    ui::cancelPreviousPerformRequests(&a);
    ASSERT_TRUE(spinUntil([&] { return calls.size() >= 3; }));
    spinFor(0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a0", "b20", "b2000"}));
}

TEST(RunLoop, DelayedCallMayScheduleAndCancelOthers) {
    std::vector<int> calls;
    int target = 0, other = 0;
    ui::performAfterDelay(&other, 0.05, [&] { calls.push_back(99); });
    ui::performAfterDelay(&target, 0.01, [&] {
        calls.push_back(1);
        ui::cancelPreviousPerformRequests(&other);
        ui::performAfterDelay(&target, 0.01, [&] { calls.push_back(2); });
    });
    ASSERT_TRUE(spinUntil([&] { return calls.size() == 2; }));
    spinFor(0.08);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST(RunLoop, PerformOnMainThreadFromAWorker) {
    const std::thread::id mainId = std::this_thread::get_id();
    std::atomic<bool> workerDone{false};
    std::thread::id waitedOn, queuedOn;
    bool sawWaitedEffect = false;
    std::atomic<bool> queuedRan{false};
    std::thread worker([&] {
        int effect = 0;
        ui::performOnMainThread(
            [&] {
                waitedOn = std::this_thread::get_id();
                effect = 1;
            },
            true);
        sawWaitedEffect = effect == 1; // the waiting call has run when it returns
        ui::performOnMainThread(
            [&] {
                queuedOn = std::this_thread::get_id();
                queuedRan = true;
            },
            false);
        workerDone = true;
    });
    ASSERT_TRUE(spinUntil([&] { return workerDone.load() && queuedRan.load(); }));
    worker.join();
    EXPECT_TRUE(sawWaitedEffect);
    EXPECT_EQ(waitedOn, mainId);
    EXPECT_EQ(queuedOn, mainId);

    bool ranNow = false, ranLater = false;
    ui::performOnMainThread([&] { ranNow = true; }, true);
    ui::performOnMainThread([&] { ranLater = true; }, false);
    EXPECT_TRUE(ranNow);
    EXPECT_FALSE(ranLater);
    EXPECT_TRUE(spinUntil([&] { return ranLater; }));
}

// During a modal run the delayed calls and the host's tick wait, calls handed over from a worker do not;
// the held calls run, in order, after the run ends, except those cancelled meanwhile.
TEST(RunLoop, ModalRunHoldsBackDelayedCallsAndTheTick) {
    std::vector<std::string> calls;
    int ticks = 0;
    int kept = 0, dropped = 0;
    ui::setHostTick(0.005, [&] { ++ticks; });
    ASSERT_TRUE(spinUntil([&] { return ticks >= 2; }));

    ui::performAfterDelay(&kept, 0.01, [&] { calls.push_back("first"); });
    ui::performAfterDelay(&dropped, 0.015, [&] { calls.push_back("dropped"); });
    ui::performAfterDelay(&kept, 0.02, [&] { calls.push_back("second"); });

    QDialog dialog;
    int ticksInModal = -1;
    bool inModal = false;
    std::atomic<bool> workerCallRan{false};
    std::thread worker;
    QTimer::singleShot(10, &dialog, [&] {
        ticksInModal = ticks;
        inModal = ui::inModalRun();
        worker = std::thread([&] { ui::performOnMainThread([&] { workerCallRan = true; }, true); });
    });
    // The modal run ends once the worker's call has run in it (a loaded machine may start the worker
    // late; ending before would leave the worker waiting on a main thread that waits to join it).
    QElapsedTimer sinceStart;
    sinceStart.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (!workerCallRan || sinceStart.elapsed() < 80) return;
        poll.stop();
        ui::cancelPreviousPerformRequests(&dropped);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(ticks, ticksInModal);
        dialog.accept();
    });
    poll.start(10);
    EXPECT_EQ(ui::runModal(dialog), QDialog::Accepted);
    worker.join();
    EXPECT_TRUE(inModal);
    EXPECT_FALSE(ui::inModalRun());
    EXPECT_TRUE(workerCallRan.load());
    EXPECT_TRUE(calls.empty()); // held calls run on a following turn of the loop

    ASSERT_TRUE(spinUntil([&] { return calls.size() == 2 && ticks > ticksInModal; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    ui::setHostTick(0, {});
    const int ticksAfter = ticks;
    spinFor(0.03);
    EXPECT_EQ(ticks, ticksAfter);
}

TEST(RunLoop, NestedModalSessionsReleaseAtTheOutermostEnd) {
    bool ran = false;
    int target = 0;
    {
        const ui::ModalSession outer;
        ui::performAfterDelay(&target, 0.0, [&] { ran = true; });
        {
            const ui::ModalSession inner;
            spinFor(0.02);
        }
        spinFor(0.02);
        EXPECT_FALSE(ran);
    }
    EXPECT_TRUE(spinUntil([&] { return ran; }));
}

} // namespace
