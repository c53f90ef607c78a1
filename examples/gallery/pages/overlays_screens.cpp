// Overlay pages: the loading screen, the network error card, the toast and a popup on the popup
// base, each over the screen it is shown on.
#include "gallery.h"
#include "overlays_scenery.h"

#include <tarsio/core/tarsio_core.h>
#include <tarsio/overlays/feedback_popup_view_controller.h>
#include <tarsio/overlays/loading_controller.h>
#include <tarsio/overlays/navigation_controller.h>
#include <tarsio/overlays/network_error_controller.h>
#include <tarsio/overlays/popup_view_controller.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/notification_center.h>

#include <QLabel>

namespace {

using namespace tarsio;
using gallery::StillScreen;
using gallery::text;
using platform::View;

// Shared by the pages shown over the still: installs a StillScreen as the window's root, shows the
// page and returns the screen for presenting on.
StillScreen* showStill(gallery::Page& page) {
    auto* screen = new StillScreen();
    page.window().setRootViewController(screen);
    page.show();
    return screen;
}

// A popup on the popup base: a dimmed screen and a white card announcing a reward.
class RewardPopup : public PopUpViewController {
public:
    // Presented over the full screen, so the screen beneath stays visible through the transparent
    // root.
    RewardPopup() { setModalPresentationStyle(platform::ModalPresentationStyle::overFullScreen); }

protected:
    // The root is transparent; the black overlay fills it behind the card, and the card is 300
    // wide, centred horizontally at y 292.
    void loadView() override {
        auto* root = new View(gallery::screenBounds());
        root->setBackgroundColor(Qt::transparent);
        auto* overlay = new View(root->bounds(), root);
        overlay->setBackgroundColor(Qt::black);
        auto* card = new View(QRectF((root->bounds().width() - 300) / 2, 292, 300, 260), root);
        card->setBackgroundColor(Qt::white);
        card->setCornerRadius(20);
        // The badge is centred in the card, (300 - 56) / 2 = 122, and its 28 radius is half its
        // size, making it a circle.
        auto* badge = new View(QRectF(122, 28, 56, 56), card);
        badge->setBackgroundColor(QColor(0xFF, 0xE3, 0xE6));
        badge->setCornerRadius(28);
        text(badge, QStringLiteral("%"), QStringLiteral("Circular-Bold"), 26,
             QColor(0xE8, 0x4A, 0x5F), QRectF(0, 0, 56, 56), Qt::AlignHCenter);
        text(card, QStringLiteral("You won a voucher!"), QStringLiteral("Circular-Bold"), 22,
             QColor(0x1C, 0x1C, 0x1E), QRectF(10, 100, 280, 30), Qt::AlignHCenter);
        text(card, QStringLiteral("15% off your next order"), QStringLiteral("Circular-Regular"),
             15, QColor(0x6E, 0x6E, 0x73), QRectF(10, 134, 280, 22), Qt::AlignHCenter);
        // The code box is centred the same way: (300 - 200) / 2 = 50.
        auto* code = new View(QRectF(50, 180, 200, 48), card);
        code->setBackgroundColor(QColor(0xF2, 0xF2, 0xF7));
        code->setCornerRadius(12);
        text(code, QStringLiteral("LIVE15"), QStringLiteral("Circular-Medium"), 18,
             QColor(0x1C, 0x1C, 0x1E), QRectF(0, 0, 200, 48), Qt::AlignHCenter);
        // The overlay and card are handed to the popup base separately as well as being subviews
        // of the root, which becomes the controller's view.
        setOverlayView(overlay);
        setContainerView(card);
        setView(root);
    }
};

}  // namespace

TARSIO_GALLERY_PAGE(overlaysLoading, "overlays-loading",
                    "Loading screen: logo, spinner, close button; a new logo fading in") {
    // A bare controller as root gives the loading screen a screen to be presented on.
    auto* host = new platform::ViewController();
    page.window().setRootViewController(host);
    page.show();
    auto* loading = new LoadingController();
    // The loading controller's view is loaded before its logo is set.
    loading->loadViewIfNeeded();
    loading->setLogoImage(gallery::hostLogo(), false);
    // The loading screen is wrapped in a navigation controller with its bar hidden and presented
    // without animation, so only the spinner and the logo move.
    auto* navigation = new NavigationController(loading);
    navigation->setNavigationBarHidden(true);
    host->present(navigation, false);
    // 0.6 s gives the spinner time to turn before the first capture.
    page.advance(0.6);
    page.capture(QStringLiteral("spinning"));
    // Posting the app-logo notification with a blue-tinted logo under the "image" key sets the new
    // logo; the captures follow at 0.17 s and 0.37 s after the post, as their names give.
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(core::TarsioCore::appLogoNotification),
        {{QStringLiteral("image"), gallery::hostLogo(QColor(0x2F, 0x6F, 0xEB))}});
    page.advance(0.17);
    page.capture(QStringLiteral("logo-fade-t0.17"));
    page.advance(0.2);
    page.capture(QStringLiteral("logo-fade-t0.37"));
}

TARSIO_GALLERY_PAGE(overlaysNetworkError, "overlays-network-error",
                    "Connection error card over the show, fading in; with a very long text") {
    StillScreen* screen = showStill(page);
    // Captures at 0.125 s into the fade-in and at 0.275 s, once shown.
    NetworkErrorController::presentPopup(screen, true);
    page.advance(0.125);
    page.capture(QStringLiteral("t0.125"));
    page.advance(0.15);
    page.capture(QStringLiteral("shown"));
    // The second card is presented without animation; its text is replaced by a sentence repeated
    // 14 times and configure() is called to apply the new config.
    auto* card = NetworkErrorController::presentPopup(screen, false);
    card->config.text =
        QStringLiteral("We could not reach live.maison-shop.example.com after three attempts. ")
            .repeated(14);
    card->configure();
    page.advance(0.1);
    page.capture(QStringLiteral("long-text"));
}

TARSIO_GALLERY_PAGE(overlaysToast, "overlays-toast",
                    "Feedback toast over the show; a long message wrapping") {
    StillScreen* screen = showStill(page);
    Toast::show(screen, QStringLiteral("Voucher code copied to the clipboard"));
    page.advance(0.1);
    page.capture(QStringLiteral("short"));
    // Three seconds pass between the short toast and the long one.
    page.advance(3.0);
    Toast::show(screen, QStringLiteral("Copied LIVE15-SPRING-WEEKEND-EXCLUSIVE-FOR-FOLLOWERS-ONLY. "
                                       "Paste it at checkout to take 15% off your next order."));
    page.advance(0.1);
    page.capture(QStringLiteral("long"));
}

TARSIO_GALLERY_PAGE(overlaysPopup, "overlays-popup",
                    "A popup on the popup base appearing over the show: t = 0, 0.15, 0.3 s") {
    StillScreen* screen = showStill(page);
    screen->present(new RewardPopup(), false);
    // Captures at 0, 0.15 and 0.3 s after the present call.
    page.capture(QStringLiteral("t0.00"));
    page.advance(0.15);
    page.capture(QStringLiteral("t0.15"));
    page.advance(0.15);
    page.capture(QStringLiteral("t0.30"));
}
