#include "media/fake_playback.h"
#include "media/test_media.h"
#include "support/test_support.h"

#include <tarsio/core/pip_container_controller.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/view_controller.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>

#include <optional>
#include <string>
#include <vector>

using tarsio::core::PIPContainerController;
using tarsio::core::PIPManager;
using tarsio::core::VideoController;
using tarsio::platform::ManualClock;
using tarsio::platform::View;
using tarsio::platform::Window;
namespace platform = tarsio::platform;
namespace test = tarsio::test;

namespace {

using Log = std::vector<std::string>;

// Stands in for the live show screen: its video container holds the video view, and
// embedVideoPlayer() puts the view back, filling it.
class ShowScreen : public platform::ViewController {
public:
    explicit ShowScreen(VideoController* video) : video_(video) {}
    View* videoContainer = nullptr;

    void embedVideoPlayer() {
        View* player = video_->view();
        videoContainer->addSubview(player);
        player->setGeometry(videoContainer->rect());
    }

protected:
    void loadView() override {
        auto* root = new View(QRectF(0, 0, Window::kPhoneWidth, Window::kPhoneHeight));
        root->setBackgroundColor(Qt::black);
        videoContainer = new View(root->bounds(), root);
        setView(root);
    }
    void viewDidLoad() override {
        platform::ViewController::viewDidLoad();
        embedVideoPlayer();
        auto* title = new QLabel(QStringLiteral("Summer sale live"), view());
        title->setStyleSheet(QStringLiteral("color: white; font-weight: 600; font-size: 15px"));
        title->move(16, 56);
    }

private:
    VideoController* video_;
};

// A container that writes its appearance callbacks to a log.
class RecordingContainer : public PIPContainerController {
public:
    explicit RecordingContainer(Log& log) : log_(log) {}
    void viewWillAppear(bool animated) override {
        PIPContainerController::viewWillAppear(animated);
        log_.push_back("willAppear");
    }
    void viewDidAppear(bool animated) override {
        PIPContainerController::viewDidAppear(animated);
        log_.push_back("didAppear");
    }
    void viewWillDisappear(bool animated) override {
        PIPContainerController::viewWillDisappear(animated);
        log_.push_back("willDisappear");
    }
    void viewDidDisappear(bool animated) override {
        PIPContainerController::viewDidDisappear(animated);
        log_.push_back("didDisappear");
    }

private:
    Log& log_;
};

QImage stripes() {
    QImage image(90, 160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, QColor::fromHsv((y * 2) % 360, 160, 230).rgb());
    return image;
}

void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class PIPManagerTest : public testing::Test {
protected:
    void SetUp() override {
        platform::Screen::main().reset();
        screen = new ShowScreen(video.controller.get());
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        video.controller->play(QUrl(QStringLiteral("https://streams.example.com/live/show.m3u8")));
        video.playback->deliver(test::frameFromImage(stripes()));
    }
    void TearDown() override {
        PIPManager::reset();
        clock.flush();
        deleteLaterNow();
    }

    // What the library does to move the video into the floating window.
    RecordingContainer* showPIP(std::function<void()> completion = {}) {
        auto* pip = new RecordingContainer(log);
        pip->embed(video.controller.get());
        PIPManager::show(pip, std::move(completion));
        return pip;
    }

    // The floating window come in, its card counting the taps it takes into `taps`.
    RecordingContainer* showCountingTaps(int& taps) {
        RecordingContainer* pip = showPIP();
        pip->view()->addGestureRecognizer(
            new platform::TapGestureRecognizer([&taps](platform::GestureRecognizer&) { ++taps; }));
        clock.advance(PIPManager::kAnimationDuration);
        return pip;
    }

    QWidget* topChild() const {
        QWidget* top = nullptr;
        for (QObject* child : window.children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isHidden()) top = widget;
        return top;
    }

    ManualClock clock;
    test::FakeVideo video;
    Window window;
    ShowScreen* screen = nullptr;
    Log log;
};

// Out to the floating window and back, as the library does it: the completion of show runs after
// the container has appeared; dismiss lets the screen take the video back at once, and its
// completion runs after the container has disappeared and the card has left the window.
TEST_F(PIPManagerTest, MovesTheVideoOutAndBackInLifecycleOrder) {
    View* player = video.controller->view();
    // The host's product page, pushed before the video moves out.
    auto* page = new View(window.bounds(), &window);
    page->setBackgroundColor(QColor(0xF4, 0xF1, 0xEC));
    auto* product = new QLabel(QStringLiteral("Linen shirt\n1,290"), page);
    product->setStyleSheet(QStringLiteral("color: #222; font-size: 20px"));
    product->move(24, 420);
    page->show();
    QPointer<RecordingContainer> pip = showPIP([&] { log.push_back("shown"); });
    EXPECT_TRUE(PIPManager::isPIP());
    EXPECT_TRUE(PIPManager::isActive());
    EXPECT_EQ(PIPManager::container(), pip.data());
    EXPECT_EQ(player->parentWidget(), pip->view());
    EXPECT_EQ(pip->view()->parentWidget(), &window);
    EXPECT_EQ(log, (Log{"willAppear"}));

    clock.advance(PIPManager::kAnimationDuration);
    EXPECT_EQ(log, (Log{"willAppear", "didAppear", "shown"}));
    EXPECT_EQ(pip->view()->presentedAlpha(), 1.0);
    // Bottom right, inside the safe area.
    const QRectF frame = PIPManager::frame();
    const auto safe = platform::Screen::main().safeAreaInsets();
    EXPECT_EQ(frame.size(), QSizeF(PIPContainerController::kWidth, PIPContainerController::kHeight));
    EXPECT_DOUBLE_EQ(frame.right(), Window::kPhoneWidth - safe.right - PIPManager::kMargin);
    EXPECT_DOUBLE_EQ(frame.bottom(), Window::kPhoneHeight - safe.bottom - PIPManager::kMargin);
    EXPECT_EQ(player->geometry(), pip->view()->rect().adjusted(1, 1, -1, -1));
    test::saveScreenshot(&window, QStringLiteral("pip_over_show"));

    PIPManager::dismiss(true, [&] {
        log.push_back("dismissed");
        EXPECT_EQ(player->parentWidget(), screen->videoContainer);
    });
    EXPECT_FALSE(PIPManager::isPIP());
    EXPECT_FALSE(PIPManager::isActive());
    screen->embedVideoPlayer();
    EXPECT_EQ(player->parentWidget(), screen->videoContainer);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "willDisappear");

