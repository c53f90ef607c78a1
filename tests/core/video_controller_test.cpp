#include "media/fake_playback.h"
#include "media/test_media.h"
#include "support/test_support.h"

#include <tarsio/core/video_controller.h>
#include <tarsio/platform/scheduler.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using tarsio::core::VideoController;
using tarsio::core::VideoView;
using tarsio::platform::ManualClock;
namespace test = tarsio::test;

namespace {

using test::FakePlayback;
using test::FakeVideo;
using test::frameFromImage;
using test::solidFrame;

const QUrl kStream(QStringLiteral("https://streams.example.com/live/show.m3u8"));

}  // namespace

// A failing stream is retried on the scheduler with a doubling delay capped at the maximum; a
// replay from onError (what the live show screen does) neither restarts at once nor resets it.
TEST(VideoControllerRetry, BacksOffDoublingUpToTheCap) {
    ManualClock clock;
    FakeVideo video;
    int errors = 0;
    video.controller->onError = [&] {
        ++errors;
        video.controller->play(kStream);
    };
    video.controller->play(kStream);
    ASSERT_EQ(video.playback->played.size(), 1u);

    const std::vector<double> expectedDelays = {1, 2, 4, 8, 16, 30, 30, 30};
    for (size_t i = 0; i < expectedDelays.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "failure " << i + 1);
        video.playback->fail();
        EXPECT_EQ(errors, static_cast<int>(i + 1));
        EXPECT_EQ(video.controller->state(), VideoController::State::retrying);
        const size_t attempts = video.playback->played.size();
        clock.advance(expectedDelays[i] - 0.01);
        EXPECT_EQ(video.playback->played.size(), attempts) << "retried too early";
        clock.advance(0.01);
        ASSERT_EQ(video.playback->played.size(), attempts + 1) << "not retried on time";
        EXPECT_EQ(video.playback->played.back(), kStream);
        EXPECT_EQ(video.controller->state(), VideoController::State::loading);
    }
    EXPECT_EQ(video.controller->lastError(), QStringLiteral("Connection refused"));
}

TEST(VideoControllerRetry, AFrameResetsTheBackOff) {
    ManualClock clock;
    FakeVideo video;
    video.controller->play(kStream);
    for (int i = 0; i < 3; ++i) {
        video.playback->fail();
        clock.advance(video.controller->retryPolicy().delayAfter(i + 1));
    }
    ASSERT_EQ(video.playback->played.size(), 4u);
    video.playback->deliver(solidFrame());
    EXPECT_EQ(video.controller->state(), VideoController::State::playing);
    EXPECT_EQ(video.controller->consecutiveFailures(), 0);

    video.playback->fail();
    clock.advance(1.0);
    EXPECT_EQ(video.playback->played.size(), 5u);
}

// stop() and a new address both end a pending retry; nothing of the stopped attempt is reported.
TEST(VideoControllerRetry, StopAndANewAddressCancelThePendingRetry) {
    ManualClock clock;
    FakeVideo video;
    int errors = 0;
    video.controller->onError = [&] { ++errors; };

    video.controller->play(kStream);
    video.playback->fail();
    video.controller->stop();
    clock.advance(60);
    EXPECT_EQ(video.playback->played.size(), 1u);
    EXPECT_EQ(video.controller->state(), VideoController::State::stopped);
    video.playback->fail();
    video.playback->deliver(solidFrame());
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(video.controller->frameCount(), 0);

    const QUrl other(QStringLiteral("https://streams.example.com/live/other.m3u8"));
    video.controller->play(kStream);
    video.playback->fail();
    video.controller->play(other);  // starts at once, with a fresh back-off
    ASSERT_EQ(video.playback->played.size(), 3u);
    EXPECT_EQ(video.playback->played.back(), other);
    video.playback->fail();
    clock.advance(1.0);
    ASSERT_EQ(video.playback->played.size(), 4u);
    EXPECT_EQ(video.playback->played.back(), other);
}

