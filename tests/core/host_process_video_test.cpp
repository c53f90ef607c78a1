// A host application that sets nothing for Qt Multimedia still gets the video played, and one that
// named a backend keeps it: a backend that is not installed is a video error, never the end of
// the process. Each case runs tests/host-process/video_probe.cpp in a process of its own, since
// Qt Multimedia picks its backend once per process.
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

}  // namespace
