/*
 * Tests the reporter that tells the feature backend which answer was locked in: it POSTs the
 * question id as JSON to a per-answer path with a Socket-Id header. It sends through an HTTP
 * adapter and JSON encoder made by static factory slots, at the host of a static environment slot.
 * The fixture installs counting fakes into those slots. report() sends once, runs the fake
 * adapter's completions and flushes the manual clock, then returns every completion call so each
 * test can check it ran exactly once.
 */
#include "quiz_test_support.h"

#include <tarsio/platform/scheduler.h>
#include <tarsio/quiz/track_answer_selection.h>

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace tarsio {
namespace {

class TrackAnswerSelection : public ::testing::Test {
protected:
    // Fills the reporter's slots with the counting fakes before each test.
    void SetUp() override { factories.install(); }

    // Sends one report and collects what its completion was called with.
    std::vector<TrackAnswerSelectionResult> report(TrackAnswerSelectionKorviAPI& api,
                                                   const TrackAnswerSelectionGatewayModel& input) {
        // Shared so that the completion, captured by value, can outlive the call.
        auto results = std::make_shared<std::vector<TrackAnswerSelectionResult>>();
        api.trackAnswerSelection(
            input, [results](const TrackAnswerSelectionResult& r) { results->push_back(r); });
        // The fake runs completions only when asked; the flush then runs anything scheduled on the
        // clock.
        factories.http->runCompletions();
        clock.flush();
        return *results;
    }

    platform::ManualClock clock;
    test::TrackingSlotsScope slots;
    test::CountingFactories factories;
    // In order: answer id 7, question id 3, socket id s1, which gives the path .../select-answer/7
    // and the body {"questionId":"3"} below.
    const TrackAnswerSelectionGatewayModel input{QStringLiteral("7"), QStringLiteral("3"),
                                                 QStringLiteral("s1")};
};

TEST_F(TrackAnswerSelection, PostsTheQuestionIdUnderTheAnswersPathWithTheSocketId) {
    factories.http->enqueueJSON(200, R"({"data":{}})");
    TrackAnswerSelectionKorviAPI api;
    const auto results = report(api, input);

    ASSERT_EQ(factories.http->requests().size(), 1u);
    const core::HTTPRequest& sent = factories.http->lastRequest();
    EXPECT_EQ(sent.method, core::HTTPMethod::post);
    EXPECT_EQ(sent.url,
              QUrl(QStringLiteral("https://feature.example.com/v1/quiz/select-answer/7")));
    EXPECT_EQ(sent.headers.value(QStringLiteral("Socket-Id")), QStringLiteral("s1"));
    EXPECT_EQ(sent.headers.value(QStringLiteral("Content-Type")),
              QStringLiteral("application/json"));
    ASSERT_TRUE(sent.body);
    const QJsonDocument body = QJsonDocument::fromJson(*sent.body);
    EXPECT_EQ(body.object(), (QJsonObject{{QStringLiteral("questionId"), QStringLiteral("3")}}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].has_value());
}

TEST_F(TrackAnswerSelection, AnIdStaysOnePathSegment) {
    struct Case {
        QString host;
        QString answerId;
        QString path;
    };
    // /, ? and # are escaped so the id can't start a new segment, query or fragment; % becomes
    // %25; non-ASCII letters are UTF-8 percent-encoded and a space becomes %20; a trailing slash
    // on the host doesn't double; a base path such as /base is kept before /v1.
    const Case cases[] = {
        {QStringLiteral("https://feature.example.com"), QStringLiteral("a/b?c#d"),
         QStringLiteral("/v1/quiz/select-answer/a%2Fb%3Fc%23d")},
        {QStringLiteral("https://feature.example.com"), QStringLiteral("50%"),
         QStringLiteral("/v1/quiz/select-answer/50%25")},
        {QStringLiteral("https://feature.example.com/"), QStringLiteral("ก ข"),
         QStringLiteral("/v1/quiz/select-answer/%E0%B8%81%20%E0%B8%82")},
        {QStringLiteral("http://127.0.0.1:8080/base"), QStringLiteral("x"),
         QStringLiteral("/base/v1/quiz/select-answer/x")},
    };
    for (const Case& c : cases) {
        // Reinstalls the fakes with this case's host before each send.
        factories.install(QUrl(c.host));
        TrackAnswerSelectionKorviAPI api;
        report(api, {c.answerId, QStringLiteral("3"), QStringLiteral("s1")});
        const QUrl url = factories.http->lastRequest().url;
        // FullyEncoded shows the escapes as they are sent.
        EXPECT_EQ(url.path(QUrl::FullyEncoded), c.path) << c.answerId.toStdString();
        EXPECT_TRUE(url.query().isEmpty() && url.fragment().isEmpty()) << c.answerId.toStdString();
    }
}

TEST_F(TrackAnswerSelection, IdsThatCannotBeASegmentAreRefusedWithoutSending) {
    // Empty, "." and ".." are refused before any request, yet the completion still runs once, with
    // invalidRequest.
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        TrackAnswerSelectionKorviAPI api;
        const auto results = report(api, {id, QStringLiteral("3"), QStringLiteral("s1")});
        ASSERT_EQ(results.size(), 1u) << id.toStdString();
        ASSERT_FALSE(results[0].has_value());
        EXPECT_EQ(results[0].error().kind(), core::HTTPAdapterError::Kind::invalidRequest);
    }
    EXPECT_TRUE(factories.http->requests().empty());
}

TEST_F(TrackAnswerSelection, EveryFailureAndEverySuccessCompletesOnce) {
    struct Case {
        const char* name;
        core::HTTPResult answer;
        bool success;
    };
    // 200 and an empty 204 count as success; a 401 with an error body, a 500 and a transport error
    // count as failures.
    const Case cases[] = {
        {"ok", test::FakeHTTPAdapter::makeResult(200, R"({"data":{}})"), true},
        {"no content", test::FakeHTTPAdapter::makeResult(204, {}), true},
        {"refused socket",
         test::FakeHTTPAdapter::makeResult(401, R"({"error":{"message":"Unknown socket."}})"),
         false},
        {"server error", test::FakeHTTPAdapter::makeResult(500, {}), false},
        {"transport", std::unexpected(core::HTTPAdapterError::transport(QStringLiteral("refused"))),
         false},
    };
    for (const Case& c : cases) {
        factories.http->enqueue(c.answer);
        TrackAnswerSelectionKorviAPI api;
        const auto results = report(api, input);
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(results[0].has_value(), c.success) << c.name;
    }
}

TEST_F(TrackAnswerSelection, AReplyAfterTheAdapterIsReleasedIsDropped) {
    // Held replies wait until deliver() releases them.
    factories.http->holdAnswers(true);
    factories.http->enqueueJSON(200, "{}");
    int calls = 0;
    {
        TrackAnswerSelectionKorviAPI api;
        // The reporter, with its adapter, is destroyed at the end of this block, before any reply
        // arrives.
        api.trackAnswerSelection(input, [&](const TrackAnswerSelectionResult&) { ++calls; });
    }
    // The one held reply is delivered, yet the callback never runs.
    EXPECT_EQ(factories.http->deliver(), 1);
    EXPECT_EQ(calls, 0);
}

TEST_F(TrackAnswerSelection, OneAdapterAndEncoderPerInstanceAndTheEnvironmentIsReadEachTime) {
    factories.http->setHandler(
        [](const core::HTTPRequest&) { return test::FakeHTTPAdapter::makeResult(200, "{}"); });
    TrackAnswerSelectionKorviAPI first;
    report(first, input);
    report(first, input);
    // Two reports through one instance reuse its single adapter and encoder.
    EXPECT_EQ(factories.adaptersMade, 1);
    EXPECT_EQ(factories.encodersMade, 1);

    // Swapping the environment slot changes the next request's host without making a new adapter.
    TrackAnswerSelectionKorviAPI::environment = std::make_shared<DevelopmentKorviAPIEnvironment>(
        QUrl(QStringLiteral("https://dev.example.com")));
    report(first, input);
    EXPECT_EQ(factories.http->lastRequest().url.host(), QStringLiteral("dev.example.com"));
    EXPECT_EQ(factories.adaptersMade, 1);

    TrackAnswerSelectionKorviAPI second;
    // A new instance makes its own adapter and encoder.
    report(second, input);
    EXPECT_EQ(factories.adaptersMade, 2);
    EXPECT_EQ(factories.encodersMade, 2);
}

TEST_F(TrackAnswerSelection, EmptySlotsFailInsteadOfSending) {
    // With all slots empty, the completion still runs once, with an error.
    TrackAnswerSelectionKorviAPI::resetSlots();
    TrackAnswerSelectionKorviAPI api;
    const auto results = report(api, input);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].has_value());
}

