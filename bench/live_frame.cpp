// A frame of the live show screen: the animation tick (a sixtieth of a second on the manual clock),
// layout and the paint of the whole window into an image at the phone's three pixels a point.
//   LiveFrame/idle             the screen live, nothing moving;
//   LiveFrame/hearts_confetti  the same with hearts rising (a like count up by 30 sends one heart
//                              every 0.1 s for 3 s; the frames are measured in the middle of that
//                              stream) and confetti falling over the screen.
#include <benchmark/benchmark.h>

#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/view_controller.h>
#include <tarsio/uikit/confetti_view.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

using tarsio::LiveShowController;
using tarsio::platform::ManualClock;

constexpr double kFrame = 1.0 / 60.0;
// Frames measured: half a second, while hearts are still being sent.
constexpr int kFrames = 30;

void liveFrame(benchmark::State& state, bool animating) {
    ManualClock clock;
    LiveShowController::resetInjectionPoints();
    tarsio::platform::Window window;
    auto* screen = new LiveShowController(&window);
    screen->loadViewIfNeeded();
    screen->setTitle(QStringLiteral("Spring Sneaker Drop"));
    window.setRootViewController(screen);
    window.makeKeyAndVisible();
    screen->start(false);
    screen->setViewers(1250);
    clock.advance(1.0);

    if (animating) {
        screen->setLikesCount(LiveShowController::kMaximumHeartsPerUpdate);
        auto* confetti = new tarsio::FlurrConfettiView(screen->view()->bounds(), screen->view());
        confetti->show();
        confetti->startConfetti();
        // The stream of hearts and the confetti well under way.
        clock.advance(2.0);
    }

    const qreal scale = 3;
    QImage image(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    for (auto _ : state) {
        clock.advance(kFrame);
        window.layoutIfNeeded();
        image.fill(Qt::transparent);
        QPainter painter(&image);
        window.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void LiveFrame_idle(benchmark::State& state) {
    liveFrame(state, false);
}
void LiveFrame_hearts_confetti(benchmark::State& state) {
    liveFrame(state, true);
}

}  // namespace

BENCHMARK(LiveFrame_idle)
    ->Name("LiveFrame/idle")
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(LiveFrame_hearts_confetti)
    ->Name("LiveFrame/hearts_confetti")
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