    clock.advance(PIPManager::kAnimationDuration);
    EXPECT_EQ(log, (Log{"willAppear", "didAppear", "shown", "willDisappear", "didDisappear",
                        "dismissed"}));
    deleteLaterNow();
    EXPECT_TRUE(pip.isNull()) << "the manager deletes the container it took";
    // The video view outlived the card and still shows in the screen.
    EXPECT_EQ(player->parentWidget(), screen->videoContainer);
    EXPECT_TRUE(player->isVisible());
    EXPECT_EQ(player->geometry(), screen->videoContainer->rect());
}

// The show screen closes the window without animation as it appears, then takes the video back:
// the card is gone at once, without taking the video view with it.
TEST_F(PIPManagerTest, DismissWithoutAnimationReleasesTheVideoViewAtOnce) {
    View* player = video.controller->view();
    QPointer<RecordingContainer> pip = showPIP();
    clock.advance(PIPManager::kAnimationDuration);

    bool done = false;
    PIPManager::dismiss(false, [&] { done = true; });
    EXPECT_EQ(log, (Log{"willAppear", "didAppear", "willDisappear", "didDisappear"}));
    EXPECT_FALSE(done) << "the completion runs on the next pass";
    EXPECT_EQ(player->parentWidget(), nullptr);
    deleteLaterNow();
    EXPECT_TRUE(pip.isNull());

    screen->embedVideoPlayer();
    EXPECT_TRUE(player->isVisible());
    clock.flush();
    EXPECT_TRUE(done);

    // Nothing to close: the completion still runs, on the next pass.
    bool again = false;
    PIPManager::dismiss(true, [&] { again = true; });
    EXPECT_FALSE(again);
    clock.flush();
    EXPECT_TRUE(again);
}

