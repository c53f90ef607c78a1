// The pinned-message stack: use cases made by the show's factory over a socket, the gateway's
// fan-out and storage, and the built-in fixed-text factory.
#include <gtest/gtest.h>

#include <tarsio/chat/get_chat_pinned_message.h>
#include <tarsio/platform/scheduler.h>

#include <QJsonObject>

#include "support/fake_socket.h"

using namespace tarsio;

namespace {

// What one completion heard, in order: a text, or "!" and the error's kind.
struct Heard {
    std::vector<QString> texts;
    std::vector<GetChatPinnedMessageError> errors;
    int calls = 0;

    std::function<void(const GetChatPinnedMessageResult&)> completion() {
        return [this](const GetChatPinnedMessageResult& result) {
            ++calls;
            if (result) {
                texts.push_back(*result);
            } else {
                errors.push_back(result.error());
            }
        };
    }
};

QJsonObject pinPayload(const QString& text) {
    return QJsonObject{
        {QStringLiteral("pin_message"), QJsonObject{{QStringLiteral("message"), text}}}};
}

// A connected socket manager over the in-memory server, and the show's factory on it.
class PinnedMessage : public ::testing::Test {
protected:
    void SetUp() override {
        manager = server.makeManager(QStringLiteral("token"));
        manager->connect();
        server.settle();
        ASSERT_EQ(manager->status(), core::SocketStatus::connected);
        baselineListeners = manager->listenerCount();
    }

    std::shared_ptr<DefaultGetChatPinnedMessageFactory> factory(
        std::optional<QString> pinned = std::nullopt) {
        return std::make_shared<DefaultGetChatPinnedMessageFactory>(manager, std::move(pinned));
    }
    void pin(const QString& text) {
        server.inject(QStringLiteral("pin_message"), pinPayload(text));
        server.settle();
    }
    void pinRaw(const QJsonValue& payload) {
        server.inject(QStringLiteral("pin_message"), payload);
        server.settle();
    }

