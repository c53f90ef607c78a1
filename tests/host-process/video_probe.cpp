// Plays a video file the way a host application does: a QApplication and the core library's
// VideoController, with nothing set up for Qt Multimedia beforehand. core_tests runs it in a
// process of its own, since the media backend is chosen once per process and FFmpeg's log is the
// process's.
//
//     host_video_probe FILE [--own-ffmpeg-log] [--route-log before|after]
//
// --own-ffmpeg-log: the host uses FFmpeg itself, and sets FFmpeg's log callback before anything
// else. --route-log: the host asks the library to route FFmpeg's log, before the video plays or
// once its frames have come.
//
// Prints "backend NAME" and "frames N", then writes a line of its own through FFmpeg's log (as a
// host's own FFmpeg use does) and prints where it went: "own callback: yes|no" and
// "tarsio.core.video.backend: yes|no" (FFmpeg's default writes it to standard error). Exits 0
// once frames have arrived; prints "error MESSAGE" and exits 1 when the video reports an error;
// exits 2 when neither happens in time.
#include <tarsio/core/video_backend_log.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/platform/media_backend.h>

extern "C" {
#include <libavutil/log.h>
}

#include <QApplication>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The host's own line, written through FFmpeg's log once the video has played.
constexpr char kHostLine[] = "host's own FFmpeg line";

std::atomic<bool> ownCallbackHeard = false;
bool categoryHeard = false;
QtMessageHandler previousHandler = nullptr;

void ownFfmpegLog(void* /*object*/, int /*level*/, const char* format, va_list arguments) {
    char line[1024];
    std::vsnprintf(line, sizeof line, format, arguments);
    if (std::strstr(line, kHostLine) != nullptr) ownCallbackHeard = true;
}

void recordBackendCategory(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (context.category != nullptr &&
        qstrcmp(context.category, "tarsio.core.video.backend") == 0) {
        if (message.contains(QLatin1String(kHostLine))) categoryHeard = true;
        return;
    }
    previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: host_video_probe FILE [--own-ffmpeg-log] "
                               "[--route-log before|after]\n";
        return 64;
    }
    const qsizetype routeAt = args.indexOf(QStringLiteral("--route-log"));
    const QString route = routeAt > 0 && routeAt + 1 < args.size() ? args.at(routeAt + 1) : "";
    if (args.contains(QStringLiteral("--own-ffmpeg-log"))) av_log_set_callback(&ownFfmpegLog);
    QLoggingCategory::setFilterRules(QStringLiteral("tarsio.core.video.backend.debug=true"));
    previousHandler = qInstallMessageHandler(&recordBackendCategory);
    if (route == QLatin1String("before")) tarsio::core::routeVideoBackendLog();

    QTextStream out(stdout);
    tarsio::core::VideoController video;
    // What is checked is the backend the process ends up with, not how fast it starts: on a loaded
    // machine a fresh process may take longer than a viewer would wait for a stream's first frame.
    tarsio::core::VideoRetryPolicy patient = video.retryPolicy();
    patient.startTimeout = 100.0;
    video.setRetryPolicy(patient);
    video.onError = [&] {
        out << "backend " << tarsio::platform::mediaBackend() << "\nerror " << video.lastError()
            << Qt::endl;
        QCoreApplication::exit(1);
    };
    QObject::connect(&video, &tarsio::core::VideoController::frameArrived, &app, [&] {
        if (video.frameCount() < 5) return;
        out << "backend " << tarsio::platform::mediaBackend() << "\nframes " << video.frameCount()
            << Qt::endl;
        video.stop();
        if (route == QLatin1String("after")) tarsio::core::routeVideoBackendLog();
        av_log(nullptr, AV_LOG_WARNING, "%s\n", kHostLine);
        out << "own callback: " << (ownCallbackHeard ? "yes" : "no")
            << "\ntarsio.core.video.backend: " << (categoryHeard ? "yes" : "no") << Qt::endl;
        QCoreApplication::exit(0);
    });
    video.play(QUrl::fromLocalFile(args.at(1)));
    QTimer::singleShot(110000, &app, [] { QCoreApplication::exit(2); });
    return app.exec();
}
