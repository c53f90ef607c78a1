// Live show gallery pages: the show screen before the start, live with its badges, with hearts in
// flight, with its controls faded out and with its promo codes open; and the screen for no show.
#include "content.h"
#include "gallery.h"

#include <tarsio/catalog/fetch_all_show_vouchers.h>
#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/voucher_dependency.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/overlays/navigation_controller.h>
#include <tarsio/overlays/no_live_show_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/uikit/indicator_view.h>
#include <tarsio/uikit/round_button.h>

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

namespace {

using namespace tarsio;

// A still of the show's stream: the demo clip's violet, pink and blue light under a vignette.
QVideoFrame studioFrame() {
    // The still's pixel size.
    const QSize size(360, 640);
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    // The gradient runs from the bottom-left corner to the top-right.
    QLinearGradient light(0, size.height(), size.width(), 0);
    light.setColorAt(0.0, QColor(0xFF, 0x8A, 0x65));
    light.setColorAt(0.28, QColor(0x39, 0x49, 0xAB));
    light.setColorAt(0.52, QColor(0xD8, 0x1B, 0x60));
    light.setColorAt(0.8, QColor(0x2B, 0x1B, 0x4D));
    light.setColorAt(1.0, QColor(0x1A, 0x10, 0x30));
    painter.fillRect(image.rect(), light);
    // Transparent within 55% of a radius of 0.62 of the height (about 397 pixels), darkening to an
    // alpha of 150 at the edge.
    QRadialGradient vignette(size.width() / 2.0, size.height() / 2.0, size.height() * 0.62);
    vignette.setColorAt(0.55, QColor(0, 0, 0, 0));
    vignette.setColorAt(1.0, QColor(0, 0, 0, 150));
    painter.fillRect(image.rect(), vignette);
    painter.end();

    // Rows are copied one by one, because the frame's bytes per line may differ from the image's
    // 360 x 4 = 1440 bytes.
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    // If the frame cannot be mapped, it is returned without the picture copied in.
    if (frame.map(QVideoFrame::WriteOnly)) {
        for (int y = 0; y < size.height(); ++y) {
            std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y),
                        static_cast<std::size_t>(size.width()) * 4);
        }
        frame.unmap();
    }
    return frame;
}

// The show's three vouchers, listed at once: the promo-code button shows ten seconds later.
class GalleryVouchers : public ShowVouchersFetching, public FetchAllShowVouchersGatewayFactory {
public:
    // Each voucher's id is its code in lower case (for example "autumn10") and its title is empty;
    // the completion runs before returning.
    void fetchAllShowVouchers(const QString&, ShowVouchersCompletion completion) override {
        VoucherList list;
        for (const auto& [code, description] :
             {std::pair{"AUTUMN10", "10% off every knit in the show"},
              {"FREESHIP", "Free delivery on your whole bag tonight"},
              {"TWOFORONE", "Two pairs of wool socks for the price of one"}}) {
            list.push_back(std::make_shared<const VoucherValue>(
                QString::fromLatin1(code).toLower(), QString::fromLatin1(code), QString(),
                QString::fromLatin1(description)));
        }
        completion(list);
    }
    std::shared_ptr<ShowVouchersFetching> make() override {
        return std::make_shared<GalleryVouchers>();
    }
};

// A show screen as the entry object makes it, with a still frame for its video and a few chat
// lines in its preview.
LiveShowController* makeScreen(gallery::Page& page) {
    // The screen's static slots and factories are cleared and refilled for every page, so nothing
    // a page set earlier in the same run carries over.
    LiveShowController::resetInjectionPoints();
    VoucherDependency::resetSlots();
    FetchAllShowVouchers::showVoucherGatewayFactory = std::make_shared<GalleryVouchers>();
    FetchAllShowVouchers::cacheVoucherGatewayFactory =
        std::make_shared<NSCacheVoucherGatewayFactory>();
    // As the library's wiring fills the screen's slots.
    LiveShowController::fetchAllShowVouchersFactory() = [] {
        return std::make_unique<FetchAllShowVouchers>();
    };
    LiveShowController::promoCodeListFactory() = [] {
        return PromoCodeViewController::instantiate();
    };
    auto* screen = new LiveShowController(&page.window());
    screen->loadViewIfNeeded();
    screen->setShowCartButton(true);
    // Likes start at 0; the live pages raise them afterwards.
    screen->setLikesCount(0);
    screen->setTitle(gallery::shown(QStringLiteral("Autumn Sale Live with Ploy")));
    screen->setShowId(QStringLiteral("autumn-sale"));
    screen->setChatDataSource(std::make_shared<ChatDataSource>(std::vector{
        std::make_shared<ChatMessage>(gallery::shown(QStringLiteral("Mina")),
                                      gallery::shown(QStringLiteral("Love the green one!"))),
        std::make_shared<ChatMessage>(gallery::shown(QStringLiteral("Tom")),
                                      gallery::shown(QStringLiteral("Is it wool?"))),
        std::make_shared<ChatMessage>(
            QStringLiteral("Ploy"),
            gallery::shown(QStringLiteral("Yes, merino, and machine washable"))),
    }));
    // The still stands in the video view in place of the stream.
    screen->videoController()->view()->setFrame(studioFrame());
    // The window's root is set last, once the screen is filled.
    page.window().setRootViewController(screen);
    return screen;
}