    platform::ManualClock clock;
    test::FakeSocketServer server;
    std::shared_ptr<core::SocketManager> manager;
    int baselineListeners = 0;
};

TEST_F(PinnedMessage, WithoutAStoredTextASubscriberHearsNothingUntilTheFirstEvent) {
    auto useCase = factory()->make();
    Heard heard;
    useCase->subscribe(heard.completion());
    EXPECT_EQ(heard.calls, 0);

    pin(QStringLiteral("Free shipping tonight"));
    pin(QStringLiteral("Quiz at 8"));
    EXPECT_EQ(heard.texts, (std::vector<QString>{QStringLiteral("Free shipping tonight"),
                                                 QStringLiteral("Quiz at 8")}));
}

TEST_F(PinnedMessage, AStoredTextReachesEveryNewSubscriberBeforeSubscribeReturns) {
    for (const QString& seeded : {QStringLiteral("ส่งฟรีทั้งคืน"), QString()}) {
        auto showFactory = factory(seeded);
        auto first = showFactory->make();
        auto second = showFactory->make();
        Heard a, b;
        first->subscribe(a.completion());
        second->subscribe(b.completion());
        EXPECT_EQ(a.texts, std::vector<QString>{seeded}) << seeded.toStdString();
        EXPECT_EQ(b.texts, std::vector<QString>{seeded}) << seeded.toStdString();
    }
}

TEST_F(PinnedMessage, UseCasesOfOneFactoryShareTheLatestText) {
    auto showFactory = factory(QStringLiteral("Welcome"));
    auto first = showFactory->make();
    auto second = showFactory->make();
    Heard a, b;
    first->subscribe(a.completion());
    pin(QStringLiteral("Quiz at 8"));  // only the first has subscribed
    ASSERT_FALSE(a.texts.empty());
    EXPECT_EQ(a.texts.back(), QStringLiteral("Quiz at 8"));

    second->subscribe(b.completion());
    EXPECT_EQ(b.texts, std::vector<QString>{QStringLiteral("Quiz at 8")});

    // Each use case listens through its own gateway and hears each event once.
    pin(QStringLiteral("Last call"));
    EXPECT_EQ(a.texts.size(), 3u);
    ASSERT_EQ(b.texts.size(), 2u);
    EXPECT_EQ(b.texts.back(), QStringLiteral("Last call"));

    // Another show's factory starts from its own storage.
    Heard other;
    auto otherUseCase = factory()->make();
    otherUseCase->subscribe(other.completion());
    EXPECT_EQ(other.calls, 0);
}

TEST_F(PinnedMessage, ASecondSubscriptionKeepsTheFirstAndBothHearEverything) {
    auto useCase = factory(QStringLiteral("Welcome"))->make();
    Heard a, b;
    useCase->subscribe(a.completion());
    useCase->subscribe(b.completion());
    // At the second subscription both completions hear the stored text.
    EXPECT_EQ(a.texts,
              (std::vector<QString>{QStringLiteral("Welcome"), QStringLiteral("Welcome")}));
    EXPECT_EQ(b.texts, std::vector<QString>{QStringLiteral("Welcome")});

    pin(QStringLiteral("Quiz at 8"));
    ASSERT_FALSE(a.texts.empty());
    EXPECT_EQ(a.texts.back(), QStringLiteral("Quiz at 8"));
    ASSERT_FALSE(b.texts.empty());
    EXPECT_EQ(b.texts.back(), QStringLiteral("Quiz at 8"));
    EXPECT_EQ(a.calls, 3);
    EXPECT_EQ(b.calls, 2);
    // One gateway subscribes to the socket once, however many subscriptions it gets.
    EXPECT_EQ(manager->listenerCount(), baselineListeners + 1);
}

TEST_F(PinnedMessage, AReleasedUseCaseLeavesNoListenerOrCompletionBehind) {
    auto showFactory = factory();
    auto useCase = showFactory->make();
    auto gateway = std::dynamic_pointer_cast<ChatMessageGateway>(useCase->chatMessageGateway());
    ASSERT_TRUE(gateway);
    Heard heard;
    useCase->subscribe(heard.completion());
    EXPECT_EQ(gateway->completionCount(), 1);
    EXPECT_EQ(manager->listenerCount(), baselineListeners + 1);

    // A gateway kept by someone else loses the released use case's completion.
    useCase.reset();
    EXPECT_EQ(gateway->completionCount(), 0);
    pin(QStringLiteral("Quiz at 8"));
    EXPECT_EQ(heard.calls, 0);

    // The living gateway still keeps the factory's storage up to date. Once it and its adapter
    // go, the socket listener goes with them and later events reach nothing.
    EXPECT_EQ(showFactory->chatMessageStorage()->getPinnedMessage(), QStringLiteral("Quiz at 8"));
    gateway.reset();
    EXPECT_EQ(manager->listenerCount(), baselineListeners);
    pin(QStringLiteral("Last call"));
    EXPECT_EQ(showFactory->chatMessageStorage()->getPinnedMessage(), QStringLiteral("Quiz at 8"));
}

TEST_F(PinnedMessage, AnUndecodablePinReachesEveryoneAsUnknownAndKeepsTheStoredText) {
    auto showFactory = factory(QStringLiteral("Welcome"));
    auto first = showFactory->make();
    auto second = showFactory->make();
    Heard a, b;
    first->subscribe(a.completion());
    second->subscribe(b.completion());

    pinRaw(
        QJsonObject{{QStringLiteral("pin_message"), QJsonObject{{QStringLiteral("message"), 7}}}});
    ASSERT_EQ(a.errors.size(), 1u);
    ASSERT_EQ(b.errors.size(), 1u);
    EXPECT_EQ(a.errors[0].kind(), GetChatPinnedMessageError::Kind::unknown);
    // The decoding failure itself comes up through the gateway, unchanged.
    ASSERT_TRUE(a.errors[0].cause());
    const auto* failure = a.errors[0].cause()->as<DecodingFailure>();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->path, QStringLiteral("pin_message.message"));

    // Payloads that are not objects are not events at all.
    pinRaw(QJsonValue(QStringLiteral("Quiz at 8")));
    EXPECT_EQ(a.calls, 2);

    auto third = showFactory->make();
    Heard c;
    third->subscribe(c.completion());
    EXPECT_EQ(c.texts, std::vector<QString>{QStringLiteral("Welcome")});
}

