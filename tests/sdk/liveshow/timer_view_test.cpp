/*
 * Checks the live show countdown view on the fixture's manual clock: how a number of seconds
 * becomes text, how views take their look from the shared default or their own configuration, and
 * how a started timer ticks each second, times out once after its end and stops. Each fixture test
 * pins the clock to one date so ends set relative to it give exact text.
 */
#include "liveshow_test_support.h"

#include <tarsio/liveshow/timer_view.h>
#include <tarsio/platform/scheduler.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>

#include <limits>

namespace tarsio {
namespace {

class TimerViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed date, so an end of now() plus an offset yields predictable label text.
        ui.clock().setCurrentDate(QDateTime(QDate(2026, 3, 14), QTime(19, 0), Qt::UTC));
    }
    // The default configuration outlives any one view, so it is restored after each test.
    void TearDown() override { TimerView::resetDefaultConfig(); }
    // The date on the manual clock.
    static QDateTime now() { return platform::Scheduler::main().currentDate(); }
    test::LiveShowFixture ui;
};

TEST(TimerViewText, HoursMinutesAndSecondsWithDaysFoldedIntoHoursAndNothingNegative) {
    // Fractions are dropped, not rounded (0.99 gives zero, 9.7 gives 09), two days and three hours
    // give 51 hours, and negative, NaN and infinite input all read as zero.
    const std::vector<std::pair<double, const char*>> cases{
        {0, "0:00:00"},
        {0.99, "0:00:00"},
        {90.5, "0:01:30"},
        {90, "0:01:30"},
        {3600 + 5 * 60 + 9.7, "1:05:09"},
        {2 * 86400 + 3 * 3600, "51:00:00"},
        {100 * 3600, "100:00:00"},
        {-1, "0:00:00"},
        {-86400.5, "0:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00:00"},
        {std::numeric_limits<double>::infinity(), "0:00:00"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(TimerView::countdownText(seconds), text) << seconds;
    }
}

TEST_F(TimerViewTest, LoadsWithZerosAndTheCaptionAndTakesEveryConfigurationChange) {
    auto* timer = ui.place(new TimerView(), QRectF(45, 300, 300, 80));
    EXPECT_EQ(timer->timerLabel()->text(), "0:00:00");
    EXPECT_EQ(timer->textLabel()->text(), "to start the live show");
    EXPECT_EQ(timer->backgroundColor(), QColor(Qt::transparent));
    EXPECT_TRUE(timer->timerLabel()->font().bold());
    EXPECT_FALSE(timer->isCounting());

    TimerView::Configuration look;
    look.tintColor = Qt::yellow;
    look.text = QStringLiteral("until we go live");
    look.textFont.setItalic(true);
    TimerView::setDefaultConfig(look);
    // Views made before a default change keep their look until setConfig is called.
    EXPECT_EQ(timer->textLabel()->text(), "to start the live show");  // made before the change

    timer->setConfig(look);
    EXPECT_EQ(timer->textLabel()->text(), "until we go live");
    EXPECT_TRUE(timer->textLabel()->font().italic());
    for (QLabel* label : {timer->timerLabel(), timer->textLabel()}) {
        EXPECT_EQ(label->palette().color(QPalette::WindowText), Qt::yellow);
    }
    auto* later = ui.place(new TimerView(), QRectF(45, 400, 300, 80));
    EXPECT_EQ(later->textLabel()->text(), "until we go live");
}

TEST_F(TimerViewTest, CountsDownOnceASecondAndTimesOutOnceAtTheFirstTickAfterTheEnd) {
    auto* timer = ui.place(new TimerView(), QRectF(45, 300, 300, 80));
    int timeouts = 0;
    // The end is 90.5 s ahead; the dropped half second makes the first text 0:01:30.
    timer->startTimer(now().addMSecs(90'500));
    // Set after startTimer yet still called below, so the handler is read when the timeout fires.
    timer->onTimeout = [&] { ++timeouts; };
    EXPECT_EQ(timer->timerLabel()->text(), "0:01:30");  // at once, not at the first tick
    ui.clock().advance(1.0);
    EXPECT_EQ(timer->timerLabel()->text(), "0:01:29");
    ui.clock().advance(59.0);
    EXPECT_EQ(timer->timerLabel()->text(), "0:00:30");
    // After 90 s, 0.5 s remain: the text truncates to zero, but no timeout until a tick finds the
    // end passed.
    ui.clock().advance(30.0);  // 0.5 s before the end
    EXPECT_EQ(timer->timerLabel()->text(), "0:00:00");
    EXPECT_EQ(timeouts, 0);
    // At 91 s the end is 0.5 s behind, so this tick fires the timeout once and stops counting.
    ui.clock().advance(1.0);  // the first tick after the end
    EXPECT_EQ(timeouts, 1);
    EXPECT_FALSE(timer->isCounting());
    EXPECT_EQ(timer->timerLabel()->text(), "0:00:00");
    ui.clock().advance(10.0);
    EXPECT_EQ(timeouts, 1);

    // Days count as hours.
    timer->startTimer(now().addSecs(2 * 86400 + 3 * 3600));
    EXPECT_EQ(timer->timerLabel()->text(), "51:00:00");
    timer->stopTimer();
}

TEST_F(TimerViewTest, APastEndTimesOutOnceAtTheFirstTickNotAtTheStart) {
    auto* timer = ui.place(new TimerView(), QRectF(45, 300, 300, 80));
    int timeouts = 0;
    // An end already past still starts counting; the timeout waits for the first one-second tick.
    timer->startTimer(now().addSecs(-30));
    timer->onTimeout = [&] { ++timeouts; };
    EXPECT_EQ(timer->timerLabel()->text(), "0:00:00");  // never negative
    EXPECT_TRUE(timer->isCounting());
    // Just short of the first tick; the next 0.02 s crosses it.
    ui.clock().advance(0.99);
    EXPECT_EQ(timeouts, 0);
    ui.clock().advance(0.02);
    EXPECT_EQ(timeouts, 1);
    EXPECT_FALSE(timer->isCounting());
    ui.clock().advance(5);
    EXPECT_EQ(timeouts, 1);

    // Started again, it counts again and times out again.
    timer->startTimer(now().addSecs(-1));
    ui.clock().advance(1.01);
    EXPECT_EQ(timeouts, 2);
}

TEST_F(TimerViewTest, ClearingTheEndOrStoppingEndsTheTicksWithoutATimeout) {
    auto* timer = ui.place(new TimerView(), QRectF(45, 300, 300, 80));
    int timeouts = 0;
    timer->onTimeout = [&] { ++timeouts; };
    timer->startTimer(now().addSecs(3 * 3600));
    const QString shown = timer->timerLabel()->text();
    // Either text is accepted, since any time passing before the first text drops it below three
    // hours.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("2:59:")) || shown == "3:00:00")
        << shown.toStdString();

    // Clearing the end stops the ticks, leaves the last text in place and fires no timeout.
    timer->setEndDate(std::nullopt);
    ui.clock().advance(1.01);
    EXPECT_FALSE(timer->isCounting());
    EXPECT_EQ(timer->timerLabel()->text(), shown);

    // A second start replaces the first: one timer ticks, and a past end now times out once.
    timer->startTimer(now().addSecs(3600));
    timer->startTimer(now().addSecs(-1));
    ui.clock().advance(1.01);
    EXPECT_EQ(timeouts, 1);

    timer->startTimer(now().addSecs(-1));
    // Stopping before the first tick cancels even a past end's timeout.
    timer->stopTimer();
    ui.clock().advance(3);
    EXPECT_EQ(timeouts, 1);
    EXPECT_FALSE(timer->isCounting());
}

}  // namespace
}  // namespace tarsio