TEST(TrackAnswerSelectionDependency, FillsTheSlotsWithTheProductionBackendAndNewFactories) {
    test::TrackingSlotsScope slots;
    TrackAnswerSelectionDependency dependency;
    dependency.inject();
    const auto environment = TrackAnswerSelectionKorviAPI::environment;
    ASSERT_TRUE(environment);
    ASSERT_TRUE(dynamic_cast<ProductionKorviAPIEnvironment*>(environment.get()));
    // The base address is the library bundle's setting: https, a host, no path.
    EXPECT_EQ(environment->host().scheme(), QStringLiteral("https"));
    EXPECT_FALSE(environment->host().host().isEmpty());
    EXPECT_TRUE(environment->host().path().isEmpty());
    EXPECT_TRUE(dynamic_cast<core::DefaultHTTPAdapterFactory*>(
        TrackAnswerSelectionKorviAPI::httpServiceFactory.get()));
    EXPECT_TRUE(dynamic_cast<core::DefaultJSONEncoderFactory*>(
        TrackAnswerSelectionKorviAPI::jsonEncoderFactory.get()));

    // A second inject installs a new environment object, not the same pointer.
    dependency.inject();
    EXPECT_NE(TrackAnswerSelectionKorviAPI::environment, environment);
}

TEST(KorviAPIEnvironment, TheHostMayPointTheProductionBackendElsewhere) {
    // The bundle's production host, kept so the reset can be checked against it.
    const QUrl setting = ProductionKorviAPIEnvironment().host();
    EXPECT_NE(DevelopmentKorviAPIEnvironment().host(), setting);
    ProductionKorviAPIEnvironment::setDefaultHost(QUrl(QStringLiteral("http://127.0.0.1:8080/")));
    EXPECT_EQ(ProductionKorviAPIEnvironment().host(),
              QUrl(QStringLiteral("http://127.0.0.1:8080/")));
    ProductionKorviAPIEnvironment::resetDefaultHost();
    EXPECT_EQ(ProductionKorviAPIEnvironment().host(), setting);
}

