// The chat against the local show server over loopback: a line typed in the chat goes out through
// the REST call under the user's id and comes back once through the socket; a line the server
// refuses is told and kept; the show's pinned message and a pin sent during the show reach the
// banner; every row in sight is drawn under it.
#include <gtest/gtest.h>

#include <tarsio/backend/requests.h>
#include <tarsio/chat/chat_cell.h>
#include <tarsio/chat/chat_controller.h>
#include <tarsio/chat/chat_message_sender.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/overlays/feedback_popup_view_controller.h>
#include <tarsio/showserver/show_server.h>

#include <QElapsedTimer>

#include "chat_test_support.h"
#include "show-server/show_server_fixture.h"
#include "support/test_support.h"

using namespace tarsio;

namespace {

class ChatOnTheShowServer : public ::testing::Test, protected test::ChatFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        core = showserver::test::signedInCore(server, QStringLiteral("host-user-7"),
                                              QStringLiteral("Ploy"));
        ASSERT_TRUE(core);
        api = core->apiManager();
        socket = core->socketManager();

        bool loaded = false;
        loadProfile(*api, [&](ProfileResult p) {
            profile = p ? *p : nullptr;
            loaded = true;
        });
        ASSERT_TRUE(waitUntil([&] { return loaded; }));
        ASSERT_TRUE(profile);
        loaded = false;
        loadUpcoming(*api, [&](UpcomingResult r) {
            if (r) show = (*r)->show;
            loaded = true;
        });
        ASSERT_TRUE(waitUntil([&] { return loaded; }));
        ASSERT_TRUE(show);

        // As the entry object does: the show's lines from other viewers join the list.
        socket->listen(QStringLiteral("chat_message"), [this](const core::SocketEvent& event) {
            const QJsonObject line = event.object();
            ++relayed;
            if (line.value(QStringLiteral("sender_id")).toString() == profile->clientUserId) {
                ++relayedOwn;
                return;
            }
            list->append(
                std::make_shared<ChatMessage>(line.value(QStringLiteral("name")).toString(),
                                              line.value(QStringLiteral("message")).toString()));
        });
        window.setRootViewController(liveShow);
        settle();
    }
    void TearDown() override {
        ChatController::setGetChatPinnedMessageFactory(nullptr);
        core::CoreEnvironment::reset();
    }

    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = test::kRealTimeWaitMs) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs) return false;
            clock.flush();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // Opens a chat as the entry object does, with the one factory it makes for the show.
    ChatController* openChat() {
        if (!ChatController::getChatPinnedMessageFactory()) {
            const std::optional<QString> pinned =
                show->pinMessage ? std::optional<QString>(show->pinMessage->message())
                                 : std::nullopt;
            ChatController::setGetChatPinnedMessageFactory(
                std::make_shared<DefaultGetChatPinnedMessageFactory>(socket, pinned));
        }
        auto* chat = test::openChat(liveShow, list);
        chat->onMessageSend = [this](const QString& text) {
            sender.send(text, api, show, profile,
                        [this](ChatSendResult r) { results.push_back(r); });
        };
        sender.attach(chat);
        settle();
        return chat;
    }

    showserver::ShowServer server;
    std::unique_ptr<core::TarsioCore> core;
    std::shared_ptr<core::APIManager> api;
    std::shared_ptr<core::SocketManager> socket;
    std::shared_ptr<ProfileResponse> profile;
    std::shared_ptr<LiveShow> show;
    std::shared_ptr<ChatDataSource> list = std::make_shared<ChatDataSource>();
    ChatMessageSender sender{list};
    platform::ViewController* liveShow = new platform::ViewController();
    std::vector<ChatSendResult> results;
    int relayed = 0;
    int relayedOwn = 0;
};

TEST_F(ChatOnTheShowServer, ATypedLineGoesOutUnderTheUsersIdAndComesBackOnce) {
    auto* chat = openChat();
    test::typeInto(chat->inputField()->textField(),
                   QStringLiteral("สวัสดีค่ะ 👋 Is the S size back?"));
    test::pressKey(chat->inputField()->textField(), Qt::Key_Return);
    EXPECT_EQ(list->count(), 1);  // shown at once

    ASSERT_TRUE(waitUntil([&] { return !results.empty() && relayed > 0; }));
    EXPECT_EQ(results, std::vector<ChatSendResult>{ChatSendResult::sent});
    const auto posted = std::find_if(
        server.requests().begin(), server.requests().end(),
        [](const auto& r) { return r.path == QStringLiteral("/v1/shows/broadcast/message"); });
    ASSERT_NE(posted, server.requests().end());
    EXPECT_EQ(posted->status, 200);
    const QJsonObject body = posted->jsonBody();
    EXPECT_EQ(body.value(QStringLiteral("sender_id")).toString(), QStringLiteral("host-user-7"));
    EXPECT_EQ(body.value(QStringLiteral("show_id")).toString(), show->id);
    EXPECT_EQ(body.value(QStringLiteral("message")).toString(),
              QStringLiteral("สวัสดีค่ะ 👋 Is the S size back?"));

    // Another viewer's line, relayed the same way, joins the list. It goes out on the same socket
    // after the user's own line, so a second copy of that would have come before it.
    server.broadcast(QStringLiteral("chat_message"),
                     QJsonObject{{QStringLiteral("sender_id"), QStringLiteral("viewer-mali")},
                                 {QStringLiteral("name"), QStringLiteral("Mali")},
                                 {QStringLiteral("message"), QStringLiteral("M is back too")},
                                 {QStringLiteral("profile_url"), QString()}});
    ASSERT_TRUE(waitUntil([&] { return relayed == 2; }));
    EXPECT_EQ(relayedOwn, 1);
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->items()[0]->isSelf);
    EXPECT_FALSE(list->items()[1]->isSelf);
    EXPECT_EQ(chat->tableView()->numberOfRows(), 2);
    auto* own = qobject_cast<ChatCell*>(chat->tableView()->cellForRow(0));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->nameLabel()->text(), QStringLiteral("Ploy:"));
    EXPECT_EQ(own->chatLabel()->text(), QStringLiteral("สวัสดีค่ะ 👋 Is the S size back?"));
}