TEST_F(PinnedMessage, ASubscriptionMadeDuringARoundWaitsForTheNextEvent) {
    auto useCase = factory()->make();
    Heard late;
    bool subscribedLate = false;
    useCase->subscribe([&](const GetChatPinnedMessageResult&) {
        if (subscribedLate) return;
        subscribedLate = true;
        // The event is stored before the round: the new completion hears it at once, not twice.
        useCase->subscribe(late.completion());
    });
    pin(QStringLiteral("Quiz at 8"));
    EXPECT_EQ(late.texts, std::vector<QString>{QStringLiteral("Quiz at 8")});
    pin(QStringLiteral("Last call"));
    ASSERT_FALSE(late.texts.empty());
    EXPECT_EQ(late.texts.back(), QStringLiteral("Last call"));
    EXPECT_EQ(late.calls, 2);
}

TEST_F(PinnedMessage, ACompletionThatReleasesItsUseCaseEndsTheRound) {
    auto useCase = factory()->make();
    Heard second;
    int first = 0;
    useCase->subscribe([&](const GetChatPinnedMessageResult&) {
        ++first;
        useCase.reset();  // the screen closes on the event
    });
    useCase->subscribe(second.completion());
    pin(QStringLiteral("Quiz at 8"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second.calls, 0);
    EXPECT_EQ(manager->listenerCount(), baselineListeners);
}

// A gateway of another kind, to show how the use case maps its failures.
class ScriptedGateway : public SubscribingChatMessageGateway {
public:
    void subscribeToGetPinnedMessage(const std::shared_ptr<const void>& subscriber,
                                     ChatPinnedMessageGatewayCompletion completion) override {
        subscribers.push_back(subscriber.get());  // identity only, never kept alive
        completions.push_back(std::move(completion));
    }
    void unsubscribeToGetPinnedMessage(const std::shared_ptr<const void>& subscriber) override {
        unsubscribed.push_back(subscriber.get());
    }
    std::vector<const void*> subscribers;
    std::vector<ChatPinnedMessageGatewayCompletion> completions;
    std::vector<const void*> unsubscribed;
};

TEST(PinnedMessageUseCase, MapsTheGatewaysErrorsAndUnsubscribesAsItGoes) {
    auto gateway = std::make_shared<ScriptedGateway>();
    auto useCase = std::make_unique<GetChatPinnedMessage>(gateway);
    Heard heard;
    useCase->subscribe(heard.completion());
    ASSERT_EQ(gateway->completions.size(), 1u);

    const Error cause(DecodingFailure::failToDecode(QStringLiteral("message")));
    gateway->completions[0](std::unexpected(ChatPinnedMessageGatewayError::notFound()));
    gateway->completions[0](std::unexpected(ChatPinnedMessageGatewayError::unknown(cause)));
    gateway->completions[0](QStringLiteral("Quiz at 8"));
    ASSERT_EQ(heard.errors.size(), 2u);
    EXPECT_EQ(heard.errors[0].kind(), GetChatPinnedMessageError::Kind::noPinnedMessage);
    EXPECT_EQ(heard.errors[1].kind(), GetChatPinnedMessageError::Kind::unknown);
    ASSERT_TRUE(heard.errors[1].cause());
    EXPECT_TRUE(heard.errors[1].cause()->isSameError(cause));
    EXPECT_EQ(heard.texts, std::vector<QString>{QStringLiteral("Quiz at 8")});

    // Gone, it unsubscribes under the identity it subscribed with, and a late result reaches
    // no one.
    const void* identity = gateway->subscribers[0];
    useCase.reset();
    EXPECT_EQ(gateway->unsubscribed, std::vector<const void*>{identity});
    gateway->completions[0](QStringLiteral("Too late"));
    EXPECT_EQ(heard.calls, 3);
}

TEST(PinnedMessageStub, AnswersEachSubscriptionOnceAtOnceWithTheFixedText) {
    auto useCase = GetAValidChatPinnedMessageFactoryStub().make();
    Heard heard;
    useCase->subscribe(heard.completion());
    EXPECT_EQ(heard.texts, std::vector<QString>{QStringLiteral("Be water my friend!")});
    useCase->subscribe(heard.completion());
    EXPECT_EQ(heard.calls, 2);
}

}  // namespace
