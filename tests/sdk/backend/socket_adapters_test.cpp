/*
 * Tests the triggered-question and pinned-message socket adapters against a fake socket server.
 * Each test injects an event with a JSON payload, lets the server settle, and then checks what its
 * subscribed listeners received. A payload that decodes becomes a result value. A payload that
 * fails becomes an error, and the test compares its kind and its decoding cause (with the failing
 * key path) case by case. Listeners stop receiving once the adapter that registered them is
 * destroyed. The last tests build the error types directly, to check how each layer wraps the
 * error below it and how a pinned-message response decodes on its own.
 */
#include <gtest/gtest.h>

#include <tarsio/backend/pinned_message_api.h>
#include <tarsio/backend/trigger_question_api.h>
#include <tarsio/core/http.h>
#include <tarsio/platform/scheduler.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "support/fake_socket.h"

using namespace tarsio;

namespace {

// Wrapping the text in an array and taking its first element lets one helper return objects,
// arrays and bare scalars alike, such as 5 or "question".
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().first();
}

// The decoding failure an error carries, when that is what it carries.
std::optional<DecodingFailure> decodingFailure(const std::optional<Error>& error) {
    // An empty optional means "no decoding cause", both when there is no error and when the error
    // holds some other type, so the tables can use std::nullopt for either.
    if (!error) return std::nullopt;
    if (const auto* failure = error->as<DecodingFailure>()) return *failure;
    return std::nullopt;
}

class SocketAdapters : public ::testing::Test {
protected:
    // The manager connects through the fake server, and settle() lets the connection complete
    // before its status is read. Because the check is an ASSERT inside SetUp, the test body does
    // not run if the connection fails.
    void SetUp() override {
        manager = server.makeManager(QStringLiteral("token"));
        manager->connect();
        server.settle();
        ASSERT_EQ(manager->status(), core::SocketStatus::connected);
    }
    // Settling after the inject means every listener has already run when send returns, so each
    // test can count results straight away.
    void send(const char* event, const char* json) {
        server.inject(QString::fromLatin1(event), parse(json));
        server.settle();
    }

    platform::ManualClock clock;
    test::FakeSocketServer server;
    // Members are destroyed in reverse order, so this manager is released before the server and
    // the clock it was built over.
    std::shared_ptr<core::SocketManager> manager;
};

// The payload has non-ASCII text, unknown keys at both levels, and correct_answers listed in the
// opposite order to the answers.
constexpr const char* kQuestion = R"({"question": {"id": "q1", "text": "ข้อไหนถูก? ✨",
    "answers": [{"id": "a", "text": "หนึ่ง"}, {"id": "b", "text": "two", "extra": 1}],
    "correct_answers": ["b", "a"]}, "extra": true})";

// The result should ignore the extra keys, keep the text unchanged and keep the answers in payload
// order. correctAnswerId takes the first entry of correct_answers, "b", even though "a" comes
// first among the answers.
TEST_F(SocketAdapters, TriggeredQuestionDecodesAndKeepsAnswerOrder) {
    TriggerQuestionTarsioAPI api(manager);
    std::vector<TriggeredQuestionResult> results;
    api.subscribeToTriggeredQuestion(
        [&](const TriggeredQuestionResult& r) { results.push_back(r); });
    send("TRIGGER_QUESTION", kQuestion);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].has_value());
    const auto& question = *results[0].value();
    EXPECT_EQ(question.id(), QStringLiteral("q1"));
    EXPECT_EQ(question.text(), QStringLiteral("ข้อไหนถูก? ✨"));
    ASSERT_EQ(question.answers().size(), 2u);
    EXPECT_EQ(question.answers()[0]->text(), QStringLiteral("หนึ่ง"));
    EXPECT_EQ(question.answers()[1]->id(), QStringLiteral("b"));
    EXPECT_EQ(question.correctAnswerId(), QStringLiteral("b"));
}

