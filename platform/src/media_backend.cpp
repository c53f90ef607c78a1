/*
 * Picks Qt Multimedia's backend through QT_MEDIA_BACKEND. Once per process, if the host left the
 * variable unset and a file matching an FFmpeg media plugin sits under any library path's
 * multimedia directory, the variable is set to ffmpeg; mediaBackend reports its current value.
 */
#include <tarsio/platform/media_backend.h>

#include <QCoreApplication>
#include <QDir>

#include <mutex>

namespace tarsio::platform {

namespace {

bool ffmpegPluginInstalled() {
    for (const QString& path : QCoreApplication::libraryPaths()) {
        if (!QDir(path + QStringLiteral("/multimedia"))
                 .entryList({QStringLiteral("*ffmpeg*mediaplugin*")}, QDir::Files)
                 .isEmpty())
            return true;
    }
    return false;
}

}  // namespace

void selectMediaBackend() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) return;  // the host's choice
        if (ffmpegPluginInstalled()) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    });
}

QString mediaBackend() {
    return qEnvironmentVariable("QT_MEDIA_BACKEND");
}

}  // namespace tarsio::platform
