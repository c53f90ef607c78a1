/*
 * Listens for won-voucher socket events and hands each decoded voucher to subscribers.
 * `UserWinningVoucherSubscriber` keeps a list of live targets, refuses a target already listed,
 * makes its gateway lazily from a static factory, and forwards results while both it and the
 * target live. The gateway, `UserWinningVoucherSubscriberKorviAPI`, makes a socket service from
 * its own static factory, listens for `eventName`, and strictly decodes each event's object into
 * `VoucherKorviAPIJSON`. When a factory slot is empty, either side logs it once and reports the
 * error on a later scheduler pass instead of inside the subscribe call.
 */
#include <tarsio/catalog/user_winning_voucher.h>

#include <tarsio/catalog/missing_dependency.h>
#include <tarsio/platform/scheduler.h>

#include "backend/strict_json.h"

namespace tarsio {

std::shared_ptr<core::SocketServiceFactory>
    UserWinningVoucherSubscriberKorviAPI::socketServiceFactory;
std::shared_ptr<UserWinningVoucherSubscribingGatewayFactory>
    UserWinningVoucherSubscriber::userWinningVoucherSubscribingGatewayFactory;

namespace {

// Tells `completion` of a wiring error on a later pass, while `life` lasts.
template <class Result, class Wrap>
void failLater(platform::Lifetime::Watch life, const MissingDependency& missing,
               std::function<void(const Result&)> completion, Wrap wrap) {
    // Logged at once. The error is wrapped into the caller's error type before scheduling, and the
    // callback is skipped if the owner's lifetime has ended by then.
    missing.logOnce();
    platform::Scheduler::main().nextPass(
        [life = std::move(life), error = wrap(Error(missing)), completion = std::move(completion)] {
            if (!life.ended() && completion) completion(std::unexpected(error));
        });
}

}  // namespace

// Reads `id`, `code`, `title` and `description` in that order and returns the failure of the first
// field that fails. For example, an object lacking both `code` and `title` reports the `code`
// error.
std::expected<VoucherKorviAPIJSON, DecodingFailure> VoucherKorviAPIJSON::decode(
    const QJsonObject& object) {
    const detail::StrictObject payload(object, QString());
    auto id = payload.string(QLatin1String(CodingKeys::id));
    if (!id) return std::unexpected(id.error());
    auto code = payload.string(QLatin1String(CodingKeys::code));
    if (!code) return std::unexpected(code.error());
    auto title = payload.string(QLatin1String(CodingKeys::title));
    if (!title) return std::unexpected(title.error());
    auto description = payload.string(QLatin1String(CodingKeys::description));
    if (!description) return std::unexpected(description.error());
    return VoucherKorviAPIJSON(*id, *code, *title, *description);
}

QString UserWinningVoucherSubscriberKorviAPIError::description() const {
    return QStringLiteral("the won-voucher payload is not a JSON object");
}

UserWinningVoucherSubscriberKorviAPI::UserWinningVoucherSubscriberKorviAPI() = default;

UserWinningVoucherSubscriberKorviAPI::~UserWinningVoucherSubscriberKorviAPI() {
    // Before the service goes, so that nothing it delivers on its way out reaches a subscriber.
    lifetime_.end();
}

void UserWinningVoucherSubscriberKorviAPI::subscribeToUserWinningVoucher(
    std::function<void(const UserWinningVoucherGatewayResult&)> completion) {
    using GatewayError = UserWinningVoucherSubscribingGatewayError;
    // The service is made once and kept for later subscriptions.
    if (!socketService_ && socketServiceFactory) socketService_ = socketServiceFactory->make();
    if (!socketService_) {
        failLater(lifetime_.watch(),
                  MissingDependency{
                      QStringLiteral("UserWinningVoucherSubscriberKorviAPI.socketServiceFactory")},
                  std::move(completion), &GatewayError::unknown);
        return;
    }
    const platform::Lifetime::Watch life = lifetime_.watch();
    socketService_->listen(
        QString::fromLatin1(eventName),
        [life, completion = std::move(completion)](const core::SocketEvent& event) {
            // Events that arrive after this gateway's lifetime has ended are ignored.
            if (life.ended() || !completion) return;
            // A payload that is not an object fails with this gateway's own decoding error rather
            // than a field error.
            if (!event.hasObject()) {
                completion(std::unexpected(GatewayError::unknown(
                    UserWinningVoucherSubscriberKorviAPIError::decodingError())));
                return;
            }
            auto voucher = VoucherKorviAPIJSON::decode(event.object());
            if (!voucher) {
                completion(std::unexpected(GatewayError::unknown(voucher.error())));
                return;
            }
            completion(std::make_shared<const VoucherKorviAPIJSON>(std::move(*voucher)));
        });
}

std::shared_ptr<UserWinningVoucherSubscribingGateway>
UserWinningVoucherSubscriberKorviAPIFactory::make() {
    return std::make_shared<UserWinningVoucherSubscriberKorviAPI>();
}

UserWinningVoucherSubscriber::UserWinningVoucherSubscriber() = default;

UserWinningVoucherSubscriber::~UserWinningVoucherSubscriber() {
    lifetime_.end();
}

// Dead targets are pruned on every check, so the list holds only live ones afterwards.
bool UserWinningVoucherSubscriber::hasAlreadySubscribed(const SubscriberKey& target) {
    // A gone target's address may be taken by a new object, which is a new subscriber.
    std::erase_if(targets_, [](const SubscriberKey& key) { return !key.isAlive(); });
    return std::find(targets_.begin(), targets_.end(), target) != targets_.end();
}

void UserWinningVoucherSubscriber::subscribeToUserWinningVoucher(
    SubscriberKey target, std::function<void(const UserWinningVoucherResult&)> completion) {
    using SubscriberError = UserWinningVoucherSubscriberError;
    // Dead or duplicate targets return silently, and their completion is never called.
    if (!target.isAlive() || hasAlreadySubscribed(target)) return;
    if (!gateway_ && userWinningVoucherSubscribingGatewayFactory) {
        gateway_ = userWinningVoucherSubscribingGatewayFactory->make();
    }
    if (!gateway_) {
        failLater(lifetime_.watch(),
                  MissingDependency{QStringLiteral(
                      "UserWinningVoucherSubscriber.userWinningVoucherSubscribingGatewayFactory")},
                  std::move(completion), &SubscriberError::unknown);
        return;
    }
    // The target is recorded only once a gateway exists. A target refused because of a missing
    // factory can subscribe again after the wiring has run.
    targets_.push_back(target);
    const platform::Lifetime::Watch life = lifetime_.watch();
    gateway_->subscribeToUserWinningVoucher([life, target, completion = std::move(completion)](
                                                const UserWinningVoucherGatewayResult& result) {
        // Results stop reaching a target once it is dead, even though the gateway keeps listening.
        if (life.ended() || !target.isAlive() || !completion) return;
        if (result) {
            completion(*result);
        } else {
            completion(std::unexpected(SubscriberError::unknown(result.error())));
        }
    });
}

std::shared_ptr<UserWinningVoucherSubscribing> DefaultUserWinningVoucherSubscriberFactory::make() {
    return std::make_shared<UserWinningVoucherSubscriber>();
}

}  // namespace tarsio
