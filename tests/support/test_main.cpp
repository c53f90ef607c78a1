#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <cstring>
#include <vector>

namespace tarsio::test {
QString& screenshotDirStorage();
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // Preferences and caches go to a test location, never the user's own.
    QStandardPaths::setTestModeEnabled(true);

    // --screenshots DIR renders screens to PNG files for a person to look at.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshots") == 0 && i + 1 < argc) {
            tarsio::test::screenshotDirStorage() = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    QApplication app(count, args.data());
    ::testing::InitGoogleMock(&count, args.data());
    return RUN_ALL_TESTS();
}
