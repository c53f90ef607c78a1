// On a real (virtual X) display, what the screen shows through an animation is what the window
// renders: every area a moving, fading or shrinking view leaves is repainted. Offscreen pictures
// are rendered whole and cannot show a stale area; only a display can.
#include "support/test_support.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

struct ProbeRun {
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString report;
};

// Runs `program` on a virtual display of `screen`, within `waitMs`.
ProbeRun runProbe(const QString& program, const QString& screen, int waitMs,
                  const QStringList& arguments = {}) {
    ProbeRun run;
    const tarsio::test::XDisplay display(screen);
    if (!display.isRunning()) {
        run.report = QStringLiteral("Xvfb did not start (scripts/setup.sh installs it)");
        return run;
    }
    QProcess probe;
    probe.setProcessEnvironment(display.environment());
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(program, arguments);
    run.finished = probe.waitForFinished(waitMs);
    run.report = QString::fromLocal8Bit(probe.readAll());
    run.exitStatus = probe.exitStatus();
    run.exitCode = probe.exitCode();
    return run;
}

}  // namespace

TEST(DisplayTest, TheDisplayShowsWhatTheWindowRendersThroughAnAnimation) {
    QStringList arguments;
    if (!tarsio::test::screenshotDir().isEmpty()) {
        arguments << QStringLiteral("--output") << tarsio::test::screenshotDir();
    }
    // Showing the window, then five stages that each may take a while to reach the display.
    const ProbeRun run =
        runProbe(QStringLiteral(TARSIO_DISPLAY_PROBE), QStringLiteral("1280x1024x24"),
                 3 * tarsio::test::kRealTimeWaitMs, arguments);
    ASSERT_TRUE(run.finished) << run.report.toStdString();
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.report.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.report.toStdString();
}

// The same on a screen smaller than the phone: the window fitted to it, drawn scaled down, leaves
// no stale band of old pixels where views moved, faded or went.
TEST(DisplayTest, AWindowFittedToASmallerScreenShowsWhatItRendersThroughAnAnimation) {
    const ProbeRun run = runProbe(QStringLiteral(TARSIO_DISPLAY_PROBE),
                                  QStringLiteral("1024x768x24"), 3 * tarsio::test::kRealTimeWaitMs);
    ASSERT_TRUE(run.finished) << run.report.toStdString();
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.report.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.report.toStdString();
    EXPECT_FALSE(run.report.contains(QStringLiteral("drawn at 1\n"))) << run.report.toStdString();
}

// On a 1024 x 768 screen the phone window (390 x 844 points) is fitted to the screen, drawn
// scaled down whole (a card cut to its rounded corners, with what repaints behind and in it,
// shows top to bottom), and a click on its bottom edge, given through the window system, reaches
// the view there; hiding or closing either what the display shows or the window hides both.
TEST(DisplayTest, TheWindowFitsASmallerScreenDrawnWholeAndTakesClicksAlongItsBottomEdge) {
    const ProbeRun run = runProbe(QStringLiteral(TARSIO_FIT_PROBE), QStringLiteral("1024x768x24"),
                                  2 * tarsio::test::kRealTimeWaitMs);
    ASSERT_TRUE(run.finished) << run.report.toStdString();
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.report.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.report.toStdString();
    EXPECT_FALSE(run.report.contains(QStringLiteral("FAILED"))) << run.report.toStdString();
}

// As a page of the stack in a host's main window, under a host style sheet that borders every
// frame: fitted, the window keeps its page current and is drawn whole; behind the home page it
// stays unseen until the host switches to it.
TEST(DisplayTest, AWindowOnAPageOfTheHostsStackIsFittedThereAndShowsOnlyWithItsPage) {
    const ProbeRun run = runProbe(QStringLiteral(TARSIO_FIT_PROBE), QStringLiteral("1024x768x24"),
                                  2 * tarsio::test::kRealTimeWaitMs, {QStringLiteral("--pages")});
    ASSERT_TRUE(run.finished) << run.report.toStdString();
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.report.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.report.toStdString();
    EXPECT_FALSE(run.report.contains(QStringLiteral("FAILED"))) << run.report.toStdString();
}
