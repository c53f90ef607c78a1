#pragma once

// Won vouchers: the backend sends the socket event "user_won_voucher" with one voucher object,
//
//     {"id": "v-won-1", "code": "QUIZWIN15", "title": "Quiz winner", "description": "..."}
//
// all four keys required texts (other keys are ignored), when the signed-in user wins one. The
// gateway UserWinningVoucherSubscriberKorviAPI listens for it on a socket service; the use case
// UserWinningVoucherSubscriber hands each voucher to its subscribers, one subscription per target:
//
//     subscriber->subscribeToUserWinningVoucher(this, [](const UserWinningVoucherResult& r) {...});
//
// Lifetimes. A target is only known by identity and held weakly: once it is destroyed its
// completion is never called again. The use case owns its gateway and the gateway its socket
// service, whose listeners end with it; a completion is never called after the object that
// registered it has gone. Each collaborator comes from a factory in a class-level slot that
// VoucherDependency fills. Everything runs on the main thread, inside the socket's callback.

#include <tarsio/backend/decoding_failure.h>
#include <tarsio/catalog/voucher.h>
#include <tarsio/core/socket_service.h>
#include <tarsio/foundation/error.h>
#include <tarsio/foundation/queue.h>
#include <tarsio/platform/lifetime.h>

#include <QJsonObject>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace tarsio {

// The payload of "user_won_voucher".
class VoucherKorviAPIJSON final : public VoucherValue {
public:
    using VoucherValue::VoucherValue;

    struct CodingKeys {
        static constexpr auto id = "id";
        static constexpr auto code = "code";
        static constexpr auto title = "title";
        static constexpr auto description = "description";
    };

    // Reads the four texts in the order id, code, title, description; the first one missing,
    // null or not a text is the failure.
    static std::expected<VoucherKorviAPIJSON, DecodingFailure> decode(const QJsonObject& object);
};

// The event's payload was not a JSON object.
struct UserWinningVoucherSubscriberKorviAPIError {
    enum class Kind { decodingError };
    Kind kind = Kind::decodingError;

    static UserWinningVoucherSubscriberKorviAPIError decodingError() { return {}; }
    QString description() const;
    bool operator==(const UserWinningVoucherSubscriberKorviAPIError&) const = default;
};

namespace detail {
// An error whose one case, `unknown`, keeps the lower layer's error unchanged.
class UnknownVoucherError {
public:
    [[nodiscard]] const Error& cause() const { return cause_; }
    QString description() const { return cause_.description(); }

protected:
    explicit UnknownVoucherError(Error cause) : cause_(std::move(cause)) {}

private:
    Error cause_;
};
}  // namespace detail

// The gateway's one failure: `unknown`, keeping the cause (the error above, a DecodingFailure of
// the payload, or a MissingDependency).
class UserWinningVoucherSubscribingGatewayError : public detail::UnknownVoucherError {
public:
    static UserWinningVoucherSubscribingGatewayError unknown(Error cause) {
        return UserWinningVoucherSubscribingGatewayError(std::move(cause));
    }

private:
    using UnknownVoucherError::UnknownVoucherError;
};

// The use case's one failure: `unknown`, keeping the gateway's error whole.
class UserWinningVoucherSubscriberError : public detail::UnknownVoucherError {
public:
    static UserWinningVoucherSubscriberError unknown(Error cause) {
        return UserWinningVoucherSubscriberError(std::move(cause));
    }

private:
    using UnknownVoucherError::UnknownVoucherError;
};

using UserWinningVoucherGatewayResult =
    std::expected<std::shared_ptr<const Voucher>, UserWinningVoucherSubscribingGatewayError>;
using UserWinningVoucherResult =
    std::expected<std::shared_ptr<const Voucher>, UserWinningVoucherSubscriberError>;

