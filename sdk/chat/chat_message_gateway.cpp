/*
 * Keeps the subscribers to a show's pinned message and feeds them from two sources: the message
 * storage, read at once for each new subscriber, and a socket subscription opened on the first
 * subscribe call only. A socket result is saved to storage before the subscribers hear it, and
 * restatePinnedMessage pushes a message, or its absence as notFound, the same way. Each loop over
 * completions watches the gateway's lifetime and stops once a completion has released the gateway,
 * so no member is touched after destruction.
 */
#include <tarsio/chat/chat_message_gateway.h>

namespace tarsio {

QString ChatPinnedMessageGatewayError::description() const {
    if (kind_ == Kind::notFound) return QStringLiteral("No pinned message was found.");
    // Any kind other than notFound hands over the description of the error it wraps.
    return cause_->description();
}

ChatMessageGateway::ChatMessageGateway(std::shared_ptr<ChatActionSubscribingAPI> tarsioSocketAPI,
                                       std::shared_ptr<ChatMessageStorage> chatMessageStorage)
    : tarsioSocketAPI_(std::move(tarsioSocketAPI)),
      chatMessageStorage_(std::move(chatMessageStorage)) {}

void ChatMessageGateway::subscribeToGetPinnedMessage(
    const std::shared_ptr<const void>& subscriber, ChatPinnedMessageGatewayCompletion completion) {
    if (!subscriber || !completion) return;
    // Registered before the stored message is read, so the completion is already in the store that
    // notify looks it up in.
    registerSubscriber(subscriber, std::move(completion));
    const platform::Lifetime::Watch life = lifetime_.watch();
    findExistingPinnedMessage(subscriber);
    if (life.ended()) return;  // a completion released the gateway
    // Later subscribers get no socket call of their own: they rely on the stored message and on
    // notifyToAllSubscribers from the first subscription's results.
    requestOnceToSubscribeToGetPinnedMessage(
        [this, life](const ChatPinnedMessageGatewayResult& result) {
            if (life.ended()) return;
            // A failure leaves storage as it was, but is still passed to every subscriber.
            if (result) savePinnedMessage(*result);
            if (life.ended()) return;
            notifyToAllSubscribers(result);
        });
}

void ChatMessageGateway::unsubscribeToGetPinnedMessage(
    const std::shared_ptr<const void>& subscriber) {
    subscriberStore_.remove(subscriber);
    subscriberStore_.purge();
}

void ChatMessageGateway::restatePinnedMessage(const std::optional<QString>& pinnedMessage) {
    if (pinnedMessage) {
        savePinnedMessage(*pinnedMessage);
        notifyToAllSubscribers(*pinnedMessage);
        return;
    }
    // With no message the stored one is cleared, so a subscriber added later finds nothing in
    // storage.
    if (chatMessageStorage_) chatMessageStorage_->clear();
    notifyToAllSubscribers(std::unexpected(ChatPinnedMessageGatewayError::notFound()));
}

void ChatMessageGateway::registerSubscriber(const std::shared_ptr<const void>& subscriber,
                                            ChatPinnedMessageGatewayCompletion completion) {
    subscriberStore_.add(std::move(completion), subscriber);
}

void ChatMessageGateway::findExistingPinnedMessage(const std::shared_ptr<const void>& subscriber) {
    if (!chatMessageStorage_) return;
    // Only the new subscriber is told; an empty storage sends nothing, leaving it to wait for the
    // socket.
    if (const auto stored = chatMessageStorage_->getPinnedMessage()) notify(subscriber, *stored);
}

void ChatMessageGateway::notify(const std::shared_ptr<const void>& subscriber,
                                const QString& pinnedMessage) {
    const ChatPinnedMessageGatewayResult result(pinnedMessage);
    const platform::Lifetime::Watch life = lifetime_.watch();
    for (const auto& completion : subscriberStore_.getCompletion(subscriber)) {
        completion(result);
        if (life.ended()) return;
    }
}

void ChatMessageGateway::requestOnceToSubscribeToGetPinnedMessage(
    ChatPinnedMessageGatewayCompletion completion) {
    if (hasAlreadyRequestedToGetPinnedMessage_) return;
    requestToSubscribeToGetPinnedMessage(std::move(completion));
    // Set even when there is no socket API, so the request is never tried again on this gateway.
    hasAlreadyRequestedToGetPinnedMessage_ = true;
}

void ChatMessageGateway::requestToSubscribeToGetPinnedMessage(
    ChatPinnedMessageGatewayCompletion completion) {
    if (!tarsioSocketAPI_) return;
    tarsioSocketAPI_->subscribeToGetPinnedMessage(
        [completion = std::move(completion)](const PinnedMessageResult& result) {
            if (result) {
                // The socket's message object is reduced to its text; a failure becomes unknown,
                // keeping the socket error's cause.
                completion((*result)->message());
            } else {
                completion(std::unexpected(
                    ChatPinnedMessageGatewayError::unknown(result.error().cause())));
            }
        });
}

void ChatMessageGateway::savePinnedMessage(const QString& pinnedMessage) {
    if (chatMessageStorage_) chatMessageStorage_->save(pinnedMessage);
}

void ChatMessageGateway::notifyToAllSubscribers(const ChatPinnedMessageGatewayResult& result) {
    const auto completions = subscriberStore_.all();  // a subscription made now waits a round
    const platform::Lifetime::Watch life = lifetime_.watch();
    for (const auto& completion : completions) {
        completion(result);
        if (life.ended()) return;
    }
}

void NonEmptyChatPinnedMessageGatewayStub::subscribeToGetPinnedMessage(
    const std::shared_ptr<const void>& /*subscriber*/,
    ChatPinnedMessageGatewayCompletion completion) {
    if (completion) completion(QString::fromLatin1(pinnedText));
}

void NonEmptyChatPinnedMessageGatewayStub::unsubscribeToGetPinnedMessage(
    const std::shared_ptr<const void>& /*subscriber*/) {}

}  // namespace tarsio