// A server that accepts and never answers shows no frame: the attempt fails after the start
// timeout and goes through the same back-off. A frame in time keeps the attempt alive.
TEST(VideoControllerRetry, AnAttemptWithoutAFrameInTimeCountsAsFailed) {
    ManualClock clock;
    FakeVideo video;
    int errors = 0;
    video.controller->onError = [&] { ++errors; };
    const double timeout = video.controller->retryPolicy().startTimeout;

    video.controller->play(kStream);
    clock.advance(timeout - 0.01);
    EXPECT_EQ(errors, 0);
    const int stopsBefore = video.playback->stops;
    clock.advance(0.01);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(video.controller->state(), VideoController::State::retrying);
    EXPECT_EQ(video.playback->stops, stopsBefore + 1) << "the stalled attempt is given up";
    clock.advance(1.0);
    ASSERT_EQ(video.playback->played.size(), 2u);

    for (double t = 0; t < timeout * 3; t += 1.0) {
        video.playback->deliver(solidFrame());
        clock.advance(1.0);
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(video.controller->state(), VideoController::State::playing);
}

// A stream whose frames stop coming while it plays (stalled, or ended: a live stream has no end)
// fails through onError like any other, so the screen hears of it and plays it again; a frame
// within the stall timeout keeps it playing.
TEST(VideoControllerRetry, FramesStoppingWhilePlayingCountAsAFailure) {
    ManualClock clock;
    FakeVideo video;
    int errors = 0;
    video.controller->onError = [&] {
        ++errors;
        video.controller->play(kStream);
    };
    const double stall = video.controller->retryPolicy().stallTimeout;
    video.controller->play(kStream);
    video.playback->deliver(solidFrame());
    clock.advance(stall - 1.0);
    video.playback->deliver(solidFrame());
    clock.advance(stall - 0.01);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(video.controller->state(), VideoController::State::playing);
    clock.advance(0.01);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(video.controller->lastError(), QStringLiteral("The stream stalled"));
    EXPECT_EQ(video.controller->state(), VideoController::State::retrying);
    clock.advance(video.controller->retryPolicy().delayAfter(1));
    EXPECT_EQ(video.playback->played.size(), 2u);
    EXPECT_EQ(video.controller->state(), VideoController::State::loading);
}

TEST(VideoControllerRetry, ARetryDueAfterTheControllerIsGoneDoesNothing) {
    ManualClock clock;
    FakeVideo video;
    video.controller->onError = [&] { video.controller.reset(); };
    video.controller->play(kStream);
    video.playback->fail();
    EXPECT_EQ(video.controller, nullptr);
    clock.advance(60);
    EXPECT_EQ(tarsio::platform::Scheduler::main().pendingCount(), 0);
}

// The picture fills the view whatever its shape: it is scaled to cover and cropped, never
// letterboxed.
TEST(VideoViewTest, PaintsTheFrameAspectFill) {
    QImage source(160, 120, QImage::Format_RGB32);
    for (int x = 0; x < source.width(); ++x)
        for (int y = 0; y < source.height(); ++y)
            source.setPixel(x, y, (x < 40 ? QColor(Qt::green) : x < 120 ? QColor(Qt::red)
                                                                         : QColor(Qt::blue)).rgb());
    struct Case {
        QSize viewSize;
        QColor left, right;
    };
    const Case cases[] = {
        {{100, 200}, Qt::red, Qt::red},    // tall: the sides are cropped away
        {{400, 100}, Qt::green, Qt::blue}, // wide: top and bottom are cropped, sides stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewSize.width() << "x" << c.viewSize.height());
        VideoView view;
        view.resize(c.viewSize);
        view.setFrame(frameFromImage(source));
        const QImage shot = view.grab().toImage();
        const int w = c.viewSize.width(), h = c.viewSize.height();
        for (const QPoint p : {QPoint(2, 2), QPoint(2, h - 3)})
            EXPECT_EQ(QColor(shot.pixel(p)), c.left) << p.x() << "," << p.y();
        for (const QPoint p : {QPoint(w - 3, 2), QPoint(w - 3, h - 3)})
            EXPECT_EQ(QColor(shot.pixel(p)), c.right) << p.x() << "," << p.y();
        EXPECT_EQ(QColor(shot.pixel(w / 2, h / 2)), QColor(Qt::red));
    }
}

// Qt ends the process when a player is made without a media backend; the controller reports an
// error instead.
TEST(VideoControllerNoBackend, FailsThroughOnErrorInsteadOfEndingTheProcess) {
    const QByteArray saved = qgetenv("QT_MEDIA_BACKEND");
    qputenv("QT_MEDIA_BACKEND", "nosuchbackend");
    ManualClock clock;
    VideoController video;
    int errors = 0;
    video.onError = [&] { ++errors; };
    video.play(kStream);
    EXPECT_TRUE(test::waitUntil([&] { return errors == 1; }));
    EXPECT_EQ(video.lastError(), QStringLiteral("No media backend is installed"));
    EXPECT_EQ(video.state(), VideoController::State::retrying);
    video.stop();
    qputenv("QT_MEDIA_BACKEND", saved);
}

// --- Real playback over loopback HTTP ---

class VideoPlaybackTest : public testing::Test {
protected:
    void SetUp() override {
        TARSIO_REQUIRE_MEDIA();
        QFile clip(test::testClipPath());
        ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
        server = std::make_unique<test::LoopbackMediaServer>(clip.readAll());
    }
    void TearDown() override {
        // Attempts stuck on a stalled server finish once it has gone; the next test starts clean.
        EXPECT_TRUE(test::waitUntil(
            [] { return tarsio::core::MediaPlayerPlayback::stalledAttemptCount() == 0; }));
    }
    std::unique_ptr<test::LoopbackMediaServer> server;
};

TEST_F(VideoPlaybackTest, PlaysAStreamIntoItsViewAndStops) {
    VideoController video;
    int errors = 0;
    video.onError = [&] { ++errors; };

    QWidget screen;
    screen.resize(180, 320);
    VideoView* view = video.view();
    view->setParent(&screen);
    view->setGeometry(screen.rect());
    // A translucent control over the picture, as the show screen lays its controls.
    auto* badge = new QLabel(QStringLiteral("LIVE"), &screen);
    badge->setStyleSheet(QStringLiteral("background: rgba(221, 82, 96, 160); color: white; padding: 4px"));
    badge->move(10, 10);

    video.play(server->url());
    ASSERT_TRUE(test::waitUntil([&] { return video.frameCount() >= 5; }))
        << "frames: " << video.frameCount() << ", error: " << video.lastError().toStdString();
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(video.state(), VideoController::State::playing);
    EXPECT_GE(server->requestCount(), 1);
    EXPECT_EQ(video.lastFrame().size(), QSize(160, 120));
    const QImage picture = view->currentImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(160, 120));
    // The screen shows the picture under the badge: not the black of an empty view.
    const QImage shot = screen.grab().toImage();
    EXPECT_NE(QColor(shot.pixel(90, 200)), QColor(Qt::black));
    test::saveScreenshot(&screen, QStringLiteral("video_playing"));

    video.stop();
    EXPECT_EQ(video.state(), VideoController::State::stopped);
    const int framesAtStop = video.frameCount();
    test::runEventLoop(300);
    EXPECT_EQ(video.frameCount(), framesAtStop) << "frames kept coming after stop()";
    EXPECT_EQ(errors, 0);
    view->setParent(nullptr);  // the controller owns its view
}

