// The screens the start-up chain puts on view: loading, no live show, the connection-error card
// and the live show screen with its actions.

#include "entry_state.h"

#include <tarsio/backend/requests.h>
#include <tarsio/core/tarsio_core.h>

namespace tarsio {

namespace {

using Event = core::EventTracker::Event;
using Screen = core::EventTracker::Screen;

// The backend no longer knows the token the call went with (evicted or expired).
bool refusedForToken(const RequestFailure& failure) {
    const auto* error = std::get_if<core::APIError>(&failure);
    return error && error->kind() == core::APIError::Kind::server && error->status() == 401;
}

}  // namespace

platform::ViewController* LiveCommerceSession::presentLoader() {
    auto* loading = new LoadingController();
    loading->loadViewIfNeeded();
    loading->setLogoImage(coreSDK_->appLogo(), false);
    auto* navigation = new NavigationController(loading);
    navigation->setNavigationBarHidden(true);
    navigation->setModalPresentationStyle(platform::ModalPresentationStyle::fullScreen);
    if (clientViewController_) clientViewController_->present(navigation, true);
    // Nobody to present it, or refused: the entry object keeps it.
    if (!navigation->presentingViewController()) navigation->setParent(this);
    screens_->navigation = navigation;
    screens_->loading = loading;
    loading->setOnCloseTapped(
        weakly(weak_from_this(), [](LiveCommerceSession& self) { self.dismiss(); }));
    // Only for a screen on view: one the host screen refused is seen by nobody.
    if (clientViewController_ && navigation->QObject::parent() == this) return loading;
    track(Event::screenShown(showId(), Screen::loadingScreen));
    return loading;
}

void LiveCommerceSession::presentNoLiveShow(std::function<void()> onBack,
                                            std::function<void()> onClose) {
    NavigationController* navigation = screens_->navigation;
    if (!navigation || presentation_ != Presentation::presented) return;
    auto* screen = new NoLiveShowController();
    screen->loadViewIfNeeded();
    screens_->push(screen);
    screen->setOnCloseTapped(std::move(onClose));
    screen->setOnBackTapped(std::move(onBack));
    track(Event::screenShown(showId(), Screen::noLiveShowScreen));
}

void LiveCommerceSession::presentNetworkError(std::function<void()> onRetry) {
    LiveShowController* screen = screens_->liveShow;
    if (!screen) return;
    NetworkErrorController* card = NetworkErrorController::presentPopup(screen, true);
    screens_->networkError = card;
    card->setOnRetryTapped([weakCard = QPointer<NetworkErrorController>(card), onRetry] {
        if (weakCard) weakCard->dismissPopup(true, onRetry);
    });
    track(Event::screenShown(showId(), Screen::networkErrorScreen));
}

void LiveCommerceSession::showConnectionLost() {
    // One card, however many times the connection is found gone.
    if (screens_->networkError && screens_->networkError->parent()) return;
    // Retry opens a new connection, which the server greets with a new "connection" event.
    presentNetworkError(weakly(weak_from_this(), [](LiveCommerceSession& self) {
        if (auto socket = self.coreSDK_->socketManager()) {
            socket->disconnect();
            socket->connect();
        }
    }));
}

void LiveCommerceSession::presentLiveShow(std::optional<QDateTime> willStartAt,
                                          std::optional<QUrl> videoURL,
                                          std::function<void()> onClose) {
    NavigationController* navigation = screens_->navigation;
    // Dismissed (or its host screen gone): nothing more goes on screen, nothing plays.
    if (!navigation || presentation_ != Presentation::presented) return;
    auto* screen = new LiveShowController();
    screen->loadViewIfNeeded();
    const std::shared_ptr<ActiveCollection> showCollection =
        liveShow_ ? liveShow_->activeCollection : nullptr;
    screen->setShowCartButton(showCollection && !showCollection->products.empty());
    screen->setLikesCount(0);
    screen->setTitle(liveShow_ ? liveShow_->name : QString());
    screen->setShowId(liveShow_ ? std::optional<QString>(liveShow_->id) : std::nullopt);

    const QPointer<LiveShowController> weakScreen(screen);
    // Also the video's error action: the player tries the same address again after its back-off
    // (1, 2, 4 ... 30 s), never at once.
    const auto play = [weakScreen, videoURL] {
        if (weakScreen && videoURL) weakScreen->play(*videoURL);
    };
    screen->setOnVideoErrorOccured(play);
    // The counts the socket brought before this screen existed: shown at once, the likes without
    // hearts (they were not given while the user watched).
    if (liveStateLikesCount_) screen->setLikesCount(*liveStateLikesCount_, false);
    if (liveStateOnlineCount_) screen->setViewers(liveStateOnlineCount_, false);
    screen->setChatDataSource(chat_);
    const auto start = [weakScreen, play](bool animated) {
        if (!weakScreen) return;
        weakScreen->start(animated);
        play();
    };
    if (willStartAt && *willStartAt >= platform::Scheduler::main().currentDate()) {
        screen->willStart(*willStartAt, [start] { start(true); });
    } else {
        start(false);
    }

    const std::weak_ptr<LiveCommerceSession> weak = weak_from_this();
    screen->onToggleUI = weakly(weak, [](LiveCommerceSession& self, bool visible) {
        self.track(Event::controlsToggled(self.showId(), visible));
    });
    // One like request per screen once one has gone through; a failed one may be tried again.
    const auto likeSent = std::make_shared<bool>(false);
    screen->setOnLikeTapped(weakly(weak, [likeSent](LiveCommerceSession& self) {
        self.track(Event::likeTapped(self.showId(), self.collectionId(), self.collectionName(),
                                     self.latency_));
        if (*likeSent || !self.liveShow_ || !self.coreSDK_->apiManager()) return;
        *likeSent = true;
        self.sendLike(likeSent, self.liveShow_->id, false);
    }));
    screen->setOnCloseTapped(std::move(onClose));
    screen->setOnShareTapped(weakly(weak, [weakScreen](LiveCommerceSession& self) {
        if (weakScreen) self.share(weakScreen);
    }));
    screen->setOnCartTapped(weakly(weak, [weakScreen](LiveCommerceSession& self) {
        if (weakScreen) self.presentCatalog(weakScreen);
    }));
    screen->setOnChatTapped(weakly(weak, [weakScreen](LiveCommerceSession& self) {
        if (weakScreen) self.presentChat(weakScreen);
    }));

    screens_->push(screen);
    screens_->liveShow = screen;
    screen->voucherDelegate = this;
    screen->quizDelegate = this;
    track(Event::screenShown(showId(), Screen::liveShowScreen));
}

void LiveCommerceSession::sendLike(const std::shared_ptr<bool>& likeSent, const QString& showId,
                                   bool afterSignIn) {
    const std::shared_ptr<core::APIManager> api = coreSDK_->apiManager();
    if (!api) {
        *likeSent = false;
        return;
    }
    const std::weak_ptr<LiveCommerceSession> weak = weak_from_this();
    like(*api, showId, [weak, likeSent, showId, afterSignIn](const FlagResult& liked) {
        auto self = weak.lock();
        if (liked) {
            if (self && afterSignIn) self->coreSDK_->renewalPause()->helped();
            return;
        }
        if (!self || !refusedForToken(liked.error()) || afterSignIn) {
            *likeSent = false;
            return;
        }
        // Signed in again (with whatever else waits for a new token, and no more often than the
        // analytics), the like goes once more; else the next tap sends it again.
        self->coreSDK_->renewRefusedToken(
            weakly(weak, [likeSent, showId](LiveCommerceSession& self, bool signedIn) {
                if (!signedIn) {
                    *likeSent = false;
                    return;
                }
                self.sendLike(likeSent, showId, true);
            }));
    });
}

}  // namespace tarsio
