/*
 * Tests LoadingController: its configuration, applied only through configure() once the view is
 * loaded, and an app logo that is replaced with a fade when a default-center notification
 * announces it. It also checks that the logo observer is removed on destruction, that the loader
 * lives on inside a NavigationController until a push, and where the close button sits and what it
 * calls. The fixture's presentLoader loads the controller, sets a first red logo without a fade,
 * wraps it in a navigation controller with a hidden bar and presents that on the fixture's screen.
 */
#include "overlays_test_support.h"

#include <tarsio/core/base_view.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/overlays/loading_controller.h>
#include <tarsio/overlays/navigation_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/uikit/close_button.h>
#include <tarsio/uikit/loader_view.h>

#include <gtest/gtest.h>

#include <QImage>

namespace tarsio {
namespace {

using platform::NotificationCenter;

// A 40 by 20 image of one colour, so any pixel, such as (5,5) read below, tells which logo is
// shown.
QImage logo(QColor colour) {
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Posts the logo notification with the value under the key "image". The tests also pass non-images
// this way to show they are ignored.
void announceLogo(const QVariant& value) {
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(core::TarsioCore::appLogoNotification), {{"image", value}});
}

class LoadingControllerTest : public ::testing::Test {
protected:
    // The entry object's way: load at once, the current logo without animation, then the
    // container presented full screen.
    void presentLoader() {
        loading = new LoadingController();
        loading->loadViewIfNeeded();
        loading->setLogoImage(logo(Qt::red), false);
        navigation = new NavigationController(loading);
        navigation->setNavigationBarHidden(true);
        ui.screen()->present(navigation, false);
        ui.settle();
    }

    test::OverlaysFixture ui;
    QPointer<LoadingController> loading;
    QPointer<NavigationController> navigation;
};

TEST_F(LoadingControllerTest, LoadsWithTheSpinnerRunningAndTheConfiguredLook) {
    LoadingController screen;
    screen.config.backgroundColor = Qt::darkBlue;
    screen.configure();  // before loading: nothing, and the view stays unloaded
    EXPECT_FALSE(screen.isViewLoaded());

    screen.loadViewIfNeeded();
    // Loading applies the config at once: the background is dark blue and the spinner, with no
    // tint set yet, is black.
    EXPECT_TRUE(screen.loaderView()->isAnimating());
    EXPECT_EQ(screen.view()->backgroundColor(), QColor(Qt::darkBlue));
    EXPECT_EQ(screen.loaderView()->color(), QColor(Qt::black));
    EXPECT_EQ(screen.preferredStatusBarStyle(), platform::StatusBarStyle::automatic);

    screen.config.tintColor = Qt::magenta;
    // Changing config alone touches no view; only the next configure() copies the tint to the
    // spinner.
    EXPECT_EQ(screen.loaderView()->color(), QColor(Qt::black));  // a plain value until configured
    screen.configure();
    EXPECT_EQ(screen.loaderView()->color(), QColor(Qt::magenta));
}

TEST_F(LoadingControllerTest, AnAnnouncedLogoFadesInAndTheFirstDoesNot) {
    presentLoader();
    core::ImageView* view = loading->logoView();
    EXPECT_FALSE(view->image().isNull());
    // hasContentOverride reports a running fade, so its absence shows the first logo was set
    // without one.
    EXPECT_FALSE(view->hasContentOverride());  // the first logo, without a fade

    announceLogo(logo(Qt::blue));
    EXPECT_EQ(view->image().render().pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_TRUE(view->hasContentOverride());  // the fade is running
    // The fade lasts between 0.34 and 0.36 seconds: it is still running after 0.34 and over 0.02
    // later.
    ui.advance(0.34);
    EXPECT_TRUE(view->hasContentOverride());
    ui.advance(0.02);
    EXPECT_FALSE(view->hasContentOverride());

    // Anything but an image changes nothing.
    announceLogo(QStringLiteral("logo.png"));
    announceLogo(QImage());
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(core::TarsioCore::appLogoNotification));
    // After a string, a null image and a post with no info at all, the pixel is still the
    // announced blue.
    EXPECT_EQ(view->image().render().pixelColor(5, 5), QColor(Qt::blue));

    // An empty optional clears the logo outright rather than keeping the last one.
    loading->setLogoImage(std::nullopt, false);
    EXPECT_TRUE(view->image().isNull());
}

TEST_F(LoadingControllerTest, EndsItsLogoObservationWhenDestroyed) {
    // The observer count rises when the view loads and returns to its earlier value on deletion,
    // so the post after it finds no observer of the deleted controller.
    const int before = NotificationCenter::defaultCenter().observerCount();
    auto* screen = new LoadingController();
    screen->loadViewIfNeeded();
    EXPECT_GT(NotificationCenter::defaultCenter().observerCount(), before);
    delete screen;
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), before);
    announceLogo(logo(Qt::blue));  // nobody left to call
}