// A dead address reaches onError from the event loop (never from inside play()), and the retry
// waits for the back-off on the scheduler.
TEST_F(VideoPlaybackTest, ADeadAddressReportsThroughOnErrorAndRetriesAfterTheBackOff) {
    ManualClock clock;
    VideoController video;
    int errors = 0;
    video.onError = [&] { ++errors; };
    video.play(test::deadAddress());
    EXPECT_EQ(errors, 0) << "reported from inside play()";
    ASSERT_TRUE(test::waitUntil([&] { return errors == 1; }));
    EXPECT_EQ(video.state(), VideoController::State::retrying);
    EXPECT_FALSE(video.lastError().isEmpty());
    EXPECT_EQ(video.attemptCount(), 1);

    test::runEventLoop(200);
    EXPECT_EQ(video.attemptCount(), 1) << "retried without waiting";
    clock.advance(1.0);
    EXPECT_EQ(video.attemptCount(), 2);
    ASSERT_TRUE(test::waitUntil([&] { return errors == 2; }));
    EXPECT_EQ(video.frameCount(), 0);
    video.stop();
}

// The decoder opens the address away from the main thread: a stream server that has stalled
// never holds the interface, and the attempt ends through the start timeout.
TEST_F(VideoPlaybackTest, AStalledServerNeverHoldsTheInterface) {
    test::LoopbackMediaServer stalled({}, test::LoopbackMediaServer::Mode::silent);
    ManualClock clock;
    VideoController video;
    int errors = 0;
    video.onError = [&] { ++errors; };

    // Should play() wait for the server, the watchdog unblocks it after a while and the test
    // fails instead of hanging.
    std::atomic<bool> returned = false;
    std::atomic<bool> unblocked = false;
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!returned) {
            unblocked = true;
            stalled.dropConnections();
        }
    });
    video.play(stalled.url());
    returned = true;
    watchdog.join();
    ASSERT_FALSE(unblocked) << "play() waited for the stream server";

    ASSERT_TRUE(test::waitUntil([&] { return stalled.requestCount() == 1; }));
    test::runEventLoop(100);
    EXPECT_EQ(video.state(), VideoController::State::loading);
    EXPECT_EQ(errors, 0);
    clock.advance(video.retryPolicy().startTimeout);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(video.state(), VideoController::State::retrying);
    video.stop();
}

