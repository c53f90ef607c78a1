/*
 * Wraps a pinned-message gateway in a use case that turns gateway results into its own error
 * kinds, and builds such use cases over gateways that share one in-memory store. The factory seeds
 * the store with the show's initial pinned message and keeps weak references to its gateways, so a
 * later restatement reaches every gateway still alive and is stored for those made afterwards.
 */
#include <tarsio/chat/get_chat_pinned_message.h>

namespace tarsio {

QString GetChatPinnedMessageError::description() const {
    if (kind_ == Kind::noPinnedMessage) return QStringLiteral("The show has no pinned message.");
    return cause_->description();
}

GetChatPinnedMessage::GetChatPinnedMessage(
    std::shared_ptr<SubscribingChatMessageGateway> chatMessageGateway)
    : chatMessageGateway_(std::move(chatMessageGateway)) {}

GetChatPinnedMessage::~GetChatPinnedMessage() {
    // The gateway drops the completions registered under this use case's subscriber key, so it
    // stops hearing about changes.
    if (chatMessageGateway_) chatMessageGateway_->unsubscribeToGetPinnedMessage(subscriber());
}

void GetChatPinnedMessage::subscribe(
    std::function<void(const GetChatPinnedMessageResult&)> completion) {
    if (!chatMessageGateway_ || !completion) return;
    chatMessageGateway_->subscribeToGetPinnedMessage(
        subscriber(), [life = lifetime_.watch(), completion = std::move(completion)](
                          const ChatPinnedMessageGatewayResult& result) {
            // A result arriving after this use case is gone is dropped.
            if (life.ended()) return;
            notify(completion, result);
        });
}

void GetChatPinnedMessage::notify(
    const std::function<void(const GetChatPinnedMessageResult&)>& completion,
    const ChatPinnedMessageGatewayResult& result) {
    if (result) {
        completion(*result);
    } else {
        completion(std::unexpected(getChatPinnedMessageError(result.error())));
    }
}

GetChatPinnedMessageError GetChatPinnedMessage::getChatPinnedMessageError(
    const ChatPinnedMessageGatewayError& gatewayError) {
    // notFound becomes noPinnedMessage; any other gateway error becomes unknown with the same
    // cause.
    if (gatewayError.kind() == ChatPinnedMessageGatewayError::Kind::notFound) {
        return GetChatPinnedMessageError::noPinnedMessage();
    }
    return GetChatPinnedMessageError::unknown(*gatewayError.cause());
}

DefaultGetChatPinnedMessageFactory::DefaultGetChatPinnedMessageFactory(
    std::shared_ptr<core::SocketManager> socketManager, std::optional<QString> pinnedMessage)
    : socketManager_(std::move(socketManager)) {
    auto storage = std::make_shared<InMemoryChatMessageStorage>();
    if (pinnedMessage) storage->save(*pinnedMessage);
    chatMessageStorage_ = std::move(storage);
}

std::shared_ptr<GetChatPinnedMessage> DefaultGetChatPinnedMessageFactory::make() {
    // Each use case gets its own socket adapter and gateway, over the factory's one storage.
    auto adapter = std::make_shared<TarsioSocketAPI>(socketManager_);
    auto gateway = std::make_shared<ChatMessageGateway>(std::move(adapter), chatMessageStorage_);
    // Expired gateways are dropped on each make, so the list grows only with gateways still alive.
    std::erase_if(gateways_, [](const auto& weak) { return weak.expired(); });
    gateways_.push_back(gateway);
    return std::make_shared<GetChatPinnedMessage>(std::move(gateway));
}

void DefaultGetChatPinnedMessageFactory::restatePinnedMessage(
    const std::optional<QString>& pinnedMessage) {
    if (pinnedMessage) {
        // Storage changes first, so a gateway made after this starts from the new message.
        chatMessageStorage_->save(*pinnedMessage);
    } else {
        chatMessageStorage_->clear();
    }
    // A copy: a subscriber's completion may make or release a use case.
    const std::vector<std::weak_ptr<ChatMessageGateway>> gateways = gateways_;
    for (const auto& weak : gateways) {
        if (const auto gateway = weak.lock()) gateway->restatePinnedMessage(pinnedMessage);
    }
}

std::shared_ptr<GetChatPinnedMessage> GetAValidChatPinnedMessageFactoryStub::make() {
    // The stub gateway answers every subscribe at once with its fixed text and keeps nobody.
    return std::make_shared<GetChatPinnedMessage>(
        std::make_shared<NonEmptyChatPinnedMessageGatewayStub>());
}

}  // namespace tarsio
