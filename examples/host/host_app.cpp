/*
 * Wires the demo shop to the live show library. ShopDelegates answers the library's callbacks: it
 * builds the shop's product page and records every event it hears in its log and on standard
 * output. HostApp owns the phone window, with the home screen as its root. The home screen's
 * watch-live hook starts a show through watchLive, which keeps only a weak reference, so live()
 * comes back empty once the show is gone. closeTopmost checks the layers from the top down and
 * closes only the first one it finds open.
 */
#include "host_app.h"

#include "screen_probe.h"

#include <tarsio/backend/live_show_models.h>
#include <tarsio/catalog/voucher_popup.h>
#include <tarsio/overlays/popup_panel.h>
#include <tarsio/overlays/popup_panel_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/share_service.h>
#include <tarsio/quiz/question_view_controller.h>
#include <tarsio/show/live_commerce_session.h>

#include <QTextStream>

namespace tarsio::demo {

namespace {

// The shop's signed-in user.
std::shared_ptr<UserSettings> shopUser() {
    return std::make_shared<UserSettings>(QStringLiteral("host-user-7"), QStringLiteral("Anong"),
                                          QStringLiteral("THB"),
                                          QStringLiteral("anong@example.com"));
}

}  // namespace

platform::ViewController* ShopDelegates::productViewController(
    const std::shared_ptr<Product>& product, std::function<void()> onBack) {
    // A null product logs an empty title rather than failing.
    note(QStringLiteral("product page: %1").arg(product ? product->title : QString()));
    // The page is kept in productPage so that closeTopmost can go back from it; being a QPointer,
    // productPage reads as null once the page object is deleted.
    auto* page = new ProductPageController(product, std::move(onBack));
    productPage = page;
    return page;
}

void ShopDelegates::didSelectProduct(const std::shared_ptr<Product>& product,
                                     platform::ViewController*) {
    note(QStringLiteral("view item: %1").arg(product ? product->clientProductId : QString()));
}

void ShopDelegates::didWinVoucher(const std::shared_ptr<UserSettings>&,
                                  const std::shared_ptr<const Voucher>&) {
    note(QStringLiteral("voucher code copied"));
}

void ShopDelegates::didAnswerCorrectlyQuestion(const std::shared_ptr<UserSettings>&,
                                               const QString& question, const QString& answer) {
    note(QStringLiteral("quiz: \"%1\" answered \"%2\", right").arg(question, answer));
}

void ShopDelegates::didAnswerIncorrectlyQuestion(const std::shared_ptr<UserSettings>&,
                                                 const QString& question, const QString& answer) {
    note(QStringLiteral("quiz: \"%1\" answered \"%2\", wrong").arg(question, answer));
}

// Each event goes both to the log, which stays readable through delegates(), and to standard
// output with a prefix.
void ShopDelegates::note(const QString& line) {
    log << line;
    QTextStream(stdout) << "Shop heard: " << line << Qt::endl;
}

// The home controller is made first so that it can be the window's root; its onWatchLive hook
// captures this, so it is only valid while this HostApp lives.
HostApp::HostApp() : home_(new HomeController()) {
    window_.setWindowTitle(QStringLiteral("Tarsio Shop"));
    window_.setRootViewController(home_);
    home_->onWatchLive = [this] { watchLive(); };
}

HostApp::~HostApp() = default;

void HostApp::watchLive() {
    if (live()) return;  // already on
    // delegates_ is passed in each of the three delegate roles it implements; the app secret is
    // read from the environment, with a built-in fallback.
    auto live = TarsioLiveCommerce::create(
        QStringLiteral("tarsio-demo"),
        qEnvironmentVariable("TARSIO_APP_SECRET", QStringLiteral("tarsio-demo-secret")),
        QStringLiteral("th"), shopUser(), verbose, delegates_, nullptr, delegates_, delegates_,
        QStringLiteral("home-live-card"));
    live->present(home_);
    live_ = live;  // the home screen's view keeps it from here on
}

bool HostApp::closeTopmost() {
    // A visible share sheet sits above everything else, so it is checked before the show;
    // dismissing it as cancelled matches a user backing out of it.
    for (auto* sheet : window_.findChildren<platform::ShareSheet*>()) {
        if (sheet->isVisibleTo(&window_)) {
            sheet->dismiss(platform::ShareOutcome::cancelled);
            return true;
        }
    }
    const auto show = live();
    // Every later layer belongs to the show, so with no show running nothing is closed.
    if (!show) return false;
    if (auto* voucher = screenOnView<VoucherPopupViewController>(window_)) {
        voucher->closePopup();
        return true;
    }
    // The chat or the catalog in the bottom panel.
    if (auto* panel =
            qobject_cast<PopupPanelController*>(LiveCommerceSession::of(*show).popupController());
        panel && panel->isPresented()) {
        panel->dismiss(true);
        return true;
    }
    // Another bottom panel (the promo codes) closes as a user closes it, with a tap above it.
    if (touchable<PopupPanel>(window_)) {
        // The tap lands at the window's horizontal middle, 60 points from its top, which is above
        // the panel.
        platform::TouchSimulator(&window_).tap(QPointF(window_.width() / 2.0, 60));
        return true;
    }
    // viewIfLoaded is checked so that a page whose view was never loaded is not made to load it;
    // back() runs the library's onBack callback.
    if (delegates_->productPage && delegates_->productPage->viewIfLoaded() &&
        delegates_->productPage->viewIfLoaded()->isVisibleTo(&window_)) {
        delegates_->productPage->back();
        return true;
    }
    // A quiz question on top stays: a user pressing Escape there does not mean to leave the quiz
    // and the show at once. It runs out by itself.
    if (screenOnView<QuestionViewController>(window_)) return false;
    // With nothing else above it, the show itself is dismissed.
    show->dismiss();
    return true;
}

}  // namespace tarsio::demo
