#include "src/video/backend_log.h"

#include <QLoggingCategory>
#include <QString>

#include <dlfcn.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <mutex>

Q_LOGGING_CATEGORY(lcVideoBackend, "tarsio.core.video.backend", QtWarningMsg)

namespace tarsio::core::detail {

namespace {

// libavutil's log callback and its setter (libavutil/log.h), looked up in the FFmpeg that Qt's
// backend loaded: the library does not link FFmpeg itself.
using FfmpegLogCallback = void (*)(void* object, int level, const char* format, va_list arguments);
using SetFfmpegLogCallback = void (*)(FfmpegLogCallback callback);

// FFmpeg's own level for its informative lines (AV_LOG_INFO): its default output stops there.
constexpr int kFfmpegInfo = 32;
// The sonames of the libavutil versions Qt 6's FFmpeg backend is built against.
constexpr std::array kAvutilNames = {"libavutil.so.57", "libavutil.so.58", "libavutil.so.59",
                                     "libavutil.so.56"};

// Called on FFmpeg's threads; Qt's logging may be used from any thread.
void forwardFfmpegLine(void* /*object*/, int level, const char* format, va_list arguments) {
    if (level > kFfmpegInfo || !lcVideoBackend().isDebugEnabled()) return;
    std::array<char, 1024> line{};
    std::vsnprintf(line.data(), line.size(), format, arguments);
    qCDebug(lcVideoBackend).noquote() << QString::fromUtf8(line.data()).trimmed();
}

SetFfmpegLogCallback loadedFfmpegLogSetter() {
    for (const char* name : kAvutilNames) {
        // Only a library already in the process: this never loads FFmpeg.
        void* library = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr) continue;
        void* setter = dlsym(library, "av_log_set_callback");
        dlclose(library);  // the backend keeps it loaded
        if (setter != nullptr) return reinterpret_cast<SetFfmpegLogCallback>(setter);
    }
    return nullptr;
}

}  // namespace

void routeBackendLog() {
    static std::mutex lock;
    static bool routed = false;
    const std::lock_guard guard(lock);
    if (routed) return;
    if (const SetFfmpegLogCallback set = loadedFfmpegLogSetter()) {
        set(&forwardFfmpegLine);
        routed = true;
    }
}

}  // namespace tarsio::core::detail