TEST_F(TrackAnswerSelection, TheViewModelReportsTheLockedInAnswerOnce) {
    factories.http->setHandler(
        [](const core::HTTPRequest&) { return test::FakeHTTPAdapter::makeResult(200, "{}"); });

    // Nothing chosen, or a question with no id, must send nothing.
    auto nothingChosen = test::liveViewModel(test::abcEvent());
    nothingChosen->trackAnswerSelection();
    auto noQuestionId = test::abcEvent();
    noQuestionId->question->questionID.reset();
    auto withoutId = test::liveViewModel(noQuestionId);
    withoutId->setUserSelectedChoice(QStringLiteral("b"));
    withoutId->trackAnswerSelection();
    clock.flush();
    EXPECT_TRUE(factories.http->requests().empty());

    auto model = test::liveViewModel(test::abcEvent());
    model->setUserSelectedChoice(QStringLiteral("b"));
    model->trackAnswerSelection();
    // Called twice after a pick, the model sends one request.
    model->trackAnswerSelection();
    clock.flush();
    ASSERT_EQ(factories.http->requests().size(), 1u);
    EXPECT_EQ(factories.http->lastRequest().url.path(), QStringLiteral("/v1/quiz/select-answer/b"));
    // s1 and q1 are the socket and question ids of abcEvent.
    EXPECT_EQ(factories.http->lastRequest().headers.value(QStringLiteral("Socket-Id")),
              QStringLiteral("s1"));
    EXPECT_EQ(test::FakeHTTPAdapter::jsonBody(factories.http->lastRequest())
                  .value(QStringLiteral("questionId")),
              QStringLiteral("q1"));
}

}  // namespace
}  // namespace tarsio
