// Quitting the app at any moment of the show ends it cleanly: a small host app presents the show
// against the show server, walks to a stage and quits, offscreen and on a virtual X display, each
// stage more than once; also after it deleted its main window during a show and started a second
// one. A decoder thread left running into the teardown ends the app by a signal.
// What the library tracked up to the quit reaches the show server before the app ends: the
// analytics it received, as the app prints them, end with the stage's last event.
#include "support/test_support.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kRunsPerStage = 2;
// A run walks up to two minutes of the show, a quarter second each 40 ms at least, and more on a
// busy machine or under the sanitizers; it ends as soon as the app does.
constexpr int kRunTimeoutMs = 300000;

struct ProbeRun {
    QString stage;
    QString platform;
    std::unique_ptr<QProcess> process;
};

std::unique_ptr<QProcess> startProbe(const QString& stage, const QProcessEnvironment& environment) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(TARSIO_QUIT_PROBE),
                   {stage, tarsio::test::sourceRoot() + QStringLiteral("/tools/show-server/media")});
    return process;
}

TEST(QuitTest, TheAppEndsCleanlyWhenQuitAtEveryStageOfTheShow) {
    const tarsio::test::XDisplay display;
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start (scripts/setup.sh installs it)";
    QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // Each stage, and what the library tracked last before the quit there.
    const std::vector<std::pair<QString, QStringList>> stages = {
        {QStringLiteral("loading"), {"session_start", "screen_shown:loading_screen"}},
        {QStringLiteral("countdown"), {"screen_shown:live_show_screen"}},
        {QStringLiteral("live"), {"screen_shown:live_show_screen"}},
        {QStringLiteral("chat"), {"chat_opened"}},
        {QStringLiteral("quiz"), {"screen_shown:live_show_screen"}},
        {QStringLiteral("catalog"), {"catalog_shown"}},
        {QStringLiteral("pip"), {"product_image_tapped", "screen_shown:client_screen"}},
        {QStringLiteral("ended"), {"session_duration", "show_closed"}},
        // The host's main window deleted during the first show, a second show playing.
        {QStringLiteral("second-show"), {"screen_shown:live_show_screen"}},
    };
    // A stage's runs go at once, each app with its own show server.
    for (const auto& [stage, trackedLast] : stages) {
        std::vector<ProbeRun> runs;
        for (int i = 0; i < kRunsPerStage; ++i) {
            runs.push_back({stage, QStringLiteral("offscreen"), startProbe(stage, offscreen)});
            runs.push_back({stage, QStringLiteral("xcb"), startProbe(stage, display.environment())});
        }
        for (ProbeRun& run : runs) {
            const bool finished = run.process->waitForFinished(kRunTimeoutMs);
            const QString output = QString::fromLocal8Bit(run.process->readAll());
            ASSERT_TRUE(finished) << run.stage.toStdString() << " on " << run.platform.toStdString()
                                  << " did not end:\n" << output.toStdString();
            EXPECT_EQ(run.process->exitStatus(), QProcess::NormalExit)
                << "quitting at " << run.stage.toStdString() << " on "
                << run.platform.toStdString() << " crashed:\n" << output.toStdString();
            EXPECT_EQ(run.process->exitCode(), 0)
                << run.stage.toStdString() << " on " << run.platform.toStdString() << ":\n"
                << output.toStdString();
            static const QRegularExpression analytics(QStringLiteral("^analytics: (.*)$"),
                                                      QRegularExpression::MultilineOption);
            const QStringList received =
                analytics.match(output).captured(1).split(u' ', Qt::SkipEmptyParts);
            for (const QString& event : trackedLast) {
                EXPECT_TRUE(received.contains(event))
                    << event.toStdString() << " quitting at " << run.stage.toStdString()
                    << " on " << run.platform.toStdString() << ":\n"
                    << output.toStdString();
            }
        }
    }
}

}  // namespace
