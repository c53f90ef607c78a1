// The CPU time per 720p video frame shown, on a phone-sized window, of the whole process (the
// decoder's and the conversion's threads included) and of the main thread alone:
//   VideoFrame/tarsio        the library's player (VideoController) painting into its VideoView;
//   VideoFrame/qvideowidget  a plain QMediaPlayer showing the same clip in Qt's QVideoWidget.
// The clip (1280x720, 30 frames a second, H.264) is made with ffmpeg when the program starts and
// deleted when it ends. Each side plays it from the start, lets the first frames pass, then takes
// the process's and the main thread's CPU clocks over the next frames, counted as its video sink
// hands them over.
#include <benchmark/benchmark.h>

#include <tarsio/core/base_view.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/platform/view_controller.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoSink>
#include <QVideoWidget>

#include <time.h>

#include <functional>
#include <memory>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFramesPerSecond = 30;
constexpr int kSeconds = 12;
// Frames let pass before measuring (opening, the first frame's one-off work), then measured.
constexpr int kWarmUpFrames = 30;
constexpr int kMeasuredFrames = 240;

QString& clipPath() {
    static QString path;
    return path;
}

// Makes the clip in `dir`: slowly moving colour with a vignette, so that every frame differs.
QString makeClip(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("clip-720p.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"),
         QStringLiteral("-loglevel"),
         QStringLiteral("error"),
         QStringLiteral("-y"),
         QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("gradients=s=%1x%2:r=%3:c0=0x2B1B4D:c1=0xD81B60:c2=0x3949AB:c3=0xFF8A65:"
                        "nb_colors=4:speed=0.03")
             .arg(kWidth)
             .arg(kHeight)
             .arg(kFramesPerSecond),
         QStringLiteral("-vf"),
         QStringLiteral("vignette=angle=PI/5"),
         QStringLiteral("-t"),
         QString::number(kSeconds),
         QStringLiteral("-c:v"),
         QStringLiteral("libx264"),
         QStringLiteral("-preset"),
         QStringLiteral("veryfast"),
         QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"),
         QStringLiteral("-movflags"),
         QStringLiteral("+faststart"),
         path});
    if (!ffmpeg.waitForFinished(120'000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0)
        return {};
    return path;
}

double cpuMicroseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Counts frames as `connectFrames` reports them and measures the main thread over the measured
// ones. Returns false when the frames stop coming (a broken backend, a clip that ended early).
struct FrameMeter {
    int frames = 0;
    double cpuStart = 0;
    double cpuEnd = 0;
    double processStart = 0;
    double processEnd = 0;
    qint64 wallStart = 0;
    qint64 wallEnd = 0;
    QElapsedTimer wall;
    QEventLoop loop;

    void frame() {
        ++frames;
        if (frames == kWarmUpFrames) {
            cpuStart = cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
            processStart = cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
            wallStart = wall.nsecsElapsed();
        } else if (frames == kWarmUpFrames + kMeasuredFrames) {
            cpuEnd = cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
            processEnd = cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
            wallEnd = wall.nsecsElapsed();
            loop.quit();
        }
    }

    bool run() {
        wall.start();
        QTimer::singleShot((kSeconds + 10) * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        return frames >= kWarmUpFrames + kMeasuredFrames;
    }

    void report(benchmark::State& state) const {
        state.SetIterationTime(static_cast<double>(wallEnd - wallStart) / 1e9);
        state.counters["main_us_per_frame"] = (cpuEnd - cpuStart) / kMeasuredFrames;
        state.counters["process_us_per_frame"] = (processEnd - processStart) / kMeasuredFrames;
        state.counters["frames_per_second"] =
            kMeasuredFrames * 1e9 / static_cast<double>(wallEnd - wallStart);
    }
};

bool haveClip(benchmark::State& state) {
    if (!clipPath().isEmpty()) return true;
    state.SkipWithError("ffmpeg could not make the 720p clip");
    return false;
}

void VideoFrame_tarsio(benchmark::State& state) {
    if (!haveClip(state)) return;
    for (auto _ : state) {
        tarsio::platform::Window window;
        auto* screen = new tarsio::platform::ViewController(&window);
        screen->loadViewIfNeeded();
        tarsio::core::VideoController video;
        // As the live screen holds it: filling its container.
        tarsio::core::addSubviewAndFit(screen->view(), video.view());
        window.setRootViewController(screen);
        window.makeKeyAndVisible();

        FrameMeter meter;
        QObject::connect(&video, &tarsio::core::VideoController::frameArrived, &meter.loop,
                         [&meter] { meter.frame(); });
        video.play(QUrl::fromLocalFile(clipPath()));
        const bool played = meter.run();
        video.stop();
        if (!played) {
            state.SkipWithError("the library's player stopped handing over frames");
            return;
        }
        meter.report(state);
    }
}

void VideoFrame_qvideowidget(benchmark::State& state) {
    if (!haveClip(state)) return;
    for (auto _ : state) {
        QVideoWidget widget;
        widget.resize(static_cast<int>(tarsio::platform::Window::kPhoneWidth),
                      static_cast<int>(tarsio::platform::Window::kPhoneHeight));
        widget.show();
        QMediaPlayer player;
        player.setVideoOutput(&widget);

        FrameMeter meter;
        QObject::connect(widget.videoSink(), &QVideoSink::videoFrameChanged, &meter.loop,
                         [&meter] { meter.frame(); });
        player.setSource(QUrl::fromLocalFile(clipPath()));
        player.play();
        const bool played = meter.run();
        player.stop();
        if (!played) {
            state.SkipWithError("QMediaPlayer stopped handing over frames");
            return;
        }
        meter.report(state);
    }
}

}  // namespace

BENCHMARK(VideoFrame_tarsio)
    ->Name("VideoFrame/tarsio")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(VideoFrame_qvideowidget)
    ->Name("VideoFrame/qvideowidget")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The backend the library is built and tested against.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication app(argc, argv);
    const QTemporaryDir dir;
    if (dir.isValid()) clipPath() = makeClip(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
