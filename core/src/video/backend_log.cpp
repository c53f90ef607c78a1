#include <tarsio/core/video_backend_log.h>

#include "src/video/backend_log.h"

#include <QLoggingCategory>
#include <QString>

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

Q_LOGGING_CATEGORY(lcVideoBackend, "tarsio.core.video.backend", QtWarningMsg)

namespace tarsio::core {

namespace {

// libavutil's log callback and its setter (libavutil/log.h), looked up through Qt's FFmpeg
// backend: the library does not link FFmpeg itself, and routes the log of the FFmpeg that Qt's
// backend uses, whichever version that is.
using FfmpegLogCallback = void (*)(void* object, int level, const char* format, va_list arguments);
using SetFfmpegLogCallback = void (*)(FfmpegLogCallback callback);

// FFmpeg's own level for its informative lines (AV_LOG_INFO): its default output stops there.
constexpr int kFfmpegInfo = 32;
// The file of Qt 6's FFmpeg backend plugin (the "ffmpeg" of QT_MEDIA_BACKEND).
constexpr std::string_view kQtFfmpegPlugin = "libffmpegmediaplugin.so";

// Called on FFmpeg's threads; Qt's logging may be used from any thread.
void forwardFfmpegLine(void* /*object*/, int level, const char* format, va_list arguments) {
    if (level > kFfmpegInfo || !lcVideoBackend().isDebugEnabled()) return;
    std::array<char, 1024> line{};
    std::vsnprintf(line.data(), line.size(), format, arguments);
    qCDebug(lcVideoBackend).noquote() << QString::fromUtf8(line.data()).trimmed();
}

// The path of Qt's FFmpeg backend plugin when the process has loaded it; empty otherwise.
std::string loadedQtFfmpegPlugin() {
    std::string path;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t /*size*/, void* found) {
            const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            const size_t slash = name.rfind('/');
            if (name.substr(slash == std::string_view::npos ? 0 : slash + 1) != kQtFfmpegPlugin)
                return 0;
            *static_cast<std::string*>(found) = name;
            return 1;
        },
        &path);
    return path;
}

// FFmpeg's setter of its log callback as Qt's backend sees it: looked up from the backend plugin,
// which finds it in the libavutil the plugin was linked with. Null while the backend is not
// loaded.
SetFfmpegLogCallback backendFfmpegLogSetter() {
    const std::string plugin = loadedQtFfmpegPlugin();
    if (plugin.empty()) return nullptr;
    // Only a library already in the process: this never loads anything.
    void* library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    void* setter = dlsym(library, "av_log_set_callback");
    dlclose(library);  // the backend keeps it loaded
    return reinterpret_cast<SetFfmpegLogCallback>(setter);
}

struct RouteState {
    std::mutex lock;
    bool asked = false;
    bool routed = false;
};

RouteState& routeState() {
    static RouteState state;
    return state;
}

// With the state's lock held.
void routeIfAskedLocked(RouteState& state) {
    if (!state.asked || state.routed) return;
    if (const SetFfmpegLogCallback set = backendFfmpegLogSetter()) {
        set(&forwardFfmpegLine);
        state.routed = true;
    }
}

}  // namespace

void routeVideoBackendLog() {
    RouteState& state = routeState();
    const std::lock_guard guard(state.lock);
    state.asked = true;
    routeIfAskedLocked(state);
}

namespace detail {

void routeBackendLogIfAsked() {
    RouteState& state = routeState();
    const std::lock_guard guard(state.lock);
    routeIfAskedLocked(state);
}

}  // namespace detail

}  // namespace tarsio::core
