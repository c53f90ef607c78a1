// A host application that sets nothing for Qt Multimedia still gets the video played, and one that
// named a backend keeps it: a backend that is not installed is a video error, never the end of
// the process. FFmpeg's log stays the host's unless it asks the library to route it. Each case
// runs tests/host-process/video_probe.cpp in a process of its own, since Qt Multimedia picks its
// backend once per process and FFmpeg keeps one log for the process.
#include "media/test_media.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <optional>

namespace {

struct HostBackendCase {
    const char* name;
    std::optional<QString> hostBackend;  // what the host set in QT_MEDIA_BACKEND, none: nothing
    int exitCode;
    QString output;  // lines the probe must print
};

class HostProcessVideo : public testing::TestWithParam<HostBackendCase> {};

TEST_P(HostProcessVideo, PlaysOnTheChosenBackendOrReportsAnError) {
    const HostBackendCase& c = GetParam();
    if (const QString why = tarsio::test::mediaUnavailableReason(); !why.isEmpty())
        FAIL() << why.toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_MEDIA_BACKEND"));
    if (c.hostBackend) environment.insert(QStringLiteral("QT_MEDIA_BACKEND"), *c.hostBackend);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/host_video_probe"),
                {tarsio::test::testClipPath()});
    ASSERT_TRUE(probe.waitForFinished(120000));
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    const std::string errors = probe.readAllStandardError().toStdString();
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << "the probe crashed:\n" << errors;
    EXPECT_EQ(probe.exitCode(), c.exitCode) << output.toStdString() << errors;
    EXPECT_TRUE(output.startsWith(c.output)) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    HostBackends, HostProcessVideo,
    testing::Values(
        HostBackendCase{"NothingSet", std::nullopt, 0, QStringLiteral("backend ffmpeg\nframes ")},
        HostBackendCase{"MissingBackendNamed", QStringLiteral("nosuchbackend"), 1,
                        QStringLiteral("backend nosuchbackend\nerror No media backend is "
                                       "installed")}),
    [](const testing::TestParamInfo<HostBackendCase>& info) { return info.param.name; });

// Where a line the host writes through FFmpeg's log goes once the library has played a video.
struct FfmpegLogCase {
    const char* name;
    QStringList probeArguments;
    QString heard;         // what the probe prints of where its line went
    bool onStandardError;  // FFmpeg's own default: the line on standard error
};

class HostFfmpegLog : public testing::TestWithParam<FfmpegLogCase> {};

TEST_P(HostFfmpegLog, StaysTheHostsUnlessItAsksForTheRoute) {
    const FfmpegLogCase& c = GetParam();
    TARSIO_REQUIRE_MEDIA();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_MEDIA_BACKEND"), QStringLiteral("ffmpeg"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/host_video_probe"),
                QStringList{tarsio::test::testClipPath()} + c.probeArguments);
    ASSERT_TRUE(probe.waitForFinished(120000));
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    const QString errors = QString::fromUtf8(probe.readAllStandardError());
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    ASSERT_EQ(probe.exitCode(), 0) << output.toStdString() << errors.toStdString();
    EXPECT_TRUE(output.contains(c.heard)) << output.toStdString();
    EXPECT_EQ(errors.contains(QLatin1String("host's own FFmpeg line")), c.onStandardError)
        << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Routes, HostFfmpegLog,
    testing::Values(
        FfmpegLogCase{"NothingAsked",
                      {},
                      QStringLiteral("own callback: no\ntarsio.core.video.backend: no\n"),
                      true},
        FfmpegLogCase{"OwnCallbackKept",
                      {QStringLiteral("--own-ffmpeg-log")},
                      QStringLiteral("own callback: yes\ntarsio.core.video.backend: no\n"),
                      false},
        FfmpegLogCase{"RoutedBeforeTheFirstVideo",
                      {QStringLiteral("--own-ffmpeg-log"), QStringLiteral("--route-log"),
                       QStringLiteral("before")},
                      QStringLiteral("own callback: no\ntarsio.core.video.backend: yes\n"),
                      false},
        FfmpegLogCase{"RoutedOnceTheBackendIsLoaded",
                      {QStringLiteral("--route-log"), QStringLiteral("after")},
                      QStringLiteral("own callback: no\ntarsio.core.video.backend: yes\n"),
                      false}),
    [](const testing::TestParamInfo<FfmpegLogCase>& info) { return info.param.name; });

}  // namespace
