#pragma once

// How a screen gets the show's pinned message: a use case it makes from a factory and keeps for
// as long as it lives.
//
//     pinned = ChatController::getChatPinnedMessageFactory()->make();
//     pinned->subscribe([weak](const GetChatPinnedMessageResult& result) { ... });
//
// The completion hears the stored text (the show's own, or the latest any use case of the same
// factory received) before subscribe returns, then every "pin_message" event for as long as the
// use case lives. Releasing the use case ends everything it set up: its gateway, the gateway's
// socket adapter and the adapter's socket listener go with it.
//
// Ownership: a screen owns its use case, the use case its gateway, the gateway its socket adapter;
// the factory owns the socket manager reference and the one storage its gateways share. Every
// callback handed downwards refers to the layer above weakly.

#include <tarsio/chat/chat_message_gateway.h>
#include <tarsio/chat/chat_message_storage.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/foundation/error.h>
#include <tarsio/platform/lifetime.h>

#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarsio {

// Why a screen has no pinned text to show: `unknown` keeps the gateway's own error (the very same
// Error), `noPinnedMessage` comes from a gateway that found none.
class GetChatPinnedMessageError {
public:
    enum class Kind { unknown, noPinnedMessage };

    static GetChatPinnedMessageError unknown(Error cause) {
        return GetChatPinnedMessageError(Kind::unknown, std::move(cause));
    }
    static GetChatPinnedMessageError noPinnedMessage() {
        return GetChatPinnedMessageError(Kind::noPinnedMessage, std::nullopt);
    }

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] const std::optional<Error>& cause() const { return cause_; }
    [[nodiscard]] QString description() const;

private:
    GetChatPinnedMessageError(Kind kind, std::optional<Error> cause)
        : kind_(kind), cause_(std::move(cause)) {}
    Kind kind_;
    std::optional<Error> cause_;
};

using GetChatPinnedMessageResult = std::expected<QString, GetChatPinnedMessageError>;

class GetChatPinnedMessage {
public:
    explicit GetChatPinnedMessage(
        std::shared_ptr<SubscribingChatMessageGateway> chatMessageGateway);
    // Unsubscribes from the gateway.
    virtual ~GetChatPinnedMessage();
    GetChatPinnedMessage(const GetChatPinnedMessage&) = delete;
    GetChatPinnedMessage& operator=(const GetChatPinnedMessage&) = delete;

    [[nodiscard]] const std::shared_ptr<SubscribingChatMessageGateway>& chatMessageGateway() const {
        return chatMessageGateway_;
    }

    // The gateway's texts pass through; its `notFound` becomes `noPinnedMessage` and its
    // `unknown(e)` becomes `unknown(e)` with the same error. Nothing is called once the use case
    // is gone.
    virtual void subscribe(std::function<void(const GetChatPinnedMessageResult&)> completion);

private:
    static void notify(const std::function<void(const GetChatPinnedMessageResult&)>& completion,
                       const ChatPinnedMessageGatewayResult& result);
    static GetChatPinnedMessageError getChatPinnedMessageError(
        const ChatPinnedMessageGatewayError& gatewayError);

    // The use case as its gateway's subscriber: the shared token of its life, whose identity the
    // gateway keys on and never keeps.
    std::shared_ptr<const void> subscriber() const { return lifetime_.token().lock(); }

    std::shared_ptr<SubscribingChatMessageGateway> chatMessageGateway_;
    // The use case's life; its gateway knows the use case as a subscriber by it.
    platform::Lifetime lifetime_;
};

class GetChatPinnedMessageFactory {
public:
    virtual ~GetChatPinnedMessageFactory() = default;
    // A new use case on every call.
    virtual std::shared_ptr<GetChatPinnedMessage> make() = 0;
    // The show's pinned message as the backend states it now (the socket came back in a new
    // session, and the events sent in between are lost), for the use cases made here to show;
    // none hides it. The entry object calls it on whichever factory the screens use. A factory
    // whose use cases hold no text of the backend's has none to restate: the default does nothing.
    virtual void restatePinnedMessage(const std::optional<QString>& pinnedMessage) {
        static_cast<void>(pinnedMessage);
    }
};

// The show's factory, made by the entry object once the show is prepared with the connected socket
// and the show record's pinned text (none when the show has none; an empty text is a text). Every
// make() builds a new socket adapter and gateway over the one storage, so each use case has its
// own listener and subscribers while all of them share the latest text.
class DefaultGetChatPinnedMessageFactory : public GetChatPinnedMessageFactory {
public:
    DefaultGetChatPinnedMessageFactory(std::shared_ptr<core::SocketManager> socketManager,
                                       std::optional<QString> pinnedMessage);

    std::shared_ptr<GetChatPinnedMessage> make() override;

    // Stored, and told to every use case made here that is still alive; none hides it
    // (`noPinnedMessage`).
    void restatePinnedMessage(const std::optional<QString>& pinnedMessage) override;

    [[nodiscard]] const std::shared_ptr<core::SocketManager>& socketManager() const {
        return socketManager_;
    }
    [[nodiscard]] const std::shared_ptr<ChatMessageStorage>& chatMessageStorage() const {
        return chatMessageStorage_;
    }

private:
    std::shared_ptr<core::SocketManager> socketManager_;
    std::shared_ptr<ChatMessageStorage> chatMessageStorage_;
    std::vector<std::weak_ptr<ChatMessageGateway>> gateways_;  // of the use cases made
};

// The built-in factory until the show's is set: its use cases answer every subscription at once
// with "Be water my friend!" and never anything else.
class GetAValidChatPinnedMessageFactoryStub : public GetChatPinnedMessageFactory {
public:
    GetAValidChatPinnedMessageFactoryStub() = default;
    std::shared_ptr<GetChatPinnedMessage> make() override;
};

}  // namespace tarsio
