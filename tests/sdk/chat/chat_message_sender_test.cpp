// Sending a line from the chat: what goes into the list and out to the backend, and how a line
// that does not go out is told and kept.
#include <gtest/gtest.h>

#include <tarsio/chat/chat_controller.h>
#include <tarsio/chat/chat_message_sender.h>
#include <tarsio/overlays/feedback_popup_view_controller.h>

#include <QJsonDocument>

#include "chat_test_support.h"
#include "support/fake_http_adapter.h"

using namespace tarsio;

namespace {

// The live-show screen is the window's root. The show id and the profile's client user id end up
// in the request body. The list starts with two lines and is shared by the sender and every chat
// it attaches to.
class ChatSending : public ::testing::Test, protected test::ChatFixture {
protected:
    void SetUp() override {
        show->id = QStringLiteral("show-42");
        profile->name = QStringLiteral("Ploy");
        profile->clientUserId = QStringLiteral("host-user-7");
        window.setRootViewController(liveShow);
        settle();
    }
    // The pinned-message factory is a static setting on ChatController that `openChat` installs.
    // Clearing it here stops it from carrying over into later tests.
    void TearDown() override { ChatController::setGetChatPinnedMessageFactory(nullptr); }

    // The stub factory is installed before the chat opens. The chat's sends are routed to `send`,
    // and the sender is attached. An `owner` keeps the chat alive after it closes.
    ChatController* openChat(QObject* owner = nullptr) {
        ChatController::setGetChatPinnedMessageFactory(
            std::make_shared<GetAValidChatPinnedMessageFactoryStub>());
        auto* chat = test::openChat(liveShow, list, owner);
        chat->onMessageSend = [this](const QString& text) { send(text); };
        sender.attach(chat);
        settle();
        return chat;
    }
    // `send` reads `show` and `profile` at the moment it is called, so a test that resets either
    // one changes only the sends that follow.
    void send(const QString& text) {
        sender.send(text, api, show, profile, [this](ChatSendResult r) { results.push_back(r); });
    }
    // Types into the chat's field and sends with the return key.
    void type(ChatController* chat, const QString& text) {
        test::typeInto(chat->inputField()->textField(), text);
        test::pressKey(chat->inputField()->textField(), Qt::Key_Return);
    }
    int toastsShowing() const {
        return static_cast<int>(liveShow->findChildren<FeedbackPopupViewController*>().size());
    }
    QString toastText() const {
        const auto toasts = liveShow->findChildren<FeedbackPopupViewController*>();
        // This returns an empty string when no toast is showing or the last toast has no message.
        return toasts.isEmpty() ? QString() : toasts.last()->message().value_or(QString());
    }
    std::vector<QString> listTexts() const {
        std::vector<QString> texts;
        for (const auto& line : list->items()) texts.push_back(line->text);
        return texts;
    }

