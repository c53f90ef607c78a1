/*
 * Checks the shared scheduler against a clock the test moves by hand, and against Qt's event loop.
 * While a ManualClock exists, Scheduler::main() follows it: advance() runs each item whose due
 * time falls inside the step, in due-time order and then in scheduling order, with now() set to
 * that item's due time, and flush() runs next-pass work without moving time. The last two tests
 * create no ManualClock and assert the scheduler is not manual. Handles from after and every
 * cancel work, and destroying an owning QObject drops its pending items.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <tarsio/platform/scheduler.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using tarsio::platform::ManualClock;
using tarsio::platform::Scheduler;

namespace {

TEST(Scheduler, DelayedWorkRunsInTimeOrderWhenItFallsDue) {
    ManualClock clock;
    std::vector<std::string> log;
    auto& s = Scheduler::main();
    // Records now() when it runs, to show the clock stands at the due time 2.0 rather than at the
    // 6.0 the whole advance reaches.
    s.after(2.0, [&] { log.push_back("b@" + std::to_string(s.now())); });
    s.after(1.0, [&] { log.push_back("a"); });
    s.after(1.0, [&] { log.push_back("a2"); });  // same time: scheduling order
    s.nextPass([&] { log.push_back("next"); });

    EXPECT_TRUE(log.empty());
    // Only next-pass work runs here; the items due at 1.0 and 2.0 stay queued because time has not
    // moved.
    clock.flush();
    EXPECT_EQ(log, (std::vector<std::string>{"next"}));
    // 0.999 s stops short of the 1.0 due time, so only "next" is logged.
    clock.advance(0.999);
    EXPECT_EQ(log.size(), 1u);
    clock.advance(0.001);
    EXPECT_EQ(log, (std::vector<std::string>{"next", "a", "a2"}));
    clock.advance(5.0);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3], "b@" + std::to_string(2.0));  // runs with the clock at its due time
    EXPECT_DOUBLE_EQ(clock.now(), 6.0);
    EXPECT_EQ(s.pendingCount(), 0);
}

TEST(Scheduler, DecimalStepsReachWorkDueAtTheirSum) {
    ManualClock clock;
    bool ran = false;
    Scheduler::main().after(1.0, [&] { ran = true; });
    // Adding 0.1 ten times in double arithmetic gives slightly less than 1.0, so the item runs
    // only if the scheduler absorbs that rounding.
    for (int i = 0; i < 10; ++i) clock.advance(0.1);
    EXPECT_TRUE(ran);
}

TEST(Scheduler, RepeatingWorkRunsEachIntervalUntilCancelled) {
    ManualClock clock;
    int ticks = 0;
    auto timer = Scheduler::main().every(1.0, [&] { ++ticks; });
    // One 10 s step still fires the repeating item once per interval, ten times, not once.
    clock.advance(10.0);  // a ten-second countdown, at once
    EXPECT_EQ(ticks, 10);
    EXPECT_TRUE(timer.isActive());
    timer.cancel();
    EXPECT_FALSE(timer.isActive());
    clock.advance(5.0);
    EXPECT_EQ(ticks, 10);
}

TEST(Scheduler, TheManualClockMovesTheDateAsItAdvances) {
    const QDateTime before = QDateTime::currentDateTimeUtc();
    ManualClock clock;
    auto& s = Scheduler::main();
    // It starts at the system's date, so signed timestamps stay acceptable to a real server.
    EXPECT_LE(std::abs(s.currentDate().secsTo(before)), 1);

    const QDateTime start(QDate(2024, 3, 5), QTime(7, 59, 50), Qt::UTC);
    clock.setCurrentDate(start);
    EXPECT_EQ(s.currentDate(), start);
    clock.advance(10.0);
    EXPECT_EQ(s.currentDate(), start.addSecs(10));
    // A quarter second shows the date keeps milliseconds: 10.25 s after the start is 10250 ms.
    clock.advance(0.25);
    EXPECT_EQ(s.currentDate(), start.addMSecs(10250));
    EXPECT_DOUBLE_EQ(s.currentDateSeconds(), start.toMSecsSinceEpoch() / 1000.0 + 10.25);
    // A date set later still counts from the clock's present.
    clock.setCurrentDate(start);
    clock.advance(1.0);
    EXPECT_EQ(s.currentDate(), start.addSecs(1));
}

TEST(Scheduler, RepeatingWorkMayCancelItselfAndWorkAddedOnTheWayRuns) {
    ManualClock clock;
    auto& s = Scheduler::main();
    int ticks = 0;
    tarsio::platform::TimerHandle timer;
    // The lambda captures the handle by reference, and the handle is assigned before any tick can
    // run, so the third tick can cancel its own timer.
    timer = s.every(1.0, [&] {
        if (++ticks == 3) timer.cancel();
    });
    double chainedAt = -1;
    // Work added from inside a callback counts from the time that callback ran (0.5), so it falls
    // due at 1.5 within the same 10 s advance.
    s.after(0.5, [&] { s.after(1.0, [&] { chainedAt = s.now(); }); });
    clock.advance(10.0);
    EXPECT_EQ(ticks, 3);
    EXPECT_DOUBLE_EQ(chainedAt, 1.5);
}

TEST(Scheduler, CancelledAndOwnerlessWorkNeverRuns) {
    ManualClock clock;
    auto& s = Scheduler::main();
    int ran = 0;
    auto cancelled = s.after(1.0, [&] { ++ran; });
    cancelled.cancel();

    auto owner = std::make_unique<QObject>();
    // Passing an owner ties the item to that QObject; the count falling from 2 to 0 on reset shows
    // both owned items are dropped.
    s.after(1.0, [&] { ++ran; }, owner.get());
    s.every(0.5, [&] { ++ran; }, owner.get());
    EXPECT_EQ(s.pendingCount(), 2);
    owner.reset();
    EXPECT_EQ(s.pendingCount(), 0);

    clock.advance(3.0);
    EXPECT_EQ(ran, 0);
}

TEST(Scheduler, FrameTicksRunAtSixtyPerSecondAndOnceAtTheEndTime) {
    ManualClock clock;
    std::vector<double> ticks;
    auto frames = Scheduler::main().onFrame([&](double now) { ticks.push_back(now); });
    clock.advance(0.1);
    ASSERT_EQ(ticks.size(), 7u);  // six frames, then the end time 0.1
    EXPECT_NEAR(ticks.front(), 1.0 / 60.0, 1e-9);
    EXPECT_DOUBLE_EQ(ticks.back(), 0.1);
    frames.cancel();
    clock.advance(1.0);
    EXPECT_EQ(ticks.size(), 7u);
}

TEST(Scheduler, RealClockRunsDelayedWorkThroughTheEventLoop) {
    // The production path: a Qt timer drives the same queue.
    auto& s = Scheduler::main();
    ASSERT_FALSE(s.isManual());
    bool ran = false;
    // Even a zero delay waits for the event loop, so the loop polls in 10 ms slices until the item
    // runs or the shared wait limit expires.
    s.after(0.0, [&] { ran = true; });
    QDeadlineTimer deadline(tarsio::test::kRealTimeWaitMs);
    while (!ran && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(ran);
}

TEST(Scheduler, RealClockTakesWorkFarInTheFutureWithoutComplaint) {
    // A wait beyond what a Qt timer holds (about 24 days) is armed in steps, not overflowed.
    static QStringList warnings;
    warnings.clear();
    // A captureless lambda converts to the function pointer Qt requires, which is why the list it
    // fills is static; it keeps every message above debug and info level.
    const auto previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg && type != QtInfoMsg) warnings << message;
        });
    auto& s = Scheduler::main();
    ASSERT_FALSE(s.isManual());
    bool ran = false;
    // The handle is kept and cancelled at the end so this far item does not stay queued in the
    // shared scheduler after the test.
    auto far = s.after(1e9, [&] { ran = true; });
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(far.isActive());
    far.cancel();
}

}  // namespace
