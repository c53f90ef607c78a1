#pragma once

// Where the chat keeps the show's latest pinned message, so that a screen opened later hears it at
// once. One storage serves every use case of one pinned-message factory.

#include <QString>

#include <optional>

namespace tarsio {

class ChatMessageStorage {
public:
    virtual ~ChatMessageStorage() = default;
    virtual void save(const QString& pinnedMessage) = 0;
    // The show has no pinned message any more.
    virtual void clear() = 0;
    [[nodiscard]] virtual std::optional<QString> getPinnedMessage() const = 0;
};

// Holds nothing until the first save, then the latest text (an empty one included) until cleared.
class InMemoryChatMessageStorage : public ChatMessageStorage {
public:
    InMemoryChatMessageStorage() = default;

    [[nodiscard]] virtual const std::optional<QString>& pinnedMessage() const {
        return pinnedMessage_;
    }
    virtual void setPinnedMessage(std::optional<QString> pinnedMessage) {
        pinnedMessage_ = std::move(pinnedMessage);
    }

    void save(const QString& pinnedMessage) override { setPinnedMessage(pinnedMessage); }
    void clear() override { setPinnedMessage(std::nullopt); }
    [[nodiscard]] std::optional<QString> getPinnedMessage() const override {
        return pinnedMessage();
    }

private:
    std::optional<QString> pinnedMessage_;
};

}  // namespace tarsio
