#pragma once

// The gateway between the chat's pinned-message use cases and the socket: it registers
// subscribers, listens to its pinned-message source once, remembers the latest text in the shared
// storage and fans every result out to its subscribers.
//
// A subscriber is any shared object; only its identity counts, and the gateway never keeps it
// alive: once it is destroyed its completions are never called again. A completion may be called
// any number of times, always on the thread the socket delivers on (the main thread).

#include <tarsio/backend/pinned_message_api.h>
#include <tarsio/chat/chat_message_storage.h>
#include <tarsio/foundation/error.h>
#include <tarsio/foundation/queue.h>
#include <tarsio/platform/lifetime.h>

#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace tarsio {

// Why a gateway has no pinned text for its subscribers: `unknown` keeps the lower layer's error
// unchanged (the very same Error), `notFound` says there is none.
class ChatPinnedMessageGatewayError {
public:
    enum class Kind { unknown, notFound };

    static ChatPinnedMessageGatewayError unknown(Error cause) {
        return ChatPinnedMessageGatewayError(Kind::unknown, std::move(cause));
    }
    static ChatPinnedMessageGatewayError notFound() {
        return ChatPinnedMessageGatewayError(Kind::notFound, std::nullopt);
    }

    [[nodiscard]] Kind kind() const { return kind_; }
    // The lower layer's error, for `unknown`.
    [[nodiscard]] const std::optional<Error>& cause() const { return cause_; }
    [[nodiscard]] QString description() const;

private:
    ChatPinnedMessageGatewayError(Kind kind, std::optional<Error> cause)
        : kind_(kind), cause_(std::move(cause)) {}
    Kind kind_;
    std::optional<Error> cause_;
};

using ChatPinnedMessageGatewayResult = std::expected<QString, ChatPinnedMessageGatewayError>;
using ChatPinnedMessageGatewayCompletion =
    std::function<void(const ChatPinnedMessageGatewayResult&)>;

class SubscribingChatMessageGateway {
public:
    virtual ~SubscribingChatMessageGateway() = default;
    // Registers the completion under the subscriber's identity; it may be called at once (a stored
    // text) and again on every later result.
    virtual void subscribeToGetPinnedMessage(const std::shared_ptr<const void>& subscriber,
                                             ChatPinnedMessageGatewayCompletion completion) = 0;
    // Drops every completion the subscriber registered.
    virtual void unsubscribeToGetPinnedMessage(const std::shared_ptr<const void>& subscriber) = 0;
};

// The library's gateway over a pinned-message source (the socket adapter).
//
// At subscription the subscriber's completions (all it registered so far, in order) hear the
// stored text before subscribe returns, when one is stored; other subscribers are not told. The
// first subscription also subscribes to the source, once for the gateway's life. Every decoded
// event is saved in the storage and then reaches every completion of every subscriber; a failure
// reaches them as `unknown` with the source's error and leaves the storage as it was. The
// completions of a round are collected before the first is called, so one subscribed during the
// round waits for the next; a round stops when a completion destroys the gateway. Results that
// arrive after the gateway is gone are dropped.
class ChatMessageGateway : public SubscribingChatMessageGateway {
public:
    ChatMessageGateway(std::shared_ptr<ChatActionSubscribingAPI> tarsioSocketAPI,
                       std::shared_ptr<ChatMessageStorage> chatMessageStorage);
    ChatMessageGateway(const ChatMessageGateway&) = delete;
    ChatMessageGateway& operator=(const ChatMessageGateway&) = delete;

    void subscribeToGetPinnedMessage(const std::shared_ptr<const void>& subscriber,
                                     ChatPinnedMessageGatewayCompletion completion) override;
    void unsubscribeToGetPinnedMessage(const std::shared_ptr<const void>& subscriber) override;

    // The pinned message as the backend states it now, when the events that changed it may have
    // been lost (the socket came back in a new session): stored (none clears the storage) and
    // told to every subscriber, none as `notFound`.
    void restatePinnedMessage(const std::optional<QString>& pinnedMessage);

    [[nodiscard]] const std::shared_ptr<ChatActionSubscribingAPI>& tarsioSocketAPI() const {
        return tarsioSocketAPI_;
    }
    [[nodiscard]] const std::shared_ptr<ChatMessageStorage>& chatMessageStorage() const {
        return chatMessageStorage_;
    }
    [[nodiscard]] bool hasAlreadyRequestedToGetPinnedMessage() const {
        return hasAlreadyRequestedToGetPinnedMessage_;
    }
    // Completions of living subscribers.
    [[nodiscard]] int completionCount() const {
        return static_cast<int>(subscriberStore_.all().size());
    }

private:
    void registerSubscriber(const std::shared_ptr<const void>& subscriber,
                            ChatPinnedMessageGatewayCompletion completion);
    void findExistingPinnedMessage(const std::shared_ptr<const void>& subscriber);
    void notify(const std::shared_ptr<const void>& subscriber, const QString& pinnedMessage);
    void requestOnceToSubscribeToGetPinnedMessage(ChatPinnedMessageGatewayCompletion completion);
    void requestToSubscribeToGetPinnedMessage(ChatPinnedMessageGatewayCompletion completion);
    void savePinnedMessage(const QString& pinnedMessage);
    void notifyToAllSubscribers(const ChatPinnedMessageGatewayResult& result);

    std::shared_ptr<ChatActionSubscribingAPI> tarsioSocketAPI_;
    std::shared_ptr<ChatMessageStorage> chatMessageStorage_;
    SubscriberStore<ChatPinnedMessageGatewayCompletion> subscriberStore_;
    bool hasAlreadyRequestedToGetPinnedMessage_ = false;
    platform::Lifetime lifetime_;  // what the source's handler holds
};

// Answers every subscription at once, before returning, with the fixed text "Be water my
// friend!", and keeps nothing: the built-in gateway until the show's own is set.
class NonEmptyChatPinnedMessageGatewayStub : public SubscribingChatMessageGateway {
public:
    static constexpr auto pinnedText = "Be water my friend!";

    NonEmptyChatPinnedMessageGatewayStub() = default;
    void subscribeToGetPinnedMessage(const std::shared_ptr<const void>& subscriber,
                                     ChatPinnedMessageGatewayCompletion completion) override;
    void unsubscribeToGetPinnedMessage(const std::shared_ptr<const void>& subscriber) override;
};

}  // namespace tarsio
