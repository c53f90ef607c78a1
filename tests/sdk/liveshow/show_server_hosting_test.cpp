// The live show screen's hosted features against the local show server, over loopback: with the
// injection points set as the entry object sets them on a connected socket, a question the server
// broadcasts becomes a quiz popup on the screen carrying the socket's connection id, and a pinned
// message the server broadcasts reaches the screen's pinned box.
#include "show-server/show_server_fixture.h"

#include <tarsio/backend/trigger_question_api.h>
#include <tarsio/catalog/voucher_dependency.h>
#include <tarsio/chat/get_chat_pinned_message.h>
#include <tarsio/core/environment.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/platform/label.h>
#include <tarsio/quiz/question_view_controller.h>
#include <tarsio/showserver/show_server.h>

#include <gtest/gtest.h>

#include <QJsonArray>

namespace tarsio {
namespace {

using showserver::test::waitUntil;

// Each test gets a started show server, a core signed in to it and that core's socket, with the
// screen's injection points cleared and then wired to that socket; the screen itself is made only
// by show().
class LiveShowHostingOnTheShowServer : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared first so settings left by an earlier test in the same process cannot reach this
        // test's screen.
        LiveShowController::resetInjectionPoints();
        VoucherDependency::resetSlots();
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        // A core signed in to this server as the given user; the check below stops the test if
        // none came back.
        core = showserver::test::signedInCore(server, QStringLiteral("host-user-7"),
                                              QStringLiteral("Anong"));
        ASSERT_TRUE(core);
        socket = core->socketManager();

        // The entry object's wiring, before it makes the screen.
        LiveShowController::setSocketManager(socket);
        // Questions reach the screen through the same socket whose connection id the first test
        // compares against.
        LiveShowController::setTriggerQuestionTarsioAPI(
            std::make_shared<TriggerQuestionTarsioAPI>(socket));
        // The text given here is the pin the screen shows on load, before any broadcast, as the
        // second test checks.
        LiveShowController::setGetChatPinnedMessageFactory(
            std::make_shared<DefaultGetChatPinnedMessageFactory>(
                socket, QStringLiteral("Welcome to the autumn sale")));
    }
    void TearDown() override {
        // The window is dropped first, then the shared wiring and environment are reset for the
        // next test.
        window.reset();
        LiveShowController::resetInjectionPoints();
        core::CoreEnvironment::reset();
    }

    // Makes the screen as the entry object does: on a new window, loaded, started, set as root and
    // shown; flushing the clock runs what that scheduled before the test looks.
    LiveShowController* show() {
        window = std::make_unique<platform::Window>();
        auto* screen = new LiveShowController(window.get());
        screen->loadViewIfNeeded();
        screen->start(false);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        clock.flush();
        return screen;
    }

    // Before everything that schedules work: the popup's time runs on it, the network does not.
    platform::ManualClock clock;
    showserver::ShowServer server;
    std::unique_ptr<core::TarsioCore> core;
    std::shared_ptr<core::SocketManager> socket;
    std::unique_ptr<platform::Window> window;
};

TEST_F(LiveShowHostingOnTheShowServer, ABroadcastQuestionComesUpAsAPopupWithTheConnectionId) {
    LiveShowController* screen = show();
    QJsonArray answers;
    // Answer ids a1 to a3 with a2 marked correct, so choice index 1 must be correct and index 2
    // not.
    for (const char* id : {"a1", "a2", "a3"}) {
        answers.append(QJsonObject{{"id", id}, {"text", QStringLiteral("Size %1").arg(id)}});
    }
    server.broadcast(QStringLiteral("TRIGGER_QUESTION"),
                     QJsonObject{{"question", QJsonObject{{"id", "q-42"},
                                                          {"text", "Which size fits?"},
                                                          {"answers", answers},
                                                          {"correct_answers", QJsonArray{"a2"}}}}});
    QuestionViewController* popup = nullptr;
    // Polled, since the broadcast arrives over the socket; the cast stays null until a question
    // popup is the one displaying.
    ASSERT_TRUE(waitUntil([&] {
        popup = dynamic_cast<QuestionViewController*>(
            screen->popupController()->displayingPopupView().get());
        return popup != nullptr;
    }));
    EXPECT_EQ(popup->view()->superview(), screen->view());
    const auto& event = popup->viewModel->event();
    EXPECT_EQ(event->question->questionID, "q-42");
    EXPECT_EQ(event->question->title, std::optional<QString>("Which size fits?"));
    ASSERT_EQ(event->question->choices.size(), 3u);
    EXPECT_EQ(event->question->choices[1].isCorrentAnswer, true);
    EXPECT_EQ(event->question->choices[2].isCorrentAnswer, false);
    // Checked non-empty first so two empty ids cannot pass the equality below.
    ASSERT_FALSE(event->socketId().isEmpty());
    EXPECT_EQ(event->socketId(), socket->connectionId());
    // The server must know the id too, tying the popup to a live connection.
    EXPECT_TRUE(server.socketIds().contains(event->socketId()));
}

TEST_F(LiveShowHostingOnTheShowServer, TheShowsPinAndABroadcastPinReachThePinnedBox) {
    LiveShowController* screen = show();
    EXPECT_FALSE(screen->chatPinnedMessageContainer()->isHidden());
    EXPECT_EQ(screen->chatPinnedMessageLabel()->text(), "Welcome to the autumn sale");

    server.broadcast(QStringLiteral("pin_message"),
                     QJsonObject{{"pin_message", QJsonObject{{"message", "Quiz at 8 pm!"}}}});
    // Polled until the broadcast text lands, as it comes over the socket like the question did.
    ASSERT_TRUE(waitUntil([&] {
        return screen->chatPinnedMessageLabel()->text() == QStringLiteral("Quiz at 8 pm!");
    }));
    EXPECT_FALSE(screen->chatPinnedMessageContainer()->isHidden());
}

}  // namespace
}  // namespace tarsio
