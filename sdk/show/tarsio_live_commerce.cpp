#include "entry_state.h"

#include "foundation/logging.h"

#include <tarsio/catalog/voucher_dependency.h>
#include <tarsio/chat/chat_message_sender.h>
#include <tarsio/core/extensions.h>
#include <tarsio/core/object_container_view.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/foundation/configuration.h>
#include <tarsio/foundation/language.h>
#include <tarsio/platform/media_backend.h>
#include <tarsio/quiz/track_answer_selection.h>
#include <tarsio/show/dependencies.h>

#include <QDebug>

namespace tarsio {

namespace {

std::weak_ptr<TarsioLiveCommerce>& sharedSlot() {
    static std::weak_ptr<TarsioLiveCommerce> slot;
    return slot;
}

TarsioLiveCommerce::CoreFactory& coreFactorySlot() {
    static TarsioLiveCommerce::CoreFactory slot;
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

// Whether two weak references name the same object (also once it is being destroyed).
template <class T>
bool sameOwner(const std::weak_ptr<T>& a, const std::weak_ptr<T>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

UserSettings::UserSettings(QString userId, QString name, QString currency,
                           std::optional<QString> email, std::optional<QString> mobile,
                           std::optional<QString> profileURL, std::optional<Gender> gender)
    : core::UserSettings(std::move(userId), std::move(name), std::move(currency), std::move(email),
                         std::move(mobile), std::move(profileURL), gender) {}

UserSettings::~UserSettings() = default;

std::shared_ptr<TarsioLiveCommerce> TarsioLiveCommerce::create(
    QString appId, QString appSecret, QString language, std::shared_ptr<UserSettings> userSettings,
    bool verbose, const std::shared_ptr<TarsioCommerceSDKDelegate>& delegate,
    const std::shared_ptr<TarsioCommerceSDKPIPDelegate>& pipDelegate,
    const std::shared_ptr<TarsioCommerceVoucherDelegate>& voucherDelegate,
    const std::shared_ptr<TarsioCommerceQuizDelegate>& quizDelegate,
    std::optional<QString> entryPoint) {
    Q_ASSERT_X(userSettings, "TarsioLiveCommerce::create", "the user settings are required");
    platform::selectMediaBackend();  // before the library or the host plays anything
    if (!Language::fromCode(language)) {
        qCWarning(lcShow).noquote() << "create: the language" << language
                                    << "is none of th, en, zh-Hant-HK, my, id; it is sent as given";
    }
    std::shared_ptr<TarsioLiveCommerce> entry(new TarsioLiveCommerce(
        appId, appSecret, language, std::move(userSettings), verbose, std::move(entryPoint)));
    entry->delegate_ = delegate;
    entry->pipDelegate_ = pipDelegate;
    entry->voucherDelegate_ = voucherDelegate;
    entry->quizDelegate_ = quizDelegate;
    setShared(entry);
    injectDepedencies();
    return entry;
}

TarsioLiveCommerce::TarsioLiveCommerce(const QString& appId, const QString& appSecret,
                                       const QString& language,
                                       std::shared_ptr<UserSettings> userSettings, bool verbose,
                                       std::optional<QString> entryPoint)
    : catalog_(std::make_shared<ProductDataSource>()),
      chat_(std::make_shared<ChatDataSource>()),
      chatSender_(std::make_unique<ChatMessageSender>(chat_)),
      screens_(std::make_unique<Screens>()) {
    verbose_ = verbose;
    const CoreArguments arguments{appId, appSecret, sdkVersion(), userSettings, verbose};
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

TarsioLiveCommerce::~TarsioLiveCommerce() {
    if (sameOwner(sharedSlot(), weak_from_this())) sharedSlot().reset();
    if (handshake_) handshake_->deadline.cancel();
    // Its floating video would stay over the app with nobody to answer its buttons, and its
    // player would play on for nobody: a host screen that outlives its window keeps the library's
    // screens (their views went with the window) after the window let this object go.
    closeOwnPictureInPicture();
    if (LiveShowController* screen = screens_->liveShow) screen->stopVideo();
    // The session is over: nobody listens to the socket any more, even if a class-level slot of
    // the screens still holds it. (Asking the core for it would make one where there was none.)
    for (const auto& weak : handshakeSockets_) {
        if (auto socket = weak.lock()) socket->disconnect();
    }
}

// ---- Class-level members

std::shared_ptr<TarsioLiveCommerce> TarsioLiveCommerce::shared() {
    return sharedSlot().lock();
}

void TarsioLiveCommerce::setShared(const std::shared_ptr<TarsioLiveCommerce>& instance) {
    sharedSlot() = instance;
}

QString TarsioLiveCommerce::sdkVersion() {
    const std::optional<QJsonValue> value =
        currentSDKBundle().infoValue(QStringLiteral("CFBundleShortVersionString"));
    if (value && value->isString()) return value->toString();
    return QStringLiteral("1.0.0");
}

void TarsioLiveCommerce::setCoreFactory(CoreFactory factory) {
    coreFactorySlot() = std::move(factory);
}

void TarsioLiveCommerce::resetCoreFactory() {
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

void TarsioLiveCommerce::injectDepedencies() {
    for (const auto& dependency : dependencies()) dependency->inject();
}

// ---- What the live show screen reports

void TarsioLiveCommerce::didWinVoucher(const std::shared_ptr<const Voucher>& voucher) {
    if (const auto host = voucherDelegate()) host->didWinVoucher(userSettings_, voucher);
}

void TarsioLiveCommerce::didAnswerCorrectlyQuestion(const QString& question,
                                                    const QString& answer) {
    if (const auto host = quizDelegate())
        host->didAnswerCorrectlyQuestion(userSettings_, question, answer);
}

void TarsioLiveCommerce::didAnswerIncorrectlyQuestion(const QString& question,
                                                      const QString& answer) {
    if (const auto host = quizDelegate())
        host->didAnswerIncorrectlyQuestion(userSettings_, question, answer);
}

// ---- Fields and their observers

platform::NavigationController* TarsioLiveCommerce::navigationController() const {
    return screens_->navigation;
}

platform::ViewController* TarsioLiveCommerce::liveShowController() const {
    return screens_->liveShow;
}

platform::ViewController* TarsioLiveCommerce::popupController() const {
    return screens_->popup;
}

platform::ViewController* TarsioLiveCommerce::topVisibleController() const {
    if (!screens_->navigation) return nullptr;
    return core::topVisibleController(screens_->navigation);
}

void TarsioLiveCommerce::setUserSettings(std::shared_ptr<UserSettings> settings) {
    Q_ASSERT_X(settings, "TarsioLiveCommerce::setUserSettings", "the user settings are required");
    if (settings) userSettings_ = std::move(settings);
}

void TarsioLiveCommerce::setProfile(std::shared_ptr<ProfileResponse> profile) {
    profile_ = std::move(profile);
    coreSDK_->eventTracker()->setProfileId(profile_ ? profile_->id : QString());
}

void TarsioLiveCommerce::setLiveShow(std::shared_ptr<LiveShow> show) {
    liveShow_ = std::move(show);
    setCollection(liveShow_ ? liveShow_->activeCollection : nullptr);
}

void TarsioLiveCommerce::setCollection(std::shared_ptr<ActiveCollection> collection) {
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
void TarsioLiveCommerce::setLiveStateLikesCount(std::optional<int> count) {
    if (count && *count < 0) return;
    liveStateLikesCount_ = count;
    liveStateLikesCountUpdated();
}

void TarsioLiveCommerce::setLiveStateOnlineCount(std::optional<int> count) {
    if (count && *count < 0) return;
    liveStateOnlineCount_ = count;
    liveStateOnlineCountUpdated();
}

void TarsioLiveCommerce::setHasProductItem(std::optional<bool> has) {
    hasProductItem_ = has;
    liveStateCartButtonUpdated();
}

void TarsioLiveCommerce::liveStateLikesCountUpdated() {
    if (LiveShowController* screen = screens_->liveShow) {
        screen->setLikesCount(liveStateLikesCount_.value_or(0));
    }
}

void TarsioLiveCommerce::liveStateOnlineCountUpdated() {
    if (LiveShowController* screen = screens_->liveShow) {
        screen->setViewers(liveStateOnlineCount_, true);
    }
}

void TarsioLiveCommerce::liveStateCartButtonUpdated() {
    LiveShowController* screen = screens_->liveShow;
    if (!screen) return;
    screen->setShowCartButton(hasProductItem_.value_or(false));
    if (!screen->showCartButton()) closeProductDialog();
}

QString TarsioLiveCommerce::showId() const {
    return liveShow_ ? liveShow_->id : QString();
}
QString TarsioLiveCommerce::collectionId() const {
    return collection_ ? collection_->id : QString();
}
QString TarsioLiveCommerce::collectionName() const {
    return collection_ ? collection_->name : QString();
}

void TarsioLiveCommerce::track(const core::EventTracker::Event& event) {
    coreSDK_->eventTracker()->send(event);
}

// ---- Leaving the show

void TarsioLiveCommerce::dismiss(std::function<void()> completion) {
    // Removing the object from the host view may let go of its last owner; it stays until the
    // end of this call.
    const std::shared_ptr<TarsioLiveCommerce> self = shared_from_this();
    delegate_.reset();
    screens_->presentWait.cancel();
    if (presentation_ != Presentation::none) presentation_ = Presentation::dismissed;
    QPointer<platform::ViewController> client = clientViewController_;
    if (client) core::ObjectContainerView::remove(this, client->view());
    if (LiveShowController* screen = screens_->liveShow) screen->stopVideo();
    core::PIPManager::dismiss(true);
    if (sessionStarted_) {
        track(core::EventTracker::Event::sessionDuration(
            showId(), *sessionStarted_, platform::Scheduler::main().currentDate()));
    }
    track(core::EventTracker::Event::showClosed(showId()));
    coreSDK_->eventTracker()->sendWaiting();  // the session's last events go now, not in 5 s
    if (!client) return;
    // Only the library's own screens: once they are gone (a second dismissal) the host screen
    // is not asked to dismiss itself.
    if (screens_->navigation && client->presentedViewController() == screens_->navigation) {
        client->dismiss(true, std::move(completion));
    } else if (completion) {
        platform::Scheduler::main().nextPass(std::move(completion));
    }
}

void TarsioLiveCommerce::hostScreenDestroyed() {
    // The library's screens go with the host screen (it presented them), the player with them.
    presentation_ = Presentation::dismissed;
    screens_->presentWait.cancel();
    closeOwnPictureInPicture();
}

void TarsioLiveCommerce::closeOwnPictureInPicture() {
    if (!screens_->pip || core::PIPManager::container() != screens_->pip) return;
    core::PIPManager::dismiss(false);
}

void TarsioLiveCommerce::popToLiveStreamController(std::function<void()> completion) {
    if (dimissOnBackToLiveStream_) {
        dismiss();
        return;
    }
    LiveShowController* screen = screens_->liveShow;
    if (core::PIPManager::isPIP()) {
        core::PIPManager::dismiss(true);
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

void TarsioLiveCommerce::presentViewController(platform::ViewController* controller,
                                               bool animated) {
    platform::ViewController* top = topVisibleController();
    if (!top || !controller) return;
    top->present(controller, animated, [] { core::PIPManager::showIfNeeds(); });
}

void TarsioLiveCommerce::dismissViewController(std::function<void()> completion) {
    popToLiveStreamController(std::move(completion));
}

void TarsioLiveCommerce::dismissViewControllerWithCompletion(std::function<void()> completion) {
    dismissViewController(std::move(completion));
}

void TarsioLiveCommerce::pipTapped() {
    if (auto pip = pipDelegate()) {
        pip->didTapOnPIP();
        return;
    }
    popToLiveStreamController([] { qCDebug(lcShow, "Closed"); });
}

void TarsioLiveCommerce::pipCloseTapped() {
    if (auto pip = pipDelegate()) {
        pip->didTapOnPIPCloseButton();
        return;
    }
    dismiss();
}

}  // namespace tarsio
