/*
 * Tests APIManager against a fake HTTP adapter, plus one test over a loopback server. Answers for
 * the fake are queued with enqueue calls and handed over by runCompletions or deliver. The fixture
 * maps answers into Show and its nested Collection through their fields tables. Outcome counts
 * every callback, so each test can check that exactly one callback, success or error, ran per
 * request and that none ran inside the call. The cases cover request building, refusal of
 * endpoints that leave the base path, key-path mapping, the kinds of failure, and callbacks
 * dropped once the manager is destroyed.
 */
#include <tarsio/core/api_manager.h>

#include <gtest/gtest.h>

#include <QThread>
#include <QUrlQuery>

#include "support/fake_http_adapter.h"
#include "support/loopback_http_server.h"

using namespace tarsio::core;
using tarsio::test::FakeHTTPAdapter;
using tarsio::test::LoopbackAnswer;
using tarsio::test::LoopbackRequest;
using tarsio::test::LoopbackServer;
using tarsio::test::waitFor;

namespace {

struct Collection {
    QString id;
    QString name;
    // Maps the JSON keys 'id' and 'name' onto the members.
    static constexpr auto fields =
        tarsio::core::fields(field("id", &Collection::id), field("name", &Collection::name));
};

struct Show {
    QString id;
    std::shared_ptr<Collection> collection;
    std::optional<ErrorResponse> error;
    // 'active_collection' is a nested object and 'error' an optional ErrorResponse, so one body
    // can fill both.
    static constexpr auto fields =
        tarsio::core::fields(field("id", &Show::id), field("active_collection", &Show::collection),
                             field("error", &Show::error));
};

struct Outcome {
    std::vector<std::shared_ptr<Show>> shows;
    std::vector<APIError> errors;
    int successes = 0;
    // Totals callbacks of all kinds, so one number shows whether each request produced exactly one
    // outcome.
    int calls() const { return static_cast<int>(shows.size() + errors.size()) + successes; }
};

class APIManagerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeHTTPAdapter> http = std::make_shared<FakeHTTPAdapter>();
    // The base ends in a slash, so relative endpoints are joined below '/base/', as the expected
    // URLs show.
    APIManager api{http, QUrl(QStringLiteral("https://api.example.test/base/"))};
    Outcome outcome;

    // The key path defaults to 'data'; 'data.show' descends one object further.
    void requestShow(const QString& keyPath = QStringLiteral("data")) {
        api.requestJSONObject<Show>(
            APIRequest(HTTPMethod::get, QStringLiteral("v1/shows/upcoming")), keyPath,
            [this](std::shared_ptr<Show> show) { outcome.shows.push_back(std::move(show)); },
            [this](const APIError& error) { outcome.errors.push_back(error); });
    }
};

}  // namespace

TEST_F(APIManagerTest, BuildsTheRequestFromBaseTokenAndBody) {
    // One answer is queued for each of the two requests; their bodies are not checked.
    http->enqueueJSON(200, "{}");
    http->enqueueJSON(200, "{}");
    APIRequest first(HTTPMethod::post, QStringLiteral("v1/shows/broadcast/message"));
    first.parameters = QJsonObject{{"show_id", "s1"}, {"message", "hi"}};
    api.sendRequest(first, [] {}, [](const APIError&) {});

    // The token is set between the two sends, so only the second request carries Authorization.
    api.setAccessToken(QStringLiteral("tok-123"));
    APIRequest second(HTTPMethod::get, QStringLiteral("v1/user/profile"));
    second.parameters = QJsonObject{{"page", 2}, {"q", "a b"}};
    api.sendRequest(second, [] {}, [](const APIError&) {});

    ASSERT_EQ(http->requests().size(), 2u);
    const HTTPRequest& post = http->requests()[0];
    EXPECT_EQ(post.method, HTTPMethod::post);
    EXPECT_EQ(post.url.toString(), "https://api.example.test/base/v1/shows/broadcast/message");
    EXPECT_EQ(post.headers.value("Content-Type"), "application/json");
    EXPECT_EQ(post.headers.value("Accept"), "application/json");
    EXPECT_FALSE(post.headers.contains("Authorization"));  // before login
    // A POST sends its parameters as the JSON body.
    EXPECT_EQ(FakeHTTPAdapter::jsonBody(post), (QJsonObject{{"show_id", "s1"}, {"message", "hi"}}));

    const HTTPRequest& get = http->requests()[1];
    EXPECT_EQ(get.headers.value("Authorization"), "Bearer tok-123");
    // A GET has no body; its parameters go into the query instead, and 'a b' reads back with its
    // space.
    EXPECT_FALSE(get.body);
    EXPECT_EQ(get.url.path(), "/base/v1/user/profile");
    EXPECT_EQ(QUrlQuery(get.url).queryItemValue("page"), "2");
    EXPECT_EQ(QUrlQuery(get.url).queryItemValue("q"), "a b");
}