TEST_F(PIPManagerTest, ToggleHidesAndShowsAndShowIfNeedsBringsItBackOnTop) {
    // Nothing active: nothing happens.
    PIPManager::toggle(true);
    PIPManager::showIfNeeds();
    EXPECT_FALSE(PIPManager::isActive());

    showPIP();
    clock.advance(PIPManager::kAnimationDuration);
    struct Step {
        std::optional<bool> flag;
        bool shown;
    };
    const Step steps[] = {{false, false}, {std::nullopt, true}, {std::nullopt, false},
                          {true, true},   {true, true},         {false, false}};
    for (const Step& step : steps) {
        PIPManager::toggle(step.flag);
        EXPECT_EQ(PIPManager::isPIP(), step.shown);
        EXPECT_TRUE(PIPManager::isActive());
        EXPECT_EQ(PIPManager::container()->view()->isVisible(), step.shown);
    }

    // A screen put over everything (the host's page presented): the window comes back on top.
    auto* page = new View(window.bounds(), &window);
    page->setBackgroundColor(Qt::white);
    page->show();
    clock.flush();
    PIPManager::showIfNeeds();
    EXPECT_TRUE(PIPManager::isPIP());
    EXPECT_EQ(topChild(), PIPManager::container()->view());

    // Shown, it stays above views added later without being asked.
    auto* another = new View(window.bounds(), &window);
    another->show();
    clock.flush();
    EXPECT_EQ(topChild(), PIPManager::container()->view());
}

// The close button runs the hook (the library's "pipCloseTapped") and nothing else; without a
// hook it closes the window. A tap elsewhere on the card goes to the owner's tap recognizer, and
// never a tap on the close button.
TEST_F(PIPManagerTest, CloseButtonRunsTheHookAndTapsReachTheOwnersRecognizer) {
    RecordingContainer* pip = showPIP();
    int taps = 0;
    pip->view()->addGestureRecognizer(
        new platform::TapGestureRecognizer([&](platform::GestureRecognizer&) { ++taps; }));
    int closes = 0;
    PIPManager::onClosePipTapped() = [&] { ++closes; };
    clock.advance(PIPManager::kAnimationDuration);

    platform::TouchSimulator touch(&window);
    const QRectF frame = PIPManager::frame();
    const QPointF closeCentre =
        frame.topLeft() + QRectF(pip->closeButton()->geometry()).center();
    touch.tap(closeCentre);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(PIPManager::isActive());

    touch.tap(frame.center());
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(closes, 1);

    PIPManager::onClosePipTapped() = nullptr;
    touch.tap(closeCentre);
    EXPECT_FALSE(PIPManager::isActive());
    clock.advance(PIPManager::kAnimationDuration);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "didDisappear");
}