TEST_F(LoadingControllerTest, LeavesTheStackOnlyWhenAScreenIsPushedOverIt) {
    presentLoader();
    auto* cover = new platform::ViewController();
    // A modal presentation leaves the stack unchanged; only the push below replaces the loader.
    navigation->present(cover, false);  // presented over the whole stack: the loader stays
    ui.settle();
    EXPECT_EQ(navigation->viewControllers(), QList<platform::ViewController*>{loading});
    cover->dismiss(false);
    ui.settle();

    auto* next = new platform::ViewController();
    navigation->push(next, true);
    // Advancing by the navigation transition time lets the animated push finish before the stack
    // is read.
    ui.advance(platform::kNavigationTransitionDuration);
    EXPECT_EQ(navigation->viewControllers(), QList<platform::ViewController*>{next});
    ui.settle();
    // The QPointer turns null only once the controller is deleted, so leaving the stack destroys
    // the loader.
    EXPECT_TRUE(loading.isNull());
}

// On a narrow and a wide phone the logo and the spinner stand on the screen's middle and the
// close button in its top right corner, where a tap through the window reaches it.
TEST_F(LoadingControllerTest, IsLaidOutOnThePhonesWidth) {
    for (const QSizeF phone : {QSizeF(320, 568), QSizeF(430, 932)}) {
        SCOPED_TRACE(phone.width());
        ui.setPhone(phone);
        presentLoader();
        const QRectF page(QPointF(0, 0), phone);
        EXPECT_EQ(ui.inWindow(loading->view()), page);
        EXPECT_NEAR(ui.inWindow(loading->logoView()).center().x(), phone.width() / 2, 0.5);
        EXPECT_NEAR(ui.inWindow(loading->loaderView()).center().x(), phone.width() / 2, 0.5);
        const QRectF close = ui.inWindow(loading->closeButton());
        EXPECT_TRUE(page.contains(close));
        // On both widths the close button's right edge sits 8 points in from the screen's right
        // edge.
        EXPECT_DOUBLE_EQ(close.right(), phone.width() - 8);
        int closed = 0;
        loading->setOnCloseTapped([&] { ++closed; });
        platform::TouchSimulator(ui.window()).tap(close.center());
        ui.advance(0.5);
        EXPECT_EQ(closed, 1);
        // Dismissing the container before the next width lets presentLoader present a fresh one on
        // the same screen.
        navigation->dismiss(false);
        ui.settle();
    }
}

TEST_F(LoadingControllerTest, TheCloseButtonCallsOnCloseTapped) {
    presentLoader();
    int closed = 0;
    loading->setOnCloseTapped([&] { ++closed; });
    EXPECT_TRUE(static_cast<bool>(loading->onCloseTapped()));
    CloseButton* close = loading->closeButton();
    const QPointF centre = close->mapTo(ui.window(), close->rect().center()).toPointF();
    platform::TouchSimulator(ui.window()).tap(centre);
    ui.advance(0.5);
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace tarsio