    // The fake adapter answers requests from a queue filled by `enqueueJSON` or `enqueueError`.
    // Once `holdAnswers(true)` is set, answers wait until `deliver` is called.
    std::shared_ptr<test::FakeHTTPAdapter> http = std::make_shared<test::FakeHTTPAdapter>();
    std::shared_ptr<core::APIManager> api =
        std::make_shared<core::APIManager>(http, QUrl(QStringLiteral("https://api.test/")));
    std::shared_ptr<LiveShow> show = std::make_shared<LiveShow>();
    std::shared_ptr<ProfileResponse> profile = std::make_shared<ProfileResponse>();
    std::shared_ptr<ChatDataSource> list = std::make_shared<ChatDataSource>(test::chatLines(2));
    ChatMessageSender sender{list};
    platform::ViewController* liveShow = new platform::ViewController();
    std::vector<ChatSendResult> results;
};

TEST_F(ChatSending, ALineShowsAtOnceAndGoesOutUnderTheUsersId) {
    auto* chat = openChat();
    // The answer is queued before the line is typed, but its completion runs only when
    // `runCompletions` is called.
    http->enqueueJSON(200, R"({"data":{"sent":true}})");
    type(chat, QStringLiteral("Is the S size back?"));

    // The line is added at once, taking the list from its two starting lines to three, before any
    // answer arrives.
    ASSERT_EQ(list->count(), 3);
    const auto line = list->items().back();
    EXPECT_EQ(line->name, QStringLiteral("Ploy"));
    EXPECT_EQ(line->text, QStringLiteral("Is the S size back?"));
    EXPECT_TRUE(line->isSelf);
    EXPECT_TRUE(results.empty());  // under way
    // `lastResult` has no value while a send is still in progress.
    EXPECT_FALSE(sender.lastResult());

    http->runCompletions();
    settle();
    EXPECT_EQ(results, std::vector<ChatSendResult>{ChatSendResult::sent});
    EXPECT_EQ(sender.lastResult(), ChatSendResult::sent);
    ASSERT_EQ(http->requests().size(), 1u);
    const auto body = QJsonDocument::fromJson(*http->requests()[0].body).object();
    EXPECT_EQ(http->requests()[0].url.path(), QStringLiteral("/v1/shows/broadcast/message"));
    EXPECT_EQ(body.value(QStringLiteral("sender_id")).toString(), QStringLiteral("host-user-7"));
    EXPECT_EQ(body.value(QStringLiteral("show_id")).toString(), QStringLiteral("show-42"));
    EXPECT_EQ(body.value(QStringLiteral("message")).toString(),
              QStringLiteral("Is the S size back?"));
    // On success the line stays in the list, no toast appears, and the field remains empty.
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(toastsShowing(), 0);
    EXPECT_TRUE(chat->inputField()->textField()->text().isEmpty());
}

TEST_F(ChatSending, AFailedLineLeavesTheListIsToldAndGoesBackIntoTheField) {
    auto* chat = openChat();
    // Holding answers keeps the failure back, so more text can be typed while the send is still
    // waiting.
    http->holdAnswers(true);
    http->enqueueJSON(500, R"({"error":{"message":"down"}})");
    type(chat, QStringLiteral("Is the S size back?"));
    ASSERT_EQ(list->count(), 3);
    // Typed on while it was under way.
    test::typeInto(chat->inputField()->textField(), QStringLiteral("and M?"));

    http->deliver();
    settle();
    EXPECT_EQ(results, std::vector<ChatSendResult>{ChatSendResult::failed});
    EXPECT_EQ(sender.lastResult(), ChatSendResult::failed);
    // The failed line is removed, leaving only the two starting lines.
    EXPECT_EQ(listTexts(),
              (std::vector<QString>{QStringLiteral("line 0"), QStringLiteral("line 1")}));
    EXPECT_EQ(toastsShowing(), 1);
    EXPECT_EQ(toastText(), ChatMessageSender::failureMessage());
    EXPECT_NE(toastText(), QStringLiteral("Chat_SendFailed_Text"));  // read from the string table
    // The failed text goes back in front of what was typed since, joined with a single space: "Is
    // the S size back?" plus "and M?".
    EXPECT_EQ(chat->inputField()->textField()->text(),
              QStringLiteral("Is the S size back? and M?"));
    EXPECT_TRUE(chat->inputField()->sendButton()->isEnabled());

    // The toast goes by itself.
    advance(FeedbackPopupViewController::kDisplayDuration + 0.1);
    EXPECT_EQ(toastsShowing(), 0);

    // Sent again: no outcome while it is on its way.
    http->enqueueJSON(200, "{}");
    // Return sends the restored text again. The line is added once more and `lastResult` is
    // cleared until the new answer arrives.
    test::pressKey(chat->inputField()->textField(), Qt::Key_Return);
    EXPECT_EQ(list->count(), 3);
    EXPECT_FALSE(sender.lastResult());
}

TEST_F(ChatSending, ASendWithoutShowOrProfileIsRefusedTheSameWay) {
    auto* chat = openChat();
    struct Case {
        const char* name;
        bool withShow;
        bool withProfile;
    };
    for (const Case& c : {Case{"no show yet", false, true}, Case{"no profile yet", true, false}}) {
        // Copies keep the show and profile, so they can be restored at the end of each round.
        auto keptShow = show;
        auto keptProfile = profile;
        if (!c.withShow) show.reset();
        if (!c.withProfile) profile.reset();
        results.clear();
        type(chat, QStringLiteral("hello"));
        settle();
        EXPECT_EQ(results, std::vector<ChatSendResult>{ChatSendResult::refused}) << c.name;
        EXPECT_EQ(sender.lastResult(), ChatSendResult::refused) << c.name;
        // A refused send adds no line, makes no request, leaves the typed text in place, and shows
        // at least one toast.
        EXPECT_EQ(list->count(), 2) << c.name;
        EXPECT_TRUE(http->requests().empty()) << c.name;
        EXPECT_EQ(chat->inputField()->textField()->text(), QStringLiteral("hello")) << c.name;
        EXPECT_GE(toastsShowing(), 1) << c.name;
        // Emptying the field means the next round types "hello" into an empty field rather than
        // adding to the old text.
        chat->inputField()->textField()->setText(QString());
        show = keptShow;
        profile = keptProfile;
    }
}

TEST_F(ChatSending, ALineThatFailsAfterTheChatClosedWaitsForTheNextChat) {
    auto* chat = openChat();
    http->holdAnswers(true);
    http->enqueueError(core::HTTPAdapterError::transport(QStringLiteral("offline")));
    type(chat, QStringLiteral("Is the S size back?"));
    // This chat has no owner, so once it is closed it goes on the next pass.
    test::closeChat(chat);
    settle();

    // With the chat gone, `toastHost` tells the sender where to show the failure.
    sender.toastHost = liveShow;
    http->deliver();
    settle();
    EXPECT_EQ(results, std::vector<ChatSendResult>{ChatSendResult::failed});
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(toastsShowing(), 1);  // told over the live show
    // The failed text is kept in `unsentText` until another chat opens.
    EXPECT_EQ(sender.unsentText(), QStringLiteral("Is the S size back?"));

    auto* next = openChat();
    // Opening the next chat puts the kept text into its field and clears `unsentText`.
    EXPECT_EQ(next->inputField()->textField()->text(), QStringLiteral("Is the S size back?"));
    EXPECT_FALSE(sender.unsentText());
}

// The panel keeps the chat it closed until the next one opens: two lines that fail after it has
// closed wait for the next chat all the same, both of them, in the order they were sent whatever
// order their answers come in.
TEST_F(ChatSending, TwoLinesThatFailAfterTheChatClosedBothComeBackInTheOrderSent) {
    // With the panel as owner, the closed chat stays alive, which lets the test check that its
    // field is not refilled.
    QObject panel;
    auto* chat = openChat(&panel);
    http->holdAnswers(true);
    http->enqueueJSON(503, R"({"error":{"message":"busy"}})");
    http->enqueueError(core::HTTPAdapterError::transport(QStringLiteral("offline")));
    type(chat, QStringLiteral("Is the S size back?"));
    type(chat, QStringLiteral("And in blue?"));
    ASSERT_EQ(list->count(), 4);
    test::closeChat(chat);
    settle();
    sender.toastHost = liveShow;

    // The answer to the second line arrives first, then the answer to the first. Even so, the kept
    // text follows the order the lines were sent, joined with a space.
    ASSERT_TRUE(http->deliverNewest());
    ASSERT_TRUE(http->deliverNext());
    settle();
    EXPECT_EQ(results,
              (std::vector<ChatSendResult>{ChatSendResult::failed, ChatSendResult::failed}));
    EXPECT_EQ(list->count(), 2);
    EXPECT_GE(toastsShowing(), 1);  // told over the live show
    EXPECT_EQ(sender.unsentText(), QStringLiteral("Is the S size back? And in blue?"));
    EXPECT_TRUE(chat->inputField()->textField()->text().isEmpty());  // not into the closed one

    auto* next = openChat(&panel);
    EXPECT_EQ(next->inputField()->textField()->text(),
              QStringLiteral("Is the S size back? And in blue?"));
    EXPECT_FALSE(sender.unsentText());
}

TEST_F(ChatSending, AnAnswerAfterTheSenderIsGoneReachesNothing) {
    http->holdAnswers(true);
    http->enqueueJSON(500, "{}");
    {
        // This sender is destroyed at the end of the block while its request is still being held.
        ChatMessageSender shortLived(list);
        shortLived.send(QStringLiteral("bye"), api, show, profile,
                        [this](ChatSendResult r) { results.push_back(r); });
        EXPECT_EQ(list->count(), 3);
    }
    http->deliver();
    settle();
    // The answer arrives after the sender is gone, so its callback never runs and nothing is
    // recorded.
    EXPECT_TRUE(results.empty());
}

}  // namespace
