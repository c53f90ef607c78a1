// The chat: its panel over the show with the pinned message and a long conversation, and the
// preview button with the latest lines on the live show screen.
#include "content.h"
#include "gallery.h"
#include "overlays_scenery.h"

#include <tarsio/chat/chat_controller.h>
#include <tarsio/chat/chat_message_sender.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/overlays/feedback_popup_view_controller.h>
#include <tarsio/overlays/popup_panel_controller.h>

#include <QCoreApplication>

namespace {

using namespace tarsio;

// Lets the window deliver the sizes it holds back until it is shown, and runs the layout passes
// they ask for, as a phone does within a frame.
void settle(gallery::Page& page) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        page.advance(0);
    }
}

// A busy show's conversation: short and long lines, several languages, an emoji or two.
std::shared_ptr<ChatDataSource> conversation() {
    const char* lines[][2] = {
        {"Mali", "Hello from Chiang Mai!"},
        {"Niran", "Can't wait for the Trail Grip"},
        {"Ploy", "We're live! 🎉"},
        {"Ken", "Is the overshirt true to size?"},
        {"Host Anna", "Yes, it fits as usual. Size up if you like a relaxed look."},
        {"Somchai", "สวัสดีครับ ส่งฟรีไหมครับ"},
        {"Mali", "Got that one right :)"},
        {"Dewi", "Ada ukuran S?"},
        {"Niran", "Trail Grip price dropped!"},
        {"Aung", "ဈေးနှုန်း ဘယ်လောက်လဲ"},
        {"Wing", "請問有冇深藍色？"},
        {"Ploy",
         "I ordered the tote last week and it arrived in two days, the canvas is really thick and "
         "the inside pocket fits my laptop charger. Definitely getting the navy one too!"},
        {"Ken", "Same here 👍"},
        {"Host Anna", "Navy is back in stock, and the code LIVE50 works on it tonight."},
        {"Dewi", "Thank you!!"},
        {"Somchai", "สั่งแล้วครับ 😊"},
        {"Mali", "Does the beanie come in grey?"},
        {"Niran", "What is the return policy?"},
        {"Host Anna", "30 days, free returns in store or by post."},
        {"Ploy", "Is the S size of the overshirt back?"},
    };
    std::vector<std::shared_ptr<ChatMessage>> messages;
    for (int round = 0; round < 3; ++round) {
        for (const auto& line : lines) {
            messages.push_back(std::make_shared<ChatMessage>(QString::fromUtf8(line[0]),
                                                             QString::fromUtf8(line[1])));
        }
    }
    // Last, so that the panel opens on them.
    for (const auto& [name, text] : gallery::addedChatLines())
        messages.push_back(std::make_shared<ChatMessage>(name, text));
    return std::make_shared<ChatDataSource>(std::move(messages));
}

ChatController* presentChat(gallery::Page& page, std::shared_ptr<ChatDataSource> list) {
    auto* screen = new gallery::StillScreen();
    page.window().setRootViewController(screen);
    page.show();
    ChatController::setGetChatPinnedMessageFactory(
        std::make_shared<DefaultGetChatPinnedMessageFactory>(
            nullptr,
            gallery::shown(QStringLiteral(
                "Free shipping on everything tonight. Use code LIVE50 at checkout!"))));
    auto* chat = new ChatController();
    chat->loadViewIfNeeded();
    chat->setDataSource(std::move(list));
    auto* panel = new PopupPanelController(screen);
    panel->maximizingDisabled = true;
    panel->dismissOnTapOutside = true;
    panel->panelMinimumHeight = 300;
    panel->present(screen, chat, chat->tableView(), false);
    // The panel takes its size as the window lays it out, well within the 0.15 s the chat waits
    // before it scrolls to its last line.
    settle(page);
    page.advance(0.5);
    return chat;
}

}  // namespace

TARSIO_GALLERY_PAGE(chatPanel, "chat-panel",
                    "Chat panel over the show: pinned message, a long conversation, the input "
                    "field empty and with text, a line that did not go out, no pinned message") {
    ChatController* chat = presentChat(page, conversation());
    page.capture(QStringLiteral("pinned"));

    chat->inputField()->textField()->setText(QStringLiteral("Does it come in navy?"));
    chat->inputField()->textDidChange();
    settle(page);
    page.capture(QStringLiteral("typing"));

    // A line that cannot go out (no show yet): the toast over the show, the text back in the field.
    ChatMessageSender sender(chat->dataSource());
    sender.attach(chat);
    chat->onMessageSend = [&sender](const QString& text) {
        sender.send(text, nullptr, nullptr, nullptr);
    };
    chat->inputField()->onTapped();
    settle(page);
    page.advance(0.3);
    page.capture(QStringLiteral("send-failed"));
    page.advance(FeedbackPopupViewController::kDisplayDuration);
    settle(page);

    chat->hideChatPinnedMessage();
    settle(page);
    page.capture(QStringLiteral("no-pin"));
    ChatController::setGetChatPinnedMessageFactory(nullptr);
}

TARSIO_GALLERY_PAGE(chatPreview, "chat-preview",
                    "Chat preview button on the live show screen: the latest lines beside the "
                    "chat bubble, under the pinned message") {
    auto* screen = new LiveShowController(&page.window());
    screen->loadViewIfNeeded();
    screen->setTitle(gallery::shown(QStringLiteral("Autumn Sale Live with Ploy")));
    // The show's picture: a studio still in the video's place.
    gallery::add(*screen->videoController()->view(), new gallery::ShowStill(),
                 gallery::screenBounds());
    page.window().setRootViewController(screen);
    screen->start(false);
    screen->setViewers(gallery::shownCount(1248));
    screen->setLikesCount(gallery::shownCount(3420));
    page.show();
    screen->display(gallery::shown(QStringLiteral("Free shipping on every order tonight only")));
    screen->setChatDataSource(conversation());
    page.advance(0.5);
    settle(page);
    page.capture();
}
