// The session of an entry object: its state and the observers of its fields, and how it ends
// (dismiss, the host screen or window gone, the entry object deleted).

#include "entry_state.h"

#include "foundation/logging.h"

#include <tarsio/catalog/voucher_dependency.h>
#include <tarsio/chat/chat_message_sender.h>
#include <tarsio/core/extensions.h>
#include <tarsio/core/object_container_view.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/quiz/track_answer_selection.h>
#include <tarsio/show/dependencies.h>

#include <QDebug>
#include <QEvent>

namespace tarsio {

namespace {

LiveCommerceSession::CoreFactory& coreFactorySlot() {
    static LiveCommerceSession::CoreFactory slot;
    return slot;
}

// Whether two products read alike field by field (Product's == compares the ids only).
bool sameProductData(const std::shared_ptr<Product>& a, const std::shared_ptr<Product>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->id == b->id && a->title == b->title && a->clientProductId == b->clientProductId &&
           a->description == b->description && a->currencySymbol == b->currencySymbol &&
           a->imageURLString == b->imageURLString && a->price == b->price &&
           a->discount == b->discount;
}

}  // namespace

LiveCommerceSession::LiveCommerceSession(TarsioLiveCommerce& entry,
                                         const std::shared_ptr<TarsioLiveCommerce>& shared,
                                         const QString& appId, const QString& appSecret,
                                         const QString& language,
                                         std::shared_ptr<UserSettings> userSettings, bool verbose,
                                         std::optional<QString> entryPoint)
    : entry_(&entry),
      sharedEntry_(shared),
      catalog_(std::make_shared<ProductDataSource>()),
      chat_(std::make_shared<ChatDataSource>()),
      chatSender_(std::make_unique<ChatMessageSender>(chat_)),
      screens_(std::make_unique<Screens>()) {
    verbose_ = verbose;
    const CoreArguments arguments{appId, appSecret, TarsioLiveCommerce::sdkVersion(), userSettings,
                                  verbose};
    if (const CoreFactory& factory = coreFactorySlot()) coreSDK_ = factory(arguments);
    if (!coreSDK_) {
        coreSDK_ = std::make_unique<core::TarsioCore>(arguments.appId, arguments.appSecret,
                                                      arguments.sdkVersion, arguments.userSettings,
                                                      verbose);
    }
    sdkSettings_ = SDKSettings{appId, appSecret, language, verbose};
    userSettings_ = std::move(userSettings);
    entryPoint_ = std::move(entryPoint);
}

LiveCommerceSession::~LiveCommerceSession() {
    // Its floating video would stay over the app with nobody to answer its buttons, and its
    // player would play on for nobody: a host screen that outlives its window keeps the library's
    // screens (their views went with the window) after the window let this object go.
    closeOwnPictureInPicture(false);
    closeOwnShareSheet();
    if (LiveShowController* screen = screens_->liveShow) screen->stopVideo();
    // The session is over: nobody listens to the socket any more, even if a class-level slot of
    // the screens still holds it, and no timed work of the show runs on.
    stopLiveWork();
}

// ---- Class-level members

void LiveCommerceSession::setCoreFactory(CoreFactory factory) {
    coreFactorySlot() = std::move(factory);
}

void LiveCommerceSession::resetCoreFactory() {
    coreFactorySlot() = nullptr;
}

const std::vector<std::shared_ptr<Dependency>>& dependencies() {
    // Each feature's wiring, in the order it runs.
    static const std::vector<std::shared_ptr<Dependency>> list = {
        std::make_shared<VoucherDependency>(),
        std::make_shared<TrackAnswerSelectionDependency>(),
    };
    return list;
}

void LiveCommerceSession::injectDepedencies() {
    for (const auto& dependency : dependencies()) dependency->inject();
}

// ---- What the live show screen reports

void LiveCommerceSession::didWinVoucher(const std::shared_ptr<const Voucher>& voucher) {
    if (const auto host = voucherDelegate()) host->didWinVoucher(userSettings_, voucher);
}

void LiveCommerceSession::didAnswerCorrectlyQuestion(const QString& question,
                                                     const QString& answer) {
    if (const auto host = quizDelegate())
        host->didAnswerCorrectlyQuestion(userSettings_, question, answer);
}

void LiveCommerceSession::didAnswerIncorrectlyQuestion(const QString& question,
                                                       const QString& answer) {
    if (const auto host = quizDelegate())
        host->didAnswerIncorrectlyQuestion(userSettings_, question, answer);
}

// ---- Fields and their observers

platform::NavigationController* LiveCommerceSession::navigationController() const {
    return screens_->navigation;
}

platform::ViewController* LiveCommerceSession::liveShowController() const {
    return screens_->liveShow;
}

platform::ViewController* LiveCommerceSession::popupController() const {
    return screens_->popup;
}

platform::ViewController* LiveCommerceSession::topVisibleController() const {
    if (!screens_->navigation) return nullptr;
    return core::topVisibleController(screens_->navigation);
}

void LiveCommerceSession::setUserSettings(std::shared_ptr<UserSettings> settings) {
    Q_ASSERT_X(settings, "LiveCommerceSession::setUserSettings", "the user settings are required");
    if (settings) userSettings_ = std::move(settings);
}

void LiveCommerceSession::setProfile(std::shared_ptr<ProfileResponse> profile) {
    profile_ = std::move(profile);
    coreSDK_->eventTracker()->setProfileId(profile_ ? profile_->id : QString());
}

void LiveCommerceSession::setLiveShow(std::shared_ptr<LiveShow> show) {
    liveShow_ = std::move(show);
    setCollection(liveShow_ ? liveShow_->activeCollection : nullptr);
}

void LiveCommerceSession::setCollection(std::shared_ptr<ActiveCollection> collection) {
    collection_ = std::move(collection);
    ProductList products = collection_ ? collection_->products : ProductList();
    const ProductList& shown = catalog_->items();
    // The same products in the same order keep the list, unless a price, title, picture or
    // other detail changed: a withdrawn price must not stay on sale. The rows then show the new
    // data where they are (the catalog keeps its place in the list).
    if (sameProducts(shown, products) &&
        std::equal(shown.begin(), shown.end(), products.begin(), products.end(),
                   [](const std::shared_ptr<Product>& a, const std::shared_ptr<Product>& b) {
                       return sameProductData(a, b);
                   })) {
        return;
    }
    catalog_->setItems(std::move(products));
}

// A negative count is no count (a backend's fault): the last one stays, on screen too.
void LiveCommerceSession::setLiveStateLikesCount(std::optional<std::int64_t> count) {
    if (count && *count < 0) return;
    liveStateLikesCount_ = count;
    liveStateLikesCountUpdated();
}

void LiveCommerceSession::setLiveStateOnlineCount(std::optional<std::int64_t> count) {
    if (count && *count < 0) return;
    liveStateOnlineCount_ = count;
    liveStateOnlineCountUpdated();
}

void LiveCommerceSession::setHasProductItem(std::optional<bool> has) {
    hasProductItem_ = has;
    liveStateCartButtonUpdated();
}

void LiveCommerceSession::liveStateLikesCountUpdated() {
    if (LiveShowController* screen = screens_->liveShow) {
        screen->setLikesCount(liveStateLikesCount_.value_or(0));
    }
}

void LiveCommerceSession::liveStateOnlineCountUpdated() {
    if (LiveShowController* screen = screens_->liveShow) {
        screen->setViewers(liveStateOnlineCount_, true);
    }
}

void LiveCommerceSession::liveStateCartButtonUpdated() {
    LiveShowController* screen = screens_->liveShow;
    if (!screen) return;
    screen->setShowCartButton(hasProductItem_.value_or(false));
    if (!screen->showCartButton()) closeProductDialog();
}

QString LiveCommerceSession::showId() const {
    return liveShow_ ? liveShow_->id : QString();
}
QString LiveCommerceSession::collectionId() const {
    return collection_ ? collection_->id : QString();
}
QString LiveCommerceSession::collectionName() const {
    return collection_ ? collection_->name : QString();
}

void LiveCommerceSession::track(const core::EventTracker::Event& event) {
    coreSDK_->eventTracker()->send(event);
}

// ---- Leaving the show

void LiveCommerceSession::dismiss(std::function<void()> completion) {
    // Removing the entry object from the host view may let go of its last owner, and with it of
    // this session; it stays until the end of this call.
    const std::shared_ptr<LiveCommerceSession> self = shared_from_this();
    delegate_.reset();
    screens_->presentWait.cancel();
    if (presentation_ != Presentation::none) presentation_ = Presentation::dismissed;
    QPointer<platform::ViewController> client = clientViewController_;
    // (A host screen whose view went with its window holds nothing, and gets no new view.)
    if (client && client->viewIfLoaded())
        core::ObjectContainerView::remove(entry_.data(), client->viewIfLoaded());
    if (LiveShowController* screen = screens_->liveShow) screen->stopVideo();
    closeOwnPictureInPicture(true);
    closeOwnShareSheet();
    if (sessionStarted_) {
        track(core::EventTracker::Event::sessionDuration(
            showId(), *sessionStarted_, platform::Scheduler::main().currentDate()));
    }
    track(core::EventTracker::Event::showClosed(showId()));
    coreSDK_->eventTracker()->sendWaiting();  // the session's last events go now, not in 5 s
    // Whatever the host still holds, the show it ended hears nothing more.
    stopLiveWork();
    if (!client) return;
    // Only the library's own screens: once they are gone (a second dismissal) the host screen
    // is not asked to dismiss itself.
    if (screens_->navigation && client->presentedViewController() == screens_->navigation) {
        client->dismiss(true, std::move(completion));
    } else if (completion) {
        platform::Scheduler::main().nextPass(std::move(completion));
    }
}

void LiveCommerceSession::entryDeleted() {
    if (presentation_ == Presentation::waiting || presentation_ == Presentation::presented) {
        dismiss();
    }
}

void LiveCommerceSession::hostScreenDestroyed() {
    // The library's screens go with the host screen (it presented them), the player with them.
    presentation_ = Presentation::dismissed;
    screens_->presentWait.cancel();
    closeOwnPictureInPicture(false);
    stopLiveWork();
}

void LiveCommerceSession::stopLiveWork() {
    endSocketSession();
    if (handshake_) handshake_->deadline.cancel();
    chatFrame_.cancel();
    chatBatch_.clear();
    likesFrame_.frame.cancel();
    viewersFrame_.frame.cancel();
}

bool LiveCommerceSession::eventFilter(QObject* watched, QEvent* event) {
    // A window hidden and shown again within one pass (new window flags, another screen) has not
    // gone; one minimised is hidden but still visible to Qt.
    if (watched == hostWindow_ && event->type() == QEvent::Hide) {
        platform::Scheduler::main().nextPass([this] { hostWindowHidden(false); }, this);
    }
    return false;
}

void LiveCommerceSession::hostWindowHidden(bool afterQueuedShows) {
    if (!hostWindow_ || hostWindow_->isVisible()) return;
    if (presentation_ != Presentation::waiting && presentation_ != Presentation::presented) return;
    // What the host's widgets show of the window: the window, or the view it is drawn in.
    auto* window = qobject_cast<platform::Window*>(hostWindow_.data());
    const QWidget* shown = window != nullptr ? window->desktopWidget() : hostWindow_.data();
    // Moved into another container (QLayout::addWidget, QWidget::setParent), a widget is hidden by
    // nobody's choice until the layout there shows it, in a call Qt queues: the host is changing
    // its layout, and the show goes on if the window is shown by the end of it.
    if (!afterQueuedShows && shown->isHidden() &&
        !shown->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        QMetaObject::invokeMethod(this, [this] { hostWindowHidden(true); }, Qt::QueuedConnection);
        return;
    }
    // Nobody sees the show any more; it must not play on, unseen, in a hidden window.
    qCDebug(lcShow, "the host window was hidden: the show ends as dismissed");
    dismiss();
}

bool LiveCommerceSession::ownsPictureInPicture() const {
    return screens_->pip && core::PIPManager::container() == screens_->pip;
}

void LiveCommerceSession::closeOwnPictureInPicture(bool animated) {
    if (ownsPictureInPicture()) core::PIPManager::dismiss(animated);
}

void LiveCommerceSession::closeOwnShareSheet() {
    // As a tap on its backdrop does: it slides away and tells nobody, since nobody waits for it.
    if (platform::ShareSheet* sheet = screens_->shareSheet)
        sheet->dismiss(platform::ShareOutcome::cancelled);
}

void LiveCommerceSession::popToLiveStreamController(std::function<void()> completion) {
    if (dimissOnBackToLiveStream_) {
        dismiss();
        return;
    }
    LiveShowController* screen = screens_->liveShow;
    if (ownsPictureInPicture() && core::PIPManager::isPIP()) {
        closeOwnPictureInPicture(true);
        if (screen) screen->embedVideoPlayer();
    }
    NavigationController* navigation = screens_->navigation;
    const QList<platform::ViewController*> stack =
        navigation ? navigation->viewControllers() : QList<platform::ViewController*>();
    platform::ViewController* last = stack.isEmpty() ? nullptr : stack.last();
    const bool needsPop = last != screen;
    auto popStep = [weak = weak_from_this(), completion] {
        auto self = weak.lock();
        if (!self || !self->screens_->navigation) return;
        NavigationController* navigation = self->screens_->navigation;
        if (navigation->popToRoot(true).isEmpty() && !navigation->isTransitioning()) return;
        // The completion goes with the pop's transition.
        if (completion) navigation->afterTransition(completion);
    };
    if (last && last->presentedViewController()) {
        last->presentedViewController()->dismiss(
            true, needsPop ? std::function<void()>(popStep) : completion);
        return;
    }
    popStep();
}

void LiveCommerceSession::presentViewController(platform::ViewController* controller,
                                                bool animated) {
    // Held for the call: one presented is its presenter's from here, one refused (the library is
    // gone) and owned by nobody is deleted on the next pass instead of left behind.
    const platform::Held<platform::ViewController> held(controller);
    platform::ViewController* top = topVisibleController();
    if (!top || !controller) return;
    top->present(controller, animated, weakly(weak_from_this(), [](LiveCommerceSession& self) {
                     if (self.ownsPictureInPicture()) core::PIPManager::showIfNeeds();
                 }));
}

void LiveCommerceSession::pipTapped() {
    if (auto pip = pipDelegate()) {
        pip->didTapOnPIP();
        return;
    }
    popToLiveStreamController([] { qCDebug(lcShow, "Closed"); });
}

void LiveCommerceSession::pipCloseTapped() {
    if (auto pip = pipDelegate()) {
        pip->didTapOnPIPCloseButton();
        return;
    }
    dismiss();
}

}  // namespace tarsio