// Payloads that are not JSON objects (an array, a string, a number) give invalidData with no cause
// and a fixed message. Objects that fail to decode give unknown, carrying a DecodingFailure whose
// path names the failing key, e.g. "question.answers[0].id" for a numeric answer id. An empty
// correct_answers fails as failToDecode("correctAnswerId"), whereas a missing correct_answers key
// fails as keyNotFound.
TEST_F(SocketAdapters, TriggeredQuestionFailureTable) {
    using Kind = DecodingFailure::Kind;
    struct Case {
        const char* payload;
        TriggerQuestionGatewayError::Kind kind;
        std::optional<DecodingFailure> cause;
    };
    const auto invalid = TriggerQuestionGatewayError::Kind::invalidData;
    const auto unknown = TriggerQuestionGatewayError::Kind::unknown;
    const Case cases[] = {
        {"[1, 2]", invalid, std::nullopt},
        {R"("question")", invalid, std::nullopt},
        {"5", invalid, std::nullopt},
        {R"({})", unknown, DecodingFailure{Kind::keyNotFound, "question"}},
        {R"({"question": null})", unknown, DecodingFailure{Kind::valueNotFound, "question"}},
        {R"({"question": {"id": 1, "text": "t", "answers": [], "correct_answers": ["a"]}})",
         unknown, DecodingFailure{Kind::typeMismatch, "question.id"}},
        {R"({"question": {"id": "q", "text": "t", "answers": [{"id": 2, "text": "x"}], "correct_answers": ["a"]}})",
         unknown, DecodingFailure{Kind::typeMismatch, "question.answers[0].id"}},
        {R"({"question": {"id": "q", "text": "t", "answers": [], "correct_answers": []}})", unknown,
         DecodingFailure::failToDecode("correctAnswerId")},
        {R"({"question": {"id": "q", "text": "t", "answers": []}})", unknown,
         DecodingFailure{Kind::keyNotFound, "question.correct_answers"}},
    };
    TriggerQuestionTarsioAPI api(manager);
    std::vector<TriggeredQuestionResult> results;
    api.subscribeToTriggeredQuestion(
        [&](const TriggeredQuestionResult& r) { results.push_back(r); });
    // The results are cleared before each payload, so exactly one callback is expected per send.
    // Streaming the payload into every check names the failing row.
    for (const auto& c : cases) {
        results.clear();
        send("TRIGGER_QUESTION", c.payload);
        ASSERT_EQ(results.size(), 1u) << c.payload;
        ASSERT_FALSE(results[0].has_value()) << c.payload;
        EXPECT_EQ(results[0].error().kind(), c.kind) << c.payload;
        EXPECT_EQ(decodingFailure(results[0].error().cause()), c.cause) << c.payload;
        if (c.kind == invalid) {
            EXPECT_EQ(results[0].error().message(),
                      QStringLiteral("Data not formatted correctly."));
        }
    }
}

// Two subscriptions on one adapter each get their own call for the same event.
TEST_F(SocketAdapters, TriggeredQuestionEdgeSuccesses) {
    TriggerQuestionTarsioAPI api(manager);
    std::vector<TriggeredQuestionResult> first, second;
    api.subscribeToTriggeredQuestion([&](const TriggeredQuestionResult& r) { first.push_back(r); });
    api.subscribeToTriggeredQuestion(
        [&](const TriggeredQuestionResult& r) { second.push_back(r); });
    // No answers, and a correct answer that matches none: both decode.
    send("TRIGGER_QUESTION",
         R"({"question": {"id": "q", "text": "t", "answers": [], "correct_answers": ["zz"]}})");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_TRUE(first[0].has_value());
    EXPECT_TRUE(first[0].value()->answers().empty());
    EXPECT_EQ(first[0].value()->correctAnswerId(), QStringLiteral("zz"));
}

TEST_F(SocketAdapters, TriggeredQuestionAfterTheAdapterIsGone) {
    auto api = std::make_unique<TriggerQuestionTarsioAPI>(manager);
    std::vector<TriggeredQuestionResult> results;
    api->subscribeToTriggeredQuestion(
        [&](const TriggeredQuestionResult& r) { results.push_back(r); });
    // Only the adapter is destroyed; the vector its listener captured stays alive. A decodable
    // question then reaches nobody, while the non-object payload "[]" still comes through as one
    // invalidData result.
    api.reset();
    send("TRIGGER_QUESTION", kQuestion);
    EXPECT_TRUE(results.empty());
    send("TRIGGER_QUESTION", "[]");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].error().kind(), TriggerQuestionGatewayError::Kind::invalidData);
}

