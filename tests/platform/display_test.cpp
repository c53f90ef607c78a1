// On a real (virtual X) display, what the screen shows through an animation is what the window
// renders: every area a moving, fading or shrinking view leaves is repainted. Offscreen pictures
// are rendered whole and cannot show a stale area; only a display can.
#include "support/test_support.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <QProcess>

TEST(DisplayTest, TheDisplayShowsWhatTheWindowRendersThroughAnAnimation) {
    const tarsio::test::XDisplay display;
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start (scripts/setup.sh installs it)";
    QProcess probe;
    probe.setProcessEnvironment(display.environment());
    probe.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments;
    if (!tarsio::test::screenshotDir().isEmpty()) {
        arguments << QStringLiteral("--output") << tarsio::test::screenshotDir();
    }
    probe.start(QStringLiteral(TARSIO_DISPLAY_PROBE), arguments);
    // Showing the window, then five stages that each may take a while to reach the display.
    ASSERT_TRUE(probe.waitForFinished(3 * tarsio::test::kRealTimeWaitMs));
    const QString report = QString::fromLocal8Bit(probe.readAll());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << report.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << report.toStdString();
}

// The same on a screen smaller than the phone: the window fitted to it, drawn scaled down, leaves
// no stale band of old pixels where views moved, faded or went.
TEST(DisplayTest, AWindowFittedToASmallerScreenShowsWhatItRendersThroughAnAnimation) {
    const tarsio::test::XDisplay display(QStringLiteral("1024x768x24"));
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start (scripts/setup.sh installs it)";
    QProcess probe;
    probe.setProcessEnvironment(display.environment());
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(TARSIO_DISPLAY_PROBE));
    ASSERT_TRUE(probe.waitForFinished(3 * tarsio::test::kRealTimeWaitMs));
    const QString report = QString::fromLocal8Bit(probe.readAll());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << report.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("drawn at 1\n"))) << report.toStdString();
}

// On a 1024 x 768 screen the phone window (390 x 844 points) is fitted to the screen, drawn
// scaled down whole (a card cut to its rounded corners, with what repaints behind and in it,
// shows top to bottom), and a click on its bottom edge, given through the window system, reaches
// the view there; hiding or closing either what the display shows or the window hides both.
TEST(DisplayTest, TheWindowFitsASmallerScreenDrawnWholeAndTakesClicksAlongItsBottomEdge) {
    const tarsio::test::XDisplay display(QStringLiteral("1024x768x24"));
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start (scripts/setup.sh installs it)";
    QProcess probe;
    probe.setProcessEnvironment(display.environment());
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(TARSIO_FIT_PROBE));
    ASSERT_TRUE(probe.waitForFinished(2 * tarsio::test::kRealTimeWaitMs));
    const QString report = QString::fromLocal8Bit(probe.readAll());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << report.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("FAILED"))) << report.toStdString();
}