TEST_F(ChatOnTheShowServer, ALineTheServerRefusesIsToldAndGoesBackIntoTheField) {
    // Spaces count as text in the field, but the show server takes no empty line.
    auto* chat = openChat();
    test::typeInto(chat->inputField()->textField(), QStringLiteral("   "));
    test::pressKey(chat->inputField()->textField(), Qt::Key_Return);
    EXPECT_EQ(list->count(), 1);

    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<ChatSendResult>{ChatSendResult::failed});
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().back().status, 400);
    EXPECT_EQ(list->count(), 0);
    settle();
    EXPECT_EQ(chat->inputField()->textField()->text(), QStringLiteral("   "));
    const auto toasts = liveShow->findChildren<FeedbackPopupViewController*>();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.front()->message(), ChatMessageSender::failureMessage());
}

TEST_F(ChatOnTheShowServer, TheShowsPinAndALaterPinReachTheBanner) {
    ASSERT_TRUE(show->pinMessage.has_value());
    auto* chat = openChat();
    EXPECT_FALSE(chat->chatPinnedMessageContainer()->isHidden());
    EXPECT_EQ(chat->chatPinnedMessageLabel()->text(), show->pinMessage->message());

    server.broadcast(
        QStringLiteral("pin_message"),
        QJsonObject{{QStringLiteral("pin_message"),
                     QJsonObject{{QStringLiteral("message"),
                                  QStringLiteral("Answer the quiz to win a voucher!")}}}});
    ASSERT_TRUE(waitUntil([&] {
        return chat->chatPinnedMessageLabel()->text() ==
               QStringLiteral("Answer the quiz to win a voucher!");
    }));
    EXPECT_FALSE(chat->chatPinnedMessageContainer()->isHidden());

    // A chat opened later starts from the latest pin.
    auto* second = openChat();
    EXPECT_EQ(second->chatPinnedMessageLabel()->text(),
              QStringLiteral("Answer the quiz to win a voucher!"));
}

// Lines from the show's socket fill the chat under the show's pinned message, a long one among
// them: resting on the last line, each row in sight is drawn, the long one too where the list's
// top edge cuts it; a finger's drag leaves the list where the reader took it.
TEST_F(ChatOnTheShowServer, EveryRowInSightIsDrawnUnderThePinnedMessage) {
    ASSERT_TRUE(show->pinMessage.has_value());
    auto* chat = openChat();
    ASSERT_FALSE(chat->chatPinnedMessageContainer()->isHidden());
    const QString word = QStringLiteral("Sneakers ");
    const auto say = [&](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            server.broadcast(
                QStringLiteral("chat_message"),
                QJsonObject{{QStringLiteral("sender_id"), QStringLiteral("viewer-%1").arg(i % 3)},
                            {QStringLiteral("name"), QStringLiteral("Viewer %1").arg(i % 3)},
                            {QStringLiteral("message"),
                             i == 30 ? word.repeated(300) : QStringLiteral("Line %1").arg(i)},
                            {QStringLiteral("profile_url"), QString()}});
        }
        ASSERT_TRUE(waitUntil([&] { return relayed == first + count; }));
        advance(1.0);
    };
    say(0, 32);
    platform::TableView* table = chat->tableView();
    ASSERT_TRUE(test::showsLastRowAtBottom(table));
    const double top = table->contentOffset().y();
    const QRectF sight(0, top, table->width(), table->height());
    for (int row = table->rowAt(QPointF(1, 0)); row < 32; ++row) {
        const platform::TableViewCell* cell = table->cellForRow(row);
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_TRUE(cell->isVisibleTo(table)) << row;
    }
    const QRectF longRow = table->rectForRow(30) & sight;
    ASSERT_GT(longRow.height(), 0);
    EXPECT_GT(test::inkIn(window, table, longRow.translated(0, -top)), 0);

    platform::TouchSimulator touch(&window);
    const QPointF start = table->mapTo(&window, QPointF(table->width() / 2, table->height() / 2));
    touch.press(start);
    for (int step = 1; step <= 60; ++step) {
        clock.advance(0.02);
        touch.move(start + QPointF(0, step));
    }
    clock.advance(0.5);  // held still: letting go flings nothing
    settle();
    const double held = table->contentOffset().y();
    EXPECT_LT(held, top);
    touch.release(start + QPointF(0, 60));
    advance(0.5);
    EXPECT_EQ(table->contentOffset().y(), held);  // left where the reader took it
}

}  // namespace