// Unlike the question adapter, this adapter calls no listener at all for a payload that is not an
// object. An object payload always produces one call. Extra keys are ignored and an empty message
// decodes to an empty string. A set message marks a row expected to succeed; an unset one expects
// an error with the given cause.
TEST_F(SocketAdapters, PinnedMessageOutcomes) {
    using Kind = DecodingFailure::Kind;
    struct Case {
        const char* payload;
        bool called;
        std::optional<QString> message;
        std::optional<DecodingFailure> cause;
    };
    const Case cases[] = {
        {R"({"pin_message": {"message": "ส่งฟรีคืนนี้", "by": "host"}, "x": 1})",
         true,
         QStringLiteral("ส่งฟรีคืนนี้"),
         {}},
        {R"({"pin_message": {"message": ""}})", true, QString(), {}},
        {R"({"message": "top level"})",
         true,
         {},
         DecodingFailure{Kind::keyNotFound, "pin_message"}},
        {R"({"pin_message": null})", true, {}, DecodingFailure{Kind::valueNotFound, "pin_message"}},
        {R"({"pin_message": {"message": 5}})",
         true,
         {},
         DecodingFailure{Kind::typeMismatch, "pin_message.message"}},
        {"[1]", false, {}, {}},
        {R"("text")", false, {}, {}},
    };
    TarsioSocketAPI api(manager);
    std::vector<PinnedMessageResult> results;
    api.subscribeToGetPinnedMessage([&](const PinnedMessageResult& r) { results.push_back(r); });
    for (const auto& c : cases) {
        results.clear();
        send("pin_message", c.payload);
        ASSERT_EQ(results.size(), c.called ? 1u : 0u) << c.payload;
        if (!c.called) continue;
        if (c.message) {
            ASSERT_TRUE(results[0].has_value()) << c.payload;
            EXPECT_EQ(results[0].value()->message(), *c.message);
        } else {
            ASSERT_FALSE(results[0].has_value()) << c.payload;
            EXPECT_EQ(decodingFailure(results[0].error().cause()), *c.cause) << c.payload;
        }
    }
}

// A copied adapter would keep the original's listeners running after the original is gone.
static_assert(!std::is_copy_constructible_v<TarsioSocketAPI> &&
              !std::is_copy_assignable_v<TarsioSocketAPI>);
static_assert(!std::is_copy_constructible_v<TriggerQuestionTarsioAPI> &&
              !std::is_copy_assignable_v<TriggerQuestionTarsioAPI>);

// Two adapters share one manager, and both get the first event. Once the first adapter is
// destroyed, only the second counts the next one.
TEST_F(SocketAdapters, PinnedMessageListenersEndWithTheirAdapter) {
    auto first = std::make_unique<TarsioSocketAPI>(manager);
    TarsioSocketAPI second(manager);
    int firstCalls = 0, secondCalls = 0;
    first->subscribeToGetPinnedMessage([&](const PinnedMessageResult&) { ++firstCalls; });
    second.subscribeToGetPinnedMessage([&](const PinnedMessageResult&) { ++secondCalls; });
    send("pin_message", R"({"pin_message": {"message": "a"}})");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
    first.reset();
    send("pin_message", R"({"pin_message": {"message": "b"}})");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 2);
}

// The HTTP error wrapped as unknown stays retrievable, with its type intact, through
// cause()->as<>, and the wrapper's message is that error's description.
TEST(GatewayErrors, UnknownKeepsWhateverErrorTheLayerBelowGave) {
    // A gateway over another transport hands its failure up unchanged, not as a decoding failure.
    const auto refused = core::HTTPAdapterError::transport(QStringLiteral("refused"));
    const auto question = TriggerQuestionGatewayError::unknown(refused);
    EXPECT_EQ(question.kind(), TriggerQuestionGatewayError::Kind::unknown);
    ASSERT_TRUE(question.cause() && question.cause()->is<core::HTTPAdapterError>());
    EXPECT_EQ(*question.cause()->as<core::HTTPAdapterError>(), refused);
    EXPECT_EQ(question.message(), refused.description());

    // Each layer's error is itself a lower error for the layer above it.
    const auto pinned = ChatActionSubscribingAPIError::unknown(question);
    ASSERT_TRUE(pinned.cause().is<TriggerQuestionGatewayError>());
    EXPECT_EQ(pinned.description(), refused.description());
    EXPECT_TRUE(
        ChatActionSubscribingAPIError::unknown(pinned.cause()).cause().isSameError(pinned.cause()));
}

// The response decodes from the inner object alone: a string "message" succeeds, while a missing
// or numeric one gives an empty result.
TEST(PinnedMessageResponse, MapperNeedsATextMessage) {
    EXPECT_EQ(core::decodeObject<TarsioSocketAPIGetPinnedMessageResponse>(
                  QJsonObject{{QStringLiteral("message"), QStringLiteral("hi")}})
                  ->message(),
              QStringLiteral("hi"));
    EXPECT_FALSE(core::decodeObject<TarsioSocketAPIGetPinnedMessageResponse>(QJsonObject()));
    EXPECT_FALSE(core::decodeObject<TarsioSocketAPIGetPinnedMessageResponse>(
        QJsonObject{{QStringLiteral("message"), 5}}));
}

}  // namespace