TEST_F(APIManagerTest, PathsThatLeaveTheBaseAreRefusedWithoutSending) {
    // Absolute addresses, a leading slash, dot segments (also percent-encoded), backslash paths
    // and a non-HTTP scheme are all refused, and url() returns nothing for each of them.
    const QString refused[] = {"https://elsewhere.test/v1",
                               "//elsewhere.test/v1",
                               "/v1/user",
                               "v1/../../admin",
                               "v1/%2e%2e/admin",
                               "v1/./x",
                               "\\\\elsewhere.test\\x",
                               "javascript:alert(1)"};
    for (const QString& endpoint : refused) {
        SCOPED_TRACE(endpoint.toStdString());
        EXPECT_FALSE(api.url(APIRequest(HTTPMethod::get, endpoint)));
    }
    EXPECT_EQ(api.url(APIRequest(HTTPMethod::post, "v1/shows/abc-1/join"))->toString(),
              "https://api.example.test/base/v1/shows/abc-1/join");

    // The token is set so the test also shows that a refused request is never handed to the
    // adapter.
    api.setAccessToken("secret-token");
    std::vector<APIError> errors;
    api.sendRequest(
        APIRequest(HTTPMethod::get, "https://elsewhere.test/steal"), [] {},
        [&](const APIError& e) { errors.push_back(e); });
    EXPECT_TRUE(http->requests().empty());
    // The error is not raised inside sendRequest, so waitFor waits until it has been delivered.
    EXPECT_TRUE(errors.empty());  // reported later, like any answer
    ASSERT_TRUE(waitFor([&] { return !errors.empty(); }));
    // A refused endpoint is reported as an invalidRequest error.
    EXPECT_EQ(errors[0].kind(), APIError::Kind::invalidRequest);
}

TEST_F(APIManagerTest, MapsTheObjectUnderTheKeyPath) {
    // Five answers are queued in order: a nested collection, a deeper key path, a numeric id
    // alongside an error object, an empty object, and a body that begins with a UTF-8 byte-order
    // mark.
    http->enqueueJSON(200,
                      R"({"data":{"id":"s1","active_collection":{"id":"c1","name":"Deals"}}})");
    http->enqueueJSON(200, R"({"data":{"show":{"id":"deep"}}})");
    http->enqueueJSON(200, R"({"data":{"id":5,"error":{"message":"no show"}}})");
    http->enqueueJSON(200, R"({"data":{}})");
    http->enqueueJSON(200,
                      "\xEF\xBB\xBF"
                      R"({"data":{"id":"after a byte-order mark"}})");
    requestShow();
    requestShow("data.show");
    requestShow();
    requestShow();
    requestShow();
    EXPECT_EQ(outcome.calls(), 0);  // answers come in a later pass, never inside the call
    // runCompletions reports how many answers it delivered: all five.
    EXPECT_EQ(http->runCompletions(), 5);

    ASSERT_EQ(outcome.shows.size(), 5u);
    ASSERT_TRUE(outcome.shows[0]->collection);
    EXPECT_EQ(outcome.shows[0]->collection->name, "Deals");
    EXPECT_EQ(outcome.shows[1]->id, "deep");
    // An error inside the answer is the model's business: it arrives as a mapped object.
    EXPECT_EQ(outcome.shows[2]->id, "");
    ASSERT_TRUE(outcome.shows[2]->error);
    EXPECT_EQ(outcome.shows[2]->error->message, "no show");
    // Nothing usable is still an object with its defaults.
    EXPECT_EQ(outcome.shows[3]->id, "");
    // The byte-order mark does not stop the body from mapping.
    EXPECT_EQ(outcome.shows[4]->id, "after a byte-order mark");
    EXPECT_TRUE(outcome.errors.empty());
}

