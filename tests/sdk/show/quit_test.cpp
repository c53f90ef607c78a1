// Quitting the app at any moment of the show ends it cleanly: a small host app presents the show
// against the show server, walks to a stage and quits, offscreen and on a virtual X display, each
// stage more than once. A decoder thread left running into the teardown ends the app by a signal.
#include "support/test_support.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <memory>
#include <vector>

namespace {

constexpr int kRunsPerStage = 2;
constexpr int kRunTimeoutMs = 120000;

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

    const QStringList stages = {QStringLiteral("loading"), QStringLiteral("countdown"),
                                QStringLiteral("live"),    QStringLiteral("chat"),
                                QStringLiteral("quiz"),    QStringLiteral("catalog"),
                                QStringLiteral("pip"),     QStringLiteral("ended")};
    // A stage's runs go at once, each app with its own show server.
    for (const QString& stage : stages) {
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
        }
    }
}

}  // namespace
