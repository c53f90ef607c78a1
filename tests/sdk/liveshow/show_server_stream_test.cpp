// The live show screen against the local show server, over loopback: the show's stream plays into
// the screen's video view and shows real frames under the controls.
#include "liveshow_test_support.h"
#include "support/test_support.h"

#include <tarsio/core/video_controller.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/platform/view_controller.h>
#include <tarsio/showserver/show_server.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace tarsio {
namespace {

// The show server's media folder in the source tree, which holds the demo stream.
QString mediaFolder() {
    return tarsio::test::sourceRoot() + QStringLiteral("/tools/show-server/media");
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

TEST(LiveShowScreenAgainstShowServer, PlaysTheShowsStreamUnderItsControls) {
    ASSERT_TRUE(core::MediaPlayerPlayback::isBackendAvailable())
        << "No Qt Multimedia backend (QT_MEDIA_BACKEND=ffmpeg); scripts/setup.sh installs it";
    ASSERT_TRUE(QFileInfo::exists(mediaFolder() + QStringLiteral("/demo.mp4")))
        << "tools/show-server/media/make_demo_clip.sh makes the stream";
    LiveShowController::resetInjectionPoints();

    showserver::ShowServerOptions options;
    options.mediaDir = mediaFolder();
    showserver::ShowServer server(options);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();

    platform::Window window;
    auto* screen = new LiveShowController(&window);
    screen->loadViewIfNeeded();
    screen->setTitle(QStringLiteral("Autumn sale live"));
    screen->start(false);
    window.setRootViewController(screen);
    window.makeKeyAndVisible();
    screen->play(server.baseUrl().resolved(QUrl(QStringLiteral("media/demo.mp4"))));

    core::VideoController* video = screen->videoController();
    ASSERT_TRUE(waitUntil([&] { return video->frameCount() >= 3; }, test::kRealTimeWaitMs))
        << "state " << int(video->state()) << ", error: " << video->lastError().toStdString();
    EXPECT_EQ(video->view()->parentWidget(), screen->videoPlayerContainer());
    const QImage frame = video->view()->currentImage();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), QSize(360, 640));

    // Offscreen, the screen shows the clip's light where the video is not covered: the middle
    // of the screen is neither black nor grey, but the clip's violet and pink.
    window.layoutIfNeeded();
    const QImage shot = window.grab().toImage();
    test::saveScreenshot(&window, QStringLiteral("liveshow-stream"));
    long red = 0, green = 0, blue = 0, samples = 0;
    for (int y = 300; y < 500; y += 10) {
        for (int x = 100; x < 290; x += 10) {
            const QColor c = shot.pixelColor(shot.width() * x / 390, shot.height() * y / 844);
            red += c.red();
            green += c.green();
            blue += c.blue();
            ++samples;
        }
    }
    red /= samples;
    green /= samples;
    blue /= samples;
    EXPECT_GT(red + blue, 120) << red << " " << green << " " << blue;
    EXPECT_GT(red, green + 30);
    EXPECT_GT(blue, green);

    bool served = false;
    for (const auto& request : server.requests())
        served |= request.path == QStringLiteral("/media/demo.mp4");
    EXPECT_TRUE(served);

    screen->stopVideo();
    EXPECT_EQ(video->state(), core::VideoController::State::stopped);
}

}  // namespace
}  // namespace tarsio