TEST_F(APIManagerTest, EachFailureCallsTheErrorCallbackOnce) {
    using Decoding = APIError::Decoding;
    // Each case gives the adapter's result and the expected kind, status, server message and
    // decoding failure.
    struct Case {
        const char* name;
        tarsio::core::HTTPResult answer;
        APIError::Kind kind;
        int status;
        std::optional<QString> message;
        std::optional<Decoding> decoding = std::nullopt;  // of a decoding error
    };
    // A non-2xx status is a server error whether or not its body parses. A 200 body that is not
    // JSON, is broken JSON, or has no object under 'data' is a decoding error. A transport timeout
    // is a network error with status 0.
    const std::vector<Case> cases = {
        {"error body",
         FakeHTTPAdapter::makeResult(404, R"({"error":{"message":"Show not found"}})"),
         APIError::Kind::server, 404, "Show not found"},
        {"error without message", FakeHTTPAdapter::makeResult(401, R"({"error":{}})"),
         APIError::Kind::server, 401, std::nullopt},
        {"plain text error", FakeHTTPAdapter::makeResult(502, "Bad gateway"),
         APIError::Kind::server, 502, std::nullopt},
        {"not JSON", FakeHTTPAdapter::makeResult(200, "<html>"), APIError::Kind::decoding, 200,
         std::nullopt, Decoding::notJSON},
        {"no body", FakeHTTPAdapter::makeResult(200, ""), APIError::Kind::decoding, 200,
         std::nullopt, Decoding::notJSON},
        {"JSON cut off", FakeHTTPAdapter::makeResult(200, R"({"data":{"sh)"),
         APIError::Kind::decoding, 200, std::nullopt, Decoding::invalidJSON},
        {"a JSON number cut off", FakeHTTPAdapter::makeResult(200, " -"), APIError::Kind::decoding,
         200, std::nullopt, Decoding::invalidJSON},
        {"no data", FakeHTTPAdapter::makeResult(200, R"({"other":{}})"), APIError::Kind::decoding,
         200, std::nullopt, Decoding::unexpected},
        {"data not an object", FakeHTTPAdapter::makeResult(200, R"({"data":[1]})"),
         APIError::Kind::decoding, 200, std::nullopt, Decoding::unexpected},
        {"timeout",
         std::unexpected(HTTPAdapterError::timeout(HTTPAdapterError::TimeoutPhase::transfer)),
         APIError::Kind::network, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Outcome is reset so each case counts only its own callbacks.
        outcome = {};
        http->enqueue(c.answer);
        requestShow();
        http->runCompletions();
        // Exactly one callback must run, and it must be the error callback.
        ASSERT_EQ(outcome.calls(), 1);
        ASSERT_EQ(outcome.errors.size(), 1u);
        const APIError& error = outcome.errors[0];
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.decodingFailure(), c.decoding);
        // When the server supplied a message, it must come through as both the response's message
        // and the error's message; otherwise the error still carries some non-empty text.
        if (c.message) {
            ASSERT_TRUE(error.response());
            EXPECT_EQ(error.response()->message, c.message);
            EXPECT_EQ(error.message(), *c.message);
        } else {
            EXPECT_FALSE(error.message().isEmpty());
        }
    }
}

TEST_F(APIManagerTest, SendRequestIgnoresTheBodyOfASuccess) {
    // Neither body would map, and the 204 answer is empty; sendRequest still reports success for
    // both.
    http->enqueueResponse(200, "not json at all");
    http->enqueueResponse(204, "");
    int successes = 0;
    for (int i = 0; i < 2; ++i)
        api.sendRequest(
            APIRequest(HTTPMethod::post, "v1/shows/s1/like"), [&] { ++successes; },
            [](const APIError&) { FAIL(); });
    http->runCompletions();
    EXPECT_EQ(successes, 2);
}

TEST_F(APIManagerTest, NoCallbackAfterTheManagerIsGone) {
    // Answers are held so that the manager is destroyed before any answer is delivered.
    http->holdAnswers(true);
    int calls = 0;
    {
        APIManager shortLived(http, QUrl("https://api.example.test/"));
        http->enqueueJSON(200, R"({"data":{}})");
        shortLived.sendRequest(
            APIRequest(HTTPMethod::get, "v1/x"), [&] { ++calls; },
            [&](const APIError&) { ++calls; });
    }
    // deliver still hands over the one held answer, yet neither callback runs.
    EXPECT_EQ(http->deliver(), 1);
    EXPECT_EQ(calls, 0);
}

// The whole road over a real socket: headers, token and an error body from a loopback server.
TEST(APIManagerLoopback, TalksToARealServer) {
    // Answers 401 with an error body unless the request carries the bearer token 't-1'.
    LoopbackServer server([](const LoopbackRequest& request) -> std::optional<LoopbackAnswer> {
        if (request.headers.value("authorization") != "Bearer t-1")
            return LoopbackAnswer{401, R"({"error":{"message":"Missing token"}})", {}};
        return LoopbackAnswer{200, R"({"data":{"show":{"id":"live-1"}}})", {}};
    });
    // The real network adapter is used, with the server's '/api/' as the base.
    APIManager api(std::make_shared<NetworkHTTPAdapter>(), server.url("/api/"));
    std::vector<QString> seen;
    const auto request = [&] {
        api.requestJSONObject<Show>(
            APIRequest(HTTPMethod::get, "v1/shows/upcoming"), "data.show",
            [&](std::shared_ptr<Show> show) {
                // Callbacks must run on the application's main thread even over a real socket.
                EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                seen.push_back(show->id);
            },
            [&](const APIError& error) { seen.push_back("error: " + error.message()); });
    };
    // The first request has no token, so it gets the 401 and its message; the second, sent after
    // setAccessToken, gets the show.
    request();
    ASSERT_TRUE(waitFor([&] { return seen.size() == 1; }));
    api.setAccessToken("t-1");
    request();
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<QString>{"error: Missing token", "live-1"}));
    ASSERT_GE(server.requests().size(), 2);
    // The second request's target shows the endpoint joined under '/api/'.
    EXPECT_EQ(server.requests()[1].target, "/api/v1/shows/upcoming");
}
