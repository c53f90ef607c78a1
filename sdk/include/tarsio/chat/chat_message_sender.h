#pragma once

#include <tarsio/backend/live_show_models.h>
#include <tarsio/backend/response_models.h>
#include <tarsio/chat/chat_data_source.h>
#include <tarsio/core/api_manager.h>
#include <tarsio/platform/lifetime.h>
#include <tarsio/platform/view_controller.h>

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tarsio {

class ChatController;

// How a line the user typed ended: it went out, the backend or the network failed it, or it was
// refused before any request (no API manager, show or profile yet, or no chat list).
enum class ChatSendResult { sent, failed, refused };

// Sends the lines the user types in the chat: what the entry object runs from its chat screen's
// onMessageSend. It makes sure a line that does not go out never looks sent and is never lost.
//
//     sender = std::make_unique<ChatMessageSender>(chatDataSource);
//     sender->toastHost = liveShowController;             // where to tell a failure, chat closed
//     chat->onMessageSend = [..](const QString& text) {
//         sender->send(text, core->apiManager(), liveShow, profile,
//                      [..](ChatSendResult result) { /* the message analytics event */ });
//     };
//     sender->attach(chat);
//
// A send appends the user's line (the profile's name, the text, isSelf) to the list at once, so
// it shows in the chat and its preview, then posts it to the show's chat under the user's id. The
// backend relays it to every viewer through the socket, this one included; the entry object
// skips the user's own lines there, so the line shows once.
//
// When the post fails the line leaves the list again, the user is told with the library's toast
// and the text goes back into the chat's input field. With no chat open by then (the attached one
// has left its panel, or none is attached), the toast shows over toastHost and the text waits for
// the next chat attached, with any other line that fails meanwhile. A send refused for want of a
// show or profile is told and kept the same way, and nothing is appended or posted. The user's
// line is kept in the list as ChatCell::keptLine keeps a line; the whole text is posted.
class ChatMessageSender {
public:
    explicit ChatMessageSender(std::shared_ptr<ChatDataSource> chatDataSource);
    ChatMessageSender(const ChatMessageSender&) = delete;
    ChatMessageSender& operator=(const ChatMessageSender&) = delete;

    [[nodiscard]] const std::shared_ptr<ChatDataSource>& chatDataSource() const {
        return chatDataSource_;
    }

    // Where a failure is told while no chat screen is attached (the live show screen).
    QPointer<platform::ViewController> toastHost;

    // The chat screen now open. A text that failed while none was open goes back into its field.
    void attach(ChatController* screen);
    [[nodiscard]] ChatController* attachedScreen() const { return screen_; }
    // Text that failed while no chat was open, waiting for the next one: the lines in the order
    // they were sent, whatever order their answers came in, a space between them.
    [[nodiscard]] std::optional<QString> unsentText() const;
    // How the line sent last ended: none while it is on its way (and before the first send). For
    // whoever watches the chat without a completion of its own, as the demo's walk does.
    [[nodiscard]] std::optional<ChatSendResult> lastResult() const { return lastResult_; }

    // `completion` runs once: at once when refused, else when the post has completed (never once
    // the sender is gone).
    void send(const QString& text, const std::shared_ptr<core::APIManager>& api,
              const std::shared_ptr<LiveShow>& show,
              const std::shared_ptr<ProfileResponse>& profile,
              std::function<void(ChatSendResult)> completion = {});

    // The toast's text, from the library's string table.
    [[nodiscard]] static QString failureMessage();

private:
    // `order`: the line's place among the sends.
    void didFail(std::uint64_t order, const QString& text);

    std::shared_ptr<ChatDataSource> chatDataSource_;
    QPointer<ChatController> screen_;
    std::uint64_t sent_ = 0;
    std::map<std::uint64_t, QString> unsent_;  // by the order of their sends
    std::optional<ChatSendResult> lastResult_;
    platform::Lifetime lifetime_;
};

}  // namespace tarsio
