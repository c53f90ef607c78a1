#pragma once

#include <tarsio/chat/chat_data_source.h>
#include <tarsio/chat/chat_input_field.h>
#include <tarsio/chat/get_chat_pinned_message.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/view_controller.h>

#include <QString>

#include <functional>
#include <memory>

namespace tarsio {

namespace Ui {
// The interface file "ChatController": on white, the pinned-message banner along the top (a pale
// purple rounded strip with a pin and the text, up to three lines), the list of lines under it,
// and the input field along the bottom.
struct ChatController {
    platform::View* chatPinnedMessageContainer = nullptr;
    platform::Label* chatPinnedMessageLabel = nullptr;
    platform::TableView* tableView = nullptr;
    ChatInputField* inputField = nullptr;

    void setupUi(platform::View* root);
    // Places everything in `bounds`; the list starts under the banner while the banner shows.
    void layout(const QRectF& bounds) const;
};
}  // namespace Ui

// The chat screen, shown in the sliding bottom panel over the live show: the show's lines, the
// input field and the pinned-message banner.
//
// The entry object opens it so, making a new screen for every opening:
//
//     auto* chat = new ChatController();
//     chat->loadViewIfNeeded();                   // subscribes to the pinned message
//     chat->setDataSource(chatDataSource);        // the entry object's list
//     chat->onMessageSend = [..](const QString& text) { sender->send(text, ...); };
//     sender->attach(chat);                       // see chat_message_sender.h
//     panel->present(liveShow, chat, chat->tableView(), true);
//
// The list is not the screen's own: it observes it, reloads on every change and, 0.15 s later,
// scrolls to the last line. The observer is bound to the screen: it moves to a new list when the
// list is replaced and ends when the screen goes, as does the pinned-message subscription with
// its socket listener. Once the view has gone (with the live show screen it was shown on, before
// the screen is let go) neither acts any more. The table reuses its rows, so a show of 100,000
// lines costs what one of 10 does on screen. No row is taller than the list: a line that would
// make it so shows the lines that fit, the last ending in "…", and when the list changes height
// (the banner comes, goes or changes, the keyboard moves the panel) such rows are measured again,
// a reader scrolled back keeping the row at the list's top edge.
//
// Every operation other than construction needs the view loaded; everything runs on the main
// thread.
class ChatController : public platform::ViewController, public platform::TableViewDataSource {
    Q_OBJECT

public:
    // Seconds from a change of the list to the scroll to its last line.
    static constexpr double kScrollDelay = 0.15;
    static constexpr double kEstimatedRowHeight = 44;

    explicit ChatController(QObject* parent = nullptr);
    ~ChatController() override;

    // Makes each screen's pinned-message use case on its first use. Empty until the entry object
    // sets the show's factory; a screen loaded without one shows no banner (and says so once).
    static std::shared_ptr<GetChatPinnedMessageFactory> getChatPinnedMessageFactory();
    static void setGetChatPinnedMessageFactory(
        std::shared_ptr<GetChatPinnedMessageFactory> factory);

    // The outlets, connected when the view loads.
    [[nodiscard]] platform::TableView* tableView() const { return ui_.tableView; }
    [[nodiscard]] ChatInputField* inputField() const { return ui_.inputField; }
    [[nodiscard]] platform::View* chatPinnedMessageContainer() const {
        return ui_.chatPinnedMessageContainer;
    }
    [[nodiscard]] platform::Label* chatPinnedMessageLabel() const {
        return ui_.chatPinnedMessageLabel;
    }

    // Made by the class-level factory on first use, then kept; null without a factory.
    std::shared_ptr<GetChatPinnedMessage> getChatPinnedMessage();

    [[nodiscard]] const std::shared_ptr<ChatDataSource>& dataSource() const { return dataSource_; }
    // Stops observing the old list, reloads the table and observes the new one.
    void setDataSource(std::shared_ptr<ChatDataSource> dataSource);

    // Called once per send with the text exactly as typed (the field has emptied itself).
    std::function<void(const QString& text)> onMessageSend;

    // Shows the banner with the text (an empty text still shows it).
    virtual void display(const QString& chatPinnedMessage);
    virtual void hideChatPinnedMessage();
    // 0.15 s from now, scrolls to the last line at the bottom, when there is one; nothing when
    // the screen or its view has gone by then.
    virtual void scrollToTheLastMessage(bool animated);
    virtual void setupTableView();

    // A line the user typed did not go out: tells the user with the library's toast (`reason`)
    // and restores the text.
    virtual void messageDidFailToSend(const QString& text, const QString& reason);
    // Puts the text back into the input field, ahead of anything typed since, so nothing typed is
    // lost. The field is refilled on the next pass, after the send that emptied it has finished.
    void restoreUnsentText(const QString& text);

    // TableViewDataSource.
    int numberOfRows(platform::TableView& table) override;
    platform::TableViewCell* cellForRow(platform::TableView& table, int row) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

protected:
    void loadView() override;

private:
    // The list's table; none before the view loads or once it has gone.
    [[nodiscard]] platform::TableView* table() const {
        return isViewLoaded() ? ui_.tableView : nullptr;
    }
    // Whether a row of the list may have been cut to a list `height` points high, or may be cut
    // to it.
    [[nodiscard]] bool hasRowsNear(double height) const;

    Ui::ChatController ui_;
    std::shared_ptr<GetChatPinnedMessage> getChatPinnedMessage_;
    std::shared_ptr<ChatDataSource> dataSource_;
    platform::TimerHandle pendingScroll_;  // the one scroll to the last line that waits
};

}  // namespace tarsio