class UserWinningVoucherSubscribingGateway {
public:
    virtual ~UserWinningVoucherSubscribingGateway() = default;
    // Keeps `completion` and calls it once for every event received.
    virtual void subscribeToUserWinningVoucher(
        std::function<void(const UserWinningVoucherGatewayResult&)> completion) = 0;
};

class UserWinningVoucherSubscribingGatewayFactory {
public:
    virtual ~UserWinningVoucherSubscribingGatewayFactory() = default;
    virtual std::shared_ptr<UserWinningVoucherSubscribingGateway> make() = 0;
};

class UserWinningVoucherSubscribing {
public:
    virtual ~UserWinningVoucherSubscribing() = default;
    // Subscribes `target` once: a target already subscribed (and still alive) is refused, and
    // the refused completion is never called. The completion runs once per event while the
    // target lives.
    virtual void subscribeToUserWinningVoucher(
        SubscriberKey target, std::function<void(const UserWinningVoucherResult&)> completion) = 0;
};

class UserWinningVoucherSubscribingFactory {
public:
    virtual ~UserWinningVoucherSubscribingFactory() = default;
    virtual std::shared_ptr<UserWinningVoucherSubscribing> make() = 0;
};

// Listens for "user_won_voucher" on a socket service made on the first subscription. Every
// subscription adds a listener; they all end with the gateway.
class UserWinningVoucherSubscriberKorviAPI : public UserWinningVoucherSubscribingGateway {
public:
    static constexpr auto eventName = "user_won_voucher";

    UserWinningVoucherSubscriberKorviAPI();
    ~UserWinningVoucherSubscriberKorviAPI() override;
    UserWinningVoucherSubscriberKorviAPI(const UserWinningVoucherSubscriberKorviAPI&) = delete;
    UserWinningVoucherSubscriberKorviAPI& operator=(const UserWinningVoucherSubscriberKorviAPI&) =
        delete;

    // With the slot empty, the completion hears one MissingDependency failure on a later pass.
    void subscribeToUserWinningVoucher(
        std::function<void(const UserWinningVoucherGatewayResult&)> completion) override;

    // Class-level slot; empty until VoucherDependency::inject() fills it.
    static std::shared_ptr<core::SocketServiceFactory> socketServiceFactory;
    static void resetSlots() { socketServiceFactory.reset(); }

private:
    std::shared_ptr<core::SocketService> socketService_;
    platform::Lifetime lifetime_;
};

class UserWinningVoucherSubscriberKorviAPIFactory
    : public UserWinningVoucherSubscribingGatewayFactory {
public:
    std::shared_ptr<UserWinningVoucherSubscribingGateway> make() override;
};

class UserWinningVoucherSubscriber : public UserWinningVoucherSubscribing {
public:
    UserWinningVoucherSubscriber();
    ~UserWinningVoucherSubscriber() override;
    UserWinningVoucherSubscriber(const UserWinningVoucherSubscriber&) = delete;
    UserWinningVoucherSubscriber& operator=(const UserWinningVoucherSubscriber&) = delete;

    void subscribeToUserWinningVoucher(
        SubscriberKey target,
        std::function<void(const UserWinningVoucherResult&)> completion) override;

    // Class-level slot; empty until VoucherDependency::inject() fills it.
    static std::shared_ptr<UserWinningVoucherSubscribingGatewayFactory>
        userWinningVoucherSubscribingGatewayFactory;
    static void resetSlots() { userWinningVoucherSubscribingGatewayFactory.reset(); }

private:
    bool hasAlreadySubscribed(const SubscriberKey& target);

    // Made on the first subscription.
    std::shared_ptr<UserWinningVoucherSubscribingGateway> gateway_;
    std::vector<SubscriberKey> targets_;
    platform::Lifetime lifetime_;
};

class DefaultUserWinningVoucherSubscriberFactory : public UserWinningVoucherSubscribingFactory {
public:
    std::shared_ptr<UserWinningVoucherSubscribing> make() override;
};

}  // namespace tarsio
