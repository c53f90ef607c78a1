/*
 * Sends a chat line for the viewer and shows it in the list before the backend answers, taking it
 * out again if the send fails. Each send gets a running order number. A failed text goes back to
 * the attached chat screen while that screen still sits in its panel; otherwise it is shown as a
 * toast and kept until a screen attaches and receives all kept texts at once.
 */
#include <tarsio/chat/chat_message_sender.h>

#include <tarsio/backend/requests.h>
#include <tarsio/chat/chat_cell.h>
#include <tarsio/chat/chat_controller.h>
#include <tarsio/foundation/localizable.h>
#include <tarsio/overlays/feedback_popup_view_controller.h>

#include <QStringList>

#include <algorithm>

namespace tarsio {

ChatMessageSender::ChatMessageSender(std::shared_ptr<ChatDataSource> chatDataSource)
    : chatDataSource_(std::move(chatDataSource)) {}

QString ChatMessageSender::failureMessage() {
    return localized(QStringLiteral("Chat_SendFailed_Text"));
}

void ChatMessageSender::attach(ChatController* screen) {
    screen_ = screen;
    // Detaching with null only forgets the screen; kept texts wait for the next screen.
    if (screen == nullptr || unsent_.empty()) return;
    const std::optional<QString> text = unsentText();
    // Emptied before the screen is given the text, so a later attach does not restore the same
    // texts again.
    unsent_.clear();
    screen->restoreUnsentText(*text);
}

std::optional<QString> ChatMessageSender::unsentText() const {
    if (unsent_.empty()) return std::nullopt;
    QStringList texts;
    for (const auto& [sent, text] : unsent_) texts.push_back(text);
    // Kept texts are joined by one space: kept "see" and "you" come back as "see you".
    return texts.join(QLatin1Char(' '));
}

void ChatMessageSender::send(const QString& text, const std::shared_ptr<core::APIManager>& api,
                             const std::shared_ptr<LiveShow>& show,
                             const std::shared_ptr<ProfileResponse>& profile,
                             std::function<void(ChatSendResult)> completion) {
    // Numbered even when refused, so each failure has its own key among the kept texts.
    const std::uint64_t order = sent_++;
    if (!api || !show || !profile || !chatDataSource_) {
        lastResult_ = ChatSendResult::refused;
        didFail(order, text);
        if (completion) completion(ChatSendResult::refused);
        return;
    }
    // Cleared while the send is in flight: no result is known until the backend answers.
    lastResult_.reset();
    std::shared_ptr<ChatMessage> line = ChatCell::keptLine(profile->name, text, true);
    chatDataSource_->append(line);
    const platform::Lifetime::Watch life = lifetime_.watch();
    sendMessage(*api, text, show->id, *profile,
                [this, life, line, order, text,
                 completion = std::move(completion)](const FlagResult& result) {
                    // The sender may be gone by the time the backend answers; then neither the
                    // list nor the completion is touched.
                    if (life.ended()) return;
                    const bool sent = result.has_value();
                    if (!sent) {
                        // The line must not look sent: it leaves the list (wherever it is by now).
                        std::vector<std::shared_ptr<ChatMessage>> items = chatDataSource_->items();
                        // Found by pointer, not by text, so an earlier line with the same words
                        // stays.
                        const auto it = std::find(items.begin(), items.end(), line);
                        if (it != items.end()) {
                            items.erase(it);
                            chatDataSource_->setItems(std::move(items));
                        }
                        didFail(order, text);
                    }
                    lastResult_ = sent ? ChatSendResult::sent : ChatSendResult::failed;
                    if (completion)
                        completion(sent ? ChatSendResult::sent : ChatSendResult::failed);
                });
}

void ChatMessageSender::didFail(std::uint64_t order, const QString& text) {
    // A chat that has left its panel (closing, or closed and kept by the panel until the next one
    // opens) takes no text back: its field goes with it.
    if (screen_ && screen_->parent() != nullptr) {
        screen_->messageDidFailToSend(text, failureMessage());
        return;
    }
    Toast::show(toastHost, failureMessage());
    unsent_.emplace(order, text);
}

}  // namespace tarsio
