// The entry object a host holds: what the host calls, handed to its session
// (live_commerce_session.h), and the object's own lifetime.

#include "foundation/logging.h"

#include <tarsio/foundation/configuration.h>
#include <tarsio/foundation/language.h>
#include <tarsio/platform/media_backend.h>
#include <tarsio/show/live_commerce_session.h>

#include <QDebug>

namespace tarsio {

namespace {

std::weak_ptr<TarsioLiveCommerce>& sharedSlot() {
    static std::weak_ptr<TarsioLiveCommerce> slot;
    return slot;
}

// Whether two weak references name the same object (also once it is being destroyed).
template <class T>
bool sameOwner(const std::weak_ptr<T>& a, const std::weak_ptr<T>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

// A host may delete the object itself (it is a QObject: delete, deleteLater()) while
// std::shared_ptrs of it are still held, the host view's among them. The deleter then must not
// delete it a second time, and the destructor must know which of the two ended it.
struct TarsioLiveCommerce::Ownership {
    bool releasedByOwners = false;  // the last std::shared_ptr went: the deleter deletes it
    bool destroyed = false;
};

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
    auto ownership = std::make_shared<Ownership>();
    std::shared_ptr<TarsioLiveCommerce> entry(new TarsioLiveCommerce(),
                                              [ownership](TarsioLiveCommerce* object) {
                                                  if (ownership->destroyed) return;
                                                  ownership->releasedByOwners = true;
                                                  delete object;
                                              });
    entry->ownership_ = std::move(ownership);
    entry->session_ = std::make_shared<LiveCommerceSession>(*entry, entry, appId, appSecret,
                                                            language, std::move(userSettings),
                                                            verbose, std::move(entryPoint));
    LiveCommerceSession& session = *entry->session_;
    session.setDelegate(delegate);
    session.setPipDelegate(pipDelegate);
    session.setVoucherDelegate(voucherDelegate);
    session.setQuizDelegate(quizDelegate);
    setShared(entry);
    LiveCommerceSession::injectDepedencies();
    return entry;
}

TarsioLiveCommerce::~TarsioLiveCommerce() {
    ownership_->destroyed = true;
    const std::shared_ptr<LiveCommerceSession> session = std::move(session_);
    if (sameOwner(sharedSlot(), session->sharedEntry())) sharedSlot().reset();
    // Deleted by the host while owners still held it: their pointers are about to dangle, the
    // host view's first, so the session ends here rather than with the last of them.
    if (!ownership_->releasedByOwners) session->entryDeleted();
}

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

bool TarsioLiveCommerce::present(platform::ViewController* from) {
    return session_->present(from);
}

void TarsioLiveCommerce::dismiss(std::function<void()> completion) {
    // Removing the object from the host view may let go of its last owner: the session stays
    // until the end of the call.
    const std::shared_ptr<LiveCommerceSession> session = session_;
    session->dismiss(std::move(completion));
}

void TarsioLiveCommerce::popToLiveStreamController(std::function<void()> completion) {
    const std::shared_ptr<LiveCommerceSession> session = session_;
    session->popToLiveStreamController(std::move(completion));
}

void TarsioLiveCommerce::presentViewController(platform::ViewController* controller,
                                               bool animated) {
    session_->presentViewController(controller, animated);
}

void TarsioLiveCommerce::dismissViewController(std::function<void()> completion) {
    popToLiveStreamController(std::move(completion));
}

void TarsioLiveCommerce::dismissViewControllerWithCompletion(std::function<void()> completion) {
    dismissViewController(std::move(completion));
}

void TarsioLiveCommerce::pipTapped() {
    const std::shared_ptr<LiveCommerceSession> session = session_;
    session->pipTapped();
}

void TarsioLiveCommerce::pipCloseTapped() {
    const std::shared_ptr<LiveCommerceSession> session = session_;
    session->pipCloseTapped();
}

std::shared_ptr<TarsioCommerceSDKDelegate> TarsioLiveCommerce::delegate() const {
    return session_->delegate();
}
void TarsioLiveCommerce::setDelegate(const std::shared_ptr<TarsioCommerceSDKDelegate>& delegate) {
    session_->setDelegate(delegate);
}
std::shared_ptr<TarsioCommerceSDKPIPDelegate> TarsioLiveCommerce::pipDelegate() const {
    return session_->pipDelegate();
}
void TarsioLiveCommerce::setPipDelegate(
    const std::shared_ptr<TarsioCommerceSDKPIPDelegate>& delegate) {
    session_->setPipDelegate(delegate);
}
std::shared_ptr<TarsioCommerceVoucherDelegate> TarsioLiveCommerce::voucherDelegate() const {
    return session_->voucherDelegate();
}
void TarsioLiveCommerce::setVoucherDelegate(
    const std::shared_ptr<TarsioCommerceVoucherDelegate>& delegate) {
    session_->setVoucherDelegate(delegate);
}
std::shared_ptr<TarsioCommerceQuizDelegate> TarsioLiveCommerce::quizDelegate() const {
    return session_->quizDelegate();
}
void TarsioLiveCommerce::setQuizDelegate(
    const std::shared_ptr<TarsioCommerceQuizDelegate>& delegate) {
    session_->setQuizDelegate(delegate);
}

const std::shared_ptr<UserSettings>& TarsioLiveCommerce::userSettings() const {
    return session_->userSettings();
}
void TarsioLiveCommerce::setUserSettings(std::shared_ptr<UserSettings> settings) {
    session_->setUserSettings(std::move(settings));
}
bool TarsioLiveCommerce::verbose() const {
    return session_->verbose();
}
void TarsioLiveCommerce::setVerbose(bool verbose) {
    session_->setVerbose(verbose);
}
const SDKSettings& TarsioLiveCommerce::sdkSettings() const {
    return session_->sdkSettings();
}
const std::optional<QString>& TarsioLiveCommerce::entryPoint() const {
    return session_->entryPoint();
}
platform::ViewController* TarsioLiveCommerce::clientViewController() const {
    return session_->clientViewController();
}

std::optional<StartupFailure> TarsioLiveCommerce::startupFailure() const {
    return session_->startupFailure();
}

}  // namespace tarsio