// A drag moves the card with the finger; released, it settles against the nearer side inside the
// safe area, and the drag is not taken for a tap.
TEST_F(PIPManagerTest, DraggedCardSettlesAgainstTheNearerSideInsideTheSafeArea) {
    const auto safe = platform::Screen::main().safeAreaInsets();
    const double w = PIPContainerController::kWidth, h = PIPContainerController::kHeight;
    const double m = PIPManager::kMargin;
    struct Case {
        const char* name;
        QPointF by;
        QPointF restingTopLeft;
    };
    const Case cases[] = {
        {"up and left", {-220, -300}, {safe.left + m, -1}},
        {"far down, staying right", {40, 400}, {Window::kPhoneWidth - safe.right - m - w,
                                                Window::kPhoneHeight - safe.bottom - m - h}},
        {"far up past the top", {0, -900}, {Window::kPhoneWidth - safe.right - m - w, safe.top + m}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int taps = 0;
        showCountingTaps(taps);
        platform::TouchSimulator touch(&window);
        const QRectF start = PIPManager::frame();
        const QPointF from = start.center();
        touch.press(from);
        for (int i = 1; i <= 10; ++i) {
            touch.move(from + c.by * (i / 10.0));
            clock.advance(0.01);
        }
        // Mid-drag the card follows the finger exactly.
        EXPECT_EQ(PIPManager::frame().center(), from + c.by);
        touch.release(from + c.by);
        clock.advance(PIPManager::kAnimationDuration);
        const QPointF expected(c.restingTopLeft.x(),
                               c.restingTopLeft.y() < 0 ? start.top() + c.by.y()
                                                        : c.restingTopLeft.y());
        EXPECT_EQ(PIPManager::frame().topLeft(), expected);
        EXPECT_EQ(taps, 0);
        PIPManager::dismiss(false);
        screen->embedVideoPlayer();
    }
}

// A short drag, just past where a touch becomes a drag, moves the card as far as the finger went,
// whether the finger got there in one move or point by point; it is not taken for a tap either.
TEST_F(PIPManagerTest, AShortDragMovesTheCardAsFarAsTheFinger) {
    struct Case {
        const char* name;
        QPointF by;
        int moves;
    };
    const Case cases[] = {
        {"10 points left in one move", {-10, 0}, 1},
        {"15 points down in one move", {0, 15}, 1},
        {"20 points up, point by point", {0, -20}, 20},
        {"12 points right and 9 up, in steps", {12, -9}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int taps = 0;
        showCountingTaps(taps);
        platform::TouchSimulator touch(&window);
        const QPointF from = PIPManager::frame().center();
        touch.press(from);
        for (int i = 1; i <= c.moves; ++i) {
            touch.move(from + c.by * (double(i) / c.moves));
            clock.advance(0.01);
        }
        EXPECT_EQ(PIPManager::frame().center(), from + c.by);
        touch.release(from + c.by);
        clock.advance(PIPManager::kAnimationDuration);
        EXPECT_EQ(taps, 0);
        PIPManager::dismiss(false);
        screen->embedVideoPlayer();
    }
}

// One window at a time: showing another container closes the first one.
TEST_F(PIPManagerTest, ShowingAnotherContainerReplacesTheWindow) {
    QPointer<RecordingContainer> first = showPIP();
    clock.advance(PIPManager::kAnimationDuration);
    auto* second = new PIPContainerController();
    second->embed(video.controller.get());
    PIPManager::show(second);
    deleteLaterNow();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(PIPManager::container(), second);
    EXPECT_EQ(video.controller->view()->parentWidget(), second->view());
    int cards = 0;
    for (QObject* child : window.children())
        if (qobject_cast<PIPContainerController*>(child) == nullptr && child->inherits("QWidget") &&
            child != screen->view())
            ++cards;
    EXPECT_EQ(cards, 1);
}

// The host's window deleted with the card in it: what its teardown asks of the manager (the
// entry object closing its floating window on the way out) finds no floating window, rather than
// a window that is half gone.
TEST_F(PIPManagerTest, AWindowBeingTornDownHostsNoFloatingWindow) {
    auto* host = new Window();
    // Made before the card, so deleted before it while the window is torn down.
    auto* teardownStep = new QObject(host);
    std::optional<bool> activeDuringTeardown;
    QObject::connect(teardownStep, &QObject::destroyed,
                     [&] { activeDuringTeardown = PIPManager::isActive(); });
    PIPManager::show(new RecordingContainer(log), host);
    EXPECT_TRUE(PIPManager::isActive());
    delete host;
    ASSERT_TRUE(activeDuringTeardown.has_value());
    EXPECT_FALSE(*activeDuringTeardown);
    EXPECT_FALSE(PIPManager::isActive());
    EXPECT_EQ(PIPManager::container(), nullptr);
}

// Sees every widget the application shows as a window of its own: on a display, a native window
// mapped at the root (a flash), and, deleted while shown, the app's last window closing.
class WindowsShown : public QObject {
public:
    explicit WindowsShown(const QWidget& host) : host_(host) { qApp->installEventFilter(this); }
    ~WindowsShown() override { qApp->removeEventFilter(this); }
    std::vector<std::string> names;

    // Widgets other than the host window that are windows and visible now.
    static int visibleOthers(const QWidget& host) {
        int count = 0;
        for (const QWidget* widget : QApplication::topLevelWidgets())
            if (widget != &host && widget->isVisible()) ++count;
        return count;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget != nullptr && widget != &host_ &&
            widget->isWindow()) {
            names.emplace_back(widget->metaObject()->className());
        }
        return false;
    }

private:
    const QWidget& host_;
};

// What the window and the views in it repaint, in the window's coordinates.
class Repaints : public QObject {
public:
    explicit Repaints(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~Repaints() override { qApp->removeEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget != nullptr &&
            (widget == &window_ || window_.isAncestorOf(widget))) {
            region += static_cast<QPaintEvent*>(event)->region().translated(
                widget->mapTo(&window_, QPoint(0, 0)));
        }
        return false;
    }

private:
    QWidget& window_;
};

// However the floating window goes, its card is drawn inside the window until its last frame and
// is never shown as a window of its own; the window repaints all it covered. A container the
// manager does not own comes back inside the window the next time, visible.
TEST_F(PIPManagerTest, TheCardNeverBecomesAWindowOfItsOwnAndItsAreaIsRepainted) {
    struct Case {
        const char* name;
        std::function<void(Window&)> close;
    };
    const Case cases[] = {
        {"dismissed with its animation", [](Window&) { PIPManager::dismiss(true); }},
        {"dismissed at once", [](Window&) { PIPManager::dismiss(false); }},
        {"hidden, then dismissed",
         [](Window&) {
             PIPManager::toggle(false);
             PIPManager::dismiss(true);
         }},
        {"its close button",
         [](Window& window) {
             auto* pip = PIPManager::container();
             platform::TouchSimulator(&window).tap(PIPManager::frame().topLeft() +
                                                   QRectF(pip->closeButton()->geometry()).center());
         }},
    };
    QObject holder;  // keeps the container: the manager does not own it
    auto* kept = new PIPContainerController(&holder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowsShown shown(window);
        Repaints repaints(window);
        kept->embed(video.controller.get());
        PIPManager::show(kept);
        clock.advance(PIPManager::kAnimationDuration);
        ASSERT_TRUE(PIPManager::isActive());
        EXPECT_TRUE(kept->view()->isVisible()) << "the card comes back inside the window";
        EXPECT_EQ(kept->view()->parentWidget(), &window);
        const QRect covered = PIPManager::frame().toAlignedRect();

        QCoreApplication::processEvents();
        repaints.region = QRegion();
        c.close(window);
        clock.advance(PIPManager::kAnimationDuration);
        clock.flush();
        deleteLaterNow();
        QCoreApplication::processEvents();
        EXPECT_FALSE(PIPManager::isActive());
        EXPECT_EQ(shown.names, std::vector<std::string>{});
        EXPECT_EQ(WindowsShown::visibleOthers(window), 0);
        EXPECT_FALSE(kept->view()->isVisible());
        EXPECT_EQ(repaints.region & covered, QRegion(covered))
            << "an area the card left is not repainted";
        screen->embedVideoPlayer();
    }
}

// --- Real playback: the video keeps playing while it moves out and back ---

TEST(PIPPlaybackTest, TheVideoKeepsPlayingInTheFloatingWindowAndBack) {
    TARSIO_REQUIRE_MEDIA();
    QFile clip(test::testClipPath());
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    test::LoopbackMediaServer server(clip.readAll());

    ManualClock clock;
    platform::Screen::main().reset();
    VideoController video;
    Window window;
    auto* screen = new ShowScreen(&video);
    window.setRootViewController(screen);
    window.makeKeyAndVisible();

    video.play(server.url());
    ASSERT_TRUE(test::waitUntil([&] { return video.frameCount() >= 3; }))
        << video.lastError().toStdString();

    auto* pip = new PIPContainerController();
    pip->embed(&video);
    bool shown = false;
    PIPManager::show(pip, [&] { shown = true; });
    clock.advance(PIPManager::kAnimationDuration);
    EXPECT_TRUE(shown);
    const int inWindow = video.frameCount();
    ASSERT_TRUE(test::waitUntil([&] { return video.frameCount() >= inWindow + 5; }));
    EXPECT_EQ(video.view()->parentWidget(), pip->view());
    const QImage shot = window.grab().toImage();
    const QPoint inCard = PIPManager::frame().center().toPoint();
    EXPECT_NE(QColor(shot.pixel(inCard)), QColor(Qt::black)) << "the card shows no picture";
    test::saveScreenshot(&window, QStringLiteral("pip_playing"));

    bool dismissed = false;
    PIPManager::dismiss(true, [&] { dismissed = true; });
    screen->embedVideoPlayer();
    const int back = video.frameCount();
    ASSERT_TRUE(test::waitUntil([&] { return video.frameCount() >= back + 5; }));
    clock.advance(PIPManager::kAnimationDuration);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(video.view()->parentWidget(), screen->videoContainer);
    EXPECT_EQ(video.state(), VideoController::State::playing);
    video.stop();
    PIPManager::reset();
    clock.flush();
}

}  // namespace