// The screen in live mode with a busy show's numbers, the promo-code button revealed.
LiveShowController* makeLiveScreen(gallery::Page& page) {
    auto* screen = makeScreen(page);
    // Goes live before the window is shown.
    screen->start(false);
    screen->setViewers(gallery::shownCount(1248));
    screen->setLikesCount(gallery::shownCount(3420));
    page.show();
    page.advance(10.5);  // the promo-code button, and the hearts of the first count, are done
    // The pinned message is displayed after the 10.5 seconds have passed.
    screen->display(gallery::shown(QStringLiteral("Free shipping on every order tonight only")));
    return screen;
}

}  // namespace

TARSIO_GALLERY_PAGE(liveshowCountdown, "liveshow-countdown",
                    "The show screen before the start: the countdown over the dimmed video") {
    auto* screen = makeScreen(page);
    // (3600 + 23 * 60 + 45) * 1000 + 500 = 5,025,500 ms, a start 1 h 23 min 45.5 s after the
    // scheduler's current date; the callback does nothing.
    screen->willStart(
        platform::Scheduler::main().currentDate().addMSecs((3600 + 23 * 60 + 45) * 1000 + 500),
        [] {});
    page.show();
    page.capture();
}

TARSIO_GALLERY_PAGE(liveshowLive, "liveshow-live",
                    "The show screen live: badges, viewers, likes, pinned message and buttons") {
    makeLiveScreen(page);
    page.capture();
}

TARSIO_GALLERY_PAGE(liveshowHearts, "liveshow-hearts",
                    "Hearts rising from the like button after a burst of likes") {
    auto* screen = makeLiveScreen(page);
    // Sixteen likes above the count already shown.
    screen->setLikesCount(gallery::shownCount(3420) + 16);
    // Captured 1.15 s and 1.65 s after the new count, as the names record.
    page.advance(1.15);
    page.capture(QStringLiteral("t1.15"));
    page.advance(0.5);
    page.capture(QStringLiteral("t1.65"));
}

TARSIO_GALLERY_PAGE(liveshowControlsFaded, "liveshow-controls-faded",
                    "A tap on the video has faded the controls out; close and cart stay") {
    auto* screen = makeLiveScreen(page);
    // "half" is taken 0.125 s after the toggle, and the last capture at 0.325 s.
    screen->toggleUIComponents();
    page.advance(0.125);
    page.capture(QStringLiteral("half"));
    page.advance(0.2);
    page.capture();
}

TARSIO_GALLERY_PAGE(liveshowPromoPanel, "liveshow-promo-panel",
                    "The promo-code button has opened the show's three codes in the bottom panel") {
    auto* screen = makeLiveScreen(page);
    // The tap runs only if the button has a handler.
    if (auto* button = screen->promoCodeButton(); button->onTapped) button->onTapped();
    page.advance(1);
    page.capture();
}

TARSIO_GALLERY_PAGE(noLiveShow, "no-live-show",
                    "No show is on: the grey offline badge, the message, back and close") {
    auto* screen = new NoLiveShowController();
    screen->loadViewIfNeeded();
    // The no-show screen sits in a navigation controller with its bar hidden.
    auto* navigation = new NavigationController(screen, &page.window());
    navigation->setNavigationBarHidden(true);
    page.window().setRootViewController(navigation);
    page.show();
    page.capture();
    // Then the live view alone, under the name "badge".
    page.capture(QStringLiteral("badge"), screen->liveView());
}