// Attempts stuck on a stalled server are given up but their threads cannot be stopped; past a
// few of them a new attempt fails at once instead of adding threads. Once the server lets go,
// they finish and playing works again.
TEST_F(VideoPlaybackTest, StalledAttemptsAreBounded) {
    auto stalled = std::make_unique<test::LoopbackMediaServer>(
        QByteArray(), test::LoopbackMediaServer::Mode::silent);
    ManualClock clock;
    VideoController video;
    int errors = 0;
    video.onError = [&] { ++errors; };

    video.play(stalled->url());
    for (int i = 1; i <= tarsio::core::MediaPlayerPlayback::kMaxStalledDecoders; ++i) {
        SCOPED_TRACE(testing::Message() << "attempt " << i);
        ASSERT_TRUE(test::waitUntil([&] { return stalled->requestCount() == i; }));
        test::runEventLoop(50);  // the decoder thread is now waiting inside the open
        clock.advance(video.retryPolicy().startTimeout);
        ASSERT_EQ(errors, i);
        clock.advance(video.retryPolicy().delayAfter(i));
    }
    ASSERT_TRUE(test::waitUntil([&] { return errors == 5; }));
    EXPECT_EQ(video.lastError(), QStringLiteral("The stream server is not answering"));
    test::runEventLoop(100);
    EXPECT_EQ(stalled->requestCount(), 4) << "a fifth connection was opened";
    EXPECT_EQ(tarsio::core::MediaPlayerPlayback::stalledAttemptCount(), 4);

    stalled.reset();  // the server goes: the stuck threads finish
    ASSERT_TRUE(test::waitUntil(
        [] { return tarsio::core::MediaPlayerPlayback::stalledAttemptCount() == 0; }));
    video.play(server->url());
    ASSERT_TRUE(test::waitUntil([&] { return video.frameCount() >= 3; }))
        << video.lastError().toStdString();
    video.stop();
}
