// The chat against the local show server over loopback: the show's pinned message and a pin sent
// during the show reach the banner.
#include <gtest/gtest.h>

#include <tarsio/backend/requests.h>
#include <tarsio/chat/chat_controller.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/showserver/show_server.h>

#include <QElapsedTimer>

#include "chat_test_support.h"
#include "support/test_support.h"

using namespace tarsio;

namespace {

class ChatOnTheShowServer : public ::testing::Test, protected test::ChatFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        core::CoreEnvironment::setCurrent({server.baseUrl(), server.socketUrl()});
        auto user = std::make_shared<core::UserSettings>(
            QStringLiteral("host-user-7"), QStringLiteral("Ploy"), QStringLiteral("THB"));
        core = std::make_unique<core::TarsioCore>(QStringLiteral("tarsio-demo"),
                                                  QStringLiteral("tarsio-demo-secret"),
                                                  QStringLiteral("1.0.0"), user, false);
        std::optional<bool> loggedIn;
        core->login(*user, [&](bool ok) { loggedIn = ok; });
        ASSERT_TRUE(waitUntil([&] { return loggedIn.has_value(); }));
        ASSERT_TRUE(*loggedIn);
        api = core->apiManager();
        socket = core->socketManager();
        std::optional<bool> connected;
        socket->connect([&](bool ok) { connected = ok; });
        ASSERT_TRUE(waitUntil([&] { return connected.has_value(); }));
        ASSERT_TRUE(*connected);

        bool loaded = false;
        loadProfile(*api, [&](std::shared_ptr<ProfileResponse> p) {
            profile = std::move(p);
            loaded = true;
        });
        ASSERT_TRUE(waitUntil([&] { return loaded; }));
        ASSERT_TRUE(profile);
        loaded = false;
        loadUpcoming(*api, [&](std::shared_ptr<UpcomingResponse> r) {
            if (r) show = r->show;
            loaded = true;
        });
        ASSERT_TRUE(waitUntil([&] { return loaded; }));
        ASSERT_TRUE(show);

        window.setRootViewController(liveShow);
        settle();
    }
    void TearDown() override {
        ChatController::setGetChatPinnedMessageFactory(nullptr);
        core::CoreEnvironment::reset();
    }

    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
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
    platform::ViewController* liveShow = new platform::ViewController();
};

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

}  // namespace
