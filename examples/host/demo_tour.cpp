#include "demo_tour.h"

#include "host_app.h"

#include <tarsio/core/video_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/scheduler.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

namespace tarsio::demo {

namespace {

constexpr double kStep = 0.1;  // seconds of show time per turn of the event loop

}  // namespace

DemoTour::DemoTour(HostApp& app, QString outputDir) : app_(app), outputDir_(std::move(outputDir)) {}

void DemoTour::advance(double seconds) {
    auto& scheduler = platform::Scheduler::main();
    for (double t = 0; t < seconds; t += kStep) {
        scheduler.advance(std::min(kStep, seconds - t));
        // Real time for the network and the decoder threads.
        QElapsedTimer real;
        real.start();
        while (real.elapsed() < 4) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        scheduler.flush();
    }
}

bool DemoTour::waitFor(const std::function<bool()>& condition, double maxSeconds) {
    for (double t = 0; t < maxSeconds; t += kStep) {
        if (condition()) return true;
        advance(kStep);
    }
    return condition();
}

void DemoTour::tap(QWidget* widget) {
    if (!widget) return;
    platform::TouchSimulator(&app_.window())
        .tap(widget->mapTo(&app_.window(), QPointF(widget->rect().center())));
}

void DemoTour::capture(const QString& stage) {
    const QString path =
        QDir(outputDir_)
            .absoluteFilePath(QStringLiteral("%1-%2.png")
                                  .arg(written_.size() + 1, 2, 10, QLatin1Char('0'))
                                  .arg(stage));
    if (!app_.window().grab().save(path)) {
        QTextStream(stderr) << "could not write " << path << Qt::endl;
        return;
    }
    written_ << path;
}

void DemoTour::miss(const QString& stage, const QString& why) {
    QTextStream(stderr) << "demo: stage \"" << stage << "\" not reached: " << why << Qt::endl;
}

QStringList DemoTour::run() {
    QDir().mkpath(outputDir_);
    advance(0.5);
    capture(QStringLiteral("home"));

    tap(app_.home()->watchLiveButton());
    advance(0.4);  // the library's screens slide up
    capture(QStringLiteral("loading"));

    const auto live = [this] { return app_.live(); };
    if (!waitFor([&] { return live() && live()->liveShowController(); })) {
        miss(QStringLiteral("countdown"), QStringLiteral("the live show screen never came"));
        return written_;
    }
    advance(1.0);
    capture(QStringLiteral("countdown"));

    // The show starts 15 s after the registration; the chat, likes and viewers come with it.
    waitFor(
        [&] {
            auto* screen = live() ? live()->liveShowController() : nullptr;
            auto* video = screen ? screen->findChild<core::VideoController*>() : nullptr;
            return video && video->frameCount() > 0;
        },
        25);
    advance(2.0);
    capture(QStringLiteral("live"));

    // The end of the show (90 s after the registration) closes the library.
    waitFor([&] { return !live(); }, 90);
    advance(1.0);
    capture(QStringLiteral("end-of-show"));
    return written_;
}

}  // namespace tarsio::demo
