#include <tarsio/core/http.h>
#include <tarsio/platform/scheduler.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QThread>

#include "support/loopback_http_server.h"

using namespace tarsio::core;
using tarsio::platform::ManualClock;
using tarsio::test::LoopbackAnswer;
using tarsio::test::LoopbackRequest;
using tarsio::test::LoopbackServer;
using tarsio::test::waitFor;

namespace {

// Records every completion with the thread it ran on.
struct Recorder {
    std::vector<HTTPResult> results;
    std::vector<QThread*> threads;
    HTTPCompletion completion() {
        return [this](HTTPResult result) {
            results.push_back(std::move(result));
            threads.push_back(QThread::currentThread());
        };
    }
    bool waitForOne() {
        return waitFor([&] { return !results.empty(); });
    }
};

}  // namespace

TEST(NetworkHTTPAdapterTest, SendsTheRequestUnchangedAndReturnsTheAnswer) {
    LoopbackServer server([](const LoopbackRequest&) {
        return LoopbackAnswer{201, R"({"ok":true})", {{"X-Answer", "yes"}}};
    });
    NetworkHTTPAdapter adapter;
    Recorder recorder;
    adapter.send(HTTPRequest(HTTPMethod::post, server.url("/v1/things?x=1"),
                             {{"Content-Type", "application/json"}, {"Socket-Id", "s1"}},
                             QByteArray(R"({"a":1})")),
                 recorder.completion());
    EXPECT_TRUE(recorder.results.empty());  // never inside send()
    ASSERT_TRUE(recorder.waitForOne());

    ASSERT_EQ(server.requests().size(), 1u);
    const LoopbackRequest& seen = server.requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/v1/things?x=1");
    EXPECT_EQ(seen.headers.value("socket-id"), "s1");
    EXPECT_EQ(seen.headers.value("content-type"), "application/json");
    EXPECT_EQ(seen.body, R"({"a":1})");

    const HTTPResult& result = recorder.results[0];
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(result->status, 201);
    EXPECT_EQ(result->body, QByteArray(R"({"ok":true})"));
    EXPECT_EQ(result->header(u"x-answer"), "yes");
}

TEST(NetworkHTTPAdapterTest, NonSuccessStatusIsAFailureCarryingStatusAndBody) {
    struct Case {
        int status;
        QByteArray body;
    };
    for (const Case& c : {Case{404, R"({"error":{"message":"no show"}})"}, Case{500, "oops"},
                          Case{302, ""}, Case{401, ""}}) {
        SCOPED_TRACE(c.status);
        LoopbackServer server(
            [&](const LoopbackRequest&) { return LoopbackAnswer{c.status, c.body, {}}; });
        NetworkHTTPAdapter adapter;
        Recorder recorder;
        adapter.send(HTTPRequest(HTTPMethod::get, server.url("/x")), recorder.completion());
        ASSERT_TRUE(recorder.waitForOne());
        ASSERT_FALSE(recorder.results[0].has_value());
        const HTTPAdapterError& error = recorder.results[0].error();
        EXPECT_EQ(error.kind(), HTTPAdapterError::Kind::status);
        EXPECT_EQ(error.statusCode(), c.status);
        EXPECT_EQ(error.body(),
                  c.body.isEmpty() ? std::nullopt : std::optional<QByteArray>(c.body));
    }
}

TEST(NetworkHTTPAdapterTest, EmptyAnswerHasNoBody) {
    LoopbackServer server([](const LoopbackRequest&) { return LoopbackAnswer{204, {}, {}}; });
    NetworkHTTPAdapter adapter;
    Recorder recorder;
    adapter.send(HTTPRequest(HTTPMethod::get, server.url()), recorder.completion());
    ASSERT_TRUE(recorder.waitForOne());
    ASSERT_TRUE(recorder.results[0].has_value());
    EXPECT_EQ(recorder.results[0]->status, 204);
    EXPECT_FALSE(recorder.results[0]->body);
}

TEST(NetworkHTTPAdapterTest, ServerThatNeverAnswersTimesOutOnTheTransferLimit) {
    ManualClock clock;
    LoopbackServer server([](const LoopbackRequest&) { return std::nullopt; });
    NetworkHTTPAdapter adapter(NetworkHTTPAdapter::Timeouts{5.0, 10.0});
    Recorder recorder;
    adapter.send(HTTPRequest(HTTPMethod::get, server.url("/slow")), recorder.completion());
    ASSERT_TRUE(waitFor([&] { return !server.requests().empty(); }));
    // The request is written: the connect limit no longer applies.
    waitFor([] { return false; }, 200);
    clock.advance(9.0);
    EXPECT_TRUE(recorder.results.empty());
    clock.advance(1.5);
    ASSERT_EQ(recorder.results.size(), 1u);
    const HTTPAdapterError& error = recorder.results[0].error();
    EXPECT_EQ(error.kind(), HTTPAdapterError::Kind::timeout);
    EXPECT_EQ(error.timeoutPhase(), HTTPAdapterError::TimeoutPhase::transfer);
    // The aborted reply does not complete a second time.
    waitFor([] { return false; }, 100);
    clock.advance(60);
    EXPECT_EQ(recorder.results.size(), 1u);
}

// Once connected, a request is bound by the transfer limit alone, whatever its method and body:
// an answer 20 s late (past the 15 s connect limit, within the 30 s transfer limit) arrives.
TEST(NetworkHTTPAdapterTest, AnAnswerLaterThanTheConnectLimitArrivesOnceTheRequestIsWritten) {
    struct Case {
        const char* name;
        HTTPMethod method;
        std::optional<QByteArray> body;
    };
    for (const Case& c : {Case{"empty POST", HTTPMethod::post, std::nullopt},
                          Case{"POST with a body", HTTPMethod::post, QByteArray(R"({"a":1})")},
                          Case{"GET", HTTPMethod::get, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        LoopbackServer server([](const LoopbackRequest&) {
            return LoopbackAnswer{.body = R"({"late":true})", .held = true};
        });
        NetworkHTTPAdapter adapter;
        ASSERT_EQ(adapter.timeouts().connect, 15.0);
        ASSERT_EQ(adapter.timeouts().transfer, 30.0);
        Recorder recorder;
        adapter.send(HTTPRequest(c.method, server.url("/late"), {}, c.body), recorder.completion());
        ASSERT_TRUE(waitFor([&] { return !server.requests().empty(); }));
        waitFor([] { return false; }, 200);  // the client hears that its request went out
        clock.advance(20.0);
        EXPECT_TRUE(recorder.results.empty());
        server.releaseHeld();
        ASSERT_TRUE(recorder.waitForOne());
        ASSERT_TRUE(recorder.results[0].has_value())
            << recorder.results[0].error().description().toStdString();
        EXPECT_EQ(recorder.results[0]->body, QByteArray(R"({"late":true})"));
        // An empty POST still says that its body is empty.
        if (c.method == HTTPMethod::post && !c.body) {
            EXPECT_EQ(server.requests()[0].headers.value("content-length"), "0");
        }
        EXPECT_EQ(server.requests()[0].method, httpMethodName(c.method).toLatin1());
    }
}

TEST(NetworkHTTPAdapterTest, RequestNotWrittenWithinTheConnectLimitTimesOut) {
    ManualClock clock;
    LoopbackServer server([](const LoopbackRequest&) { return LoopbackAnswer{}; });
    NetworkHTTPAdapter adapter(NetworkHTTPAdapter::Timeouts{5.0, 10.0});
    Recorder recorder;
    adapter.send(HTTPRequest(HTTPMethod::get, server.url()), recorder.completion());
    // No event loop pass yet, so nothing was written when the limit passes.
    clock.advance(5.5);
    ASSERT_EQ(recorder.results.size(), 1u);
    EXPECT_EQ(recorder.results[0].error().timeoutPhase(), HTTPAdapterError::TimeoutPhase::connect);
    waitFor([] { return false; }, 200);
    EXPECT_EQ(recorder.results.size(), 1u);
}

TEST(NetworkHTTPAdapterTest, TransportFailuresAndBadAddresses) {
    // A port nobody listens on: take a free one and close it.
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    NetworkHTTPAdapter adapter;
    Recorder recorder;
    adapter.send(
        HTTPRequest(HTTPMethod::get, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))),
        recorder.completion());
    adapter.send(HTTPRequest(HTTPMethod::get, QUrl(QStringLiteral("file:///etc/passwd"))),
                 recorder.completion());
    adapter.send(HTTPRequest(HTTPMethod::get, QUrl()), recorder.completion());
    EXPECT_TRUE(recorder.results.empty());
    ASSERT_TRUE(waitFor([&] { return recorder.results.size() == 3; }));
    std::vector<HTTPAdapterError::Kind> kinds;
    for (const auto& r : recorder.results) kinds.push_back(r.error().kind());
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), HTTPAdapterError::Kind::transport), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), HTTPAdapterError::Kind::invalidRequest), 2);
}

TEST(NetworkHTTPAdapterTest, CompletesOnceOnTheMainThreadWhenSentFromAnotherThread) {
    LoopbackServer server([](const LoopbackRequest&) { return LoopbackAnswer{200, "x", {}}; });
    NetworkHTTPAdapter adapter;
    Recorder recorder;
    QThread* worker = QThread::create(
        [&] { adapter.send(HTTPRequest(HTTPMethod::get, server.url()), recorder.completion()); });
    worker->start();
    worker->wait();
    delete worker;
    ASSERT_TRUE(recorder.waitForOne());
    waitFor([] { return false; }, 100);
    ASSERT_EQ(recorder.results.size(), 1u);
    EXPECT_EQ(recorder.threads[0], QCoreApplication::instance()->thread());
    EXPECT_TRUE(recorder.results[0].has_value());
}

TEST(NetworkHTTPAdapterTest, DestroyingTheAdapterCompletesRequestsUnderWayOnce) {
    ManualClock clock;
    LoopbackServer server([](const LoopbackRequest&) { return std::nullopt; });
    Recorder recorder;
    {
        NetworkHTTPAdapter adapter(NetworkHTTPAdapter::Timeouts{5.0, 10.0});
        adapter.send(HTTPRequest(HTTPMethod::get, server.url()), recorder.completion());
        ASSERT_TRUE(waitFor([&] { return !server.requests().empty(); }));
    }
    EXPECT_TRUE(recorder.results.empty());  // not from inside the destructor
    ASSERT_TRUE(recorder.waitForOne());
    clock.advance(30);
    waitFor([] { return false; }, 100);
    ASSERT_EQ(recorder.results.size(), 1u);
    EXPECT_EQ(recorder.results[0].error().kind(), HTTPAdapterError::Kind::transport);
}

// A server that promises more body than it sends and then hangs up: the answer is cut short, so
// it is a transport failure, never a success carrying half a body.
TEST(NetworkHTTPAdapterTest, AnAnswerCutShortIsAFailureNotASuccess) {
    LoopbackServer server([](const LoopbackRequest&) {
        return LoopbackAnswer{.body = R"({"data":{"id":)", .missingBytes = 86};  // announces 100
    });
    NetworkHTTPAdapter adapter;
    Recorder recorder;
    adapter.send(HTTPRequest(HTTPMethod::get, server.url()), recorder.completion());
    ASSERT_TRUE(recorder.waitForOne());
    waitFor([] { return false; }, 100);
    ASSERT_EQ(recorder.results.size(), 1u);
    ASSERT_FALSE(recorder.results[0].has_value());
    EXPECT_EQ(recorder.results[0].error().kind(), HTTPAdapterError::Kind::transport);
}

// A redirect to another origin must not carry the bearer token there.
// Whether a failed request reached the server is what the adapter saw of it, as a value: nothing
// where nobody listens, the request written where the server closed the connection after reading
// it (a GET, a POST with a body and one without), the answer begun where it was cut short.
TEST(NetworkHTTPAdapterTest, AFailedRequestSaysHowFarItCame) {
    using Progress = HTTPAdapterError::Progress;
    LoopbackServer hangsUp([](const LoopbackRequest&) { return LoopbackAnswer{.hangUp = true}; });
    LoopbackServer cutsShort([](const LoopbackRequest&) {
        return LoopbackAnswer{.body = R"({"data":)", .missingBytes = 20};
    });
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    const struct {
        const char* name;
        HTTPRequest request;
        Progress progress;
    } cases[] = {
        {"nobody listening",
         HTTPRequest(HTTPMethod::get, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort))),
         Progress::none},
        {"closed after reading a GET", HTTPRequest(HTTPMethod::get, hangsUp.url()),
         Progress::requestWritten},
        {"closed after reading a POST", HTTPRequest(HTTPMethod::post, hangsUp.url(), {}, "{}"),
         Progress::requestWritten},
        {"closed after reading an empty POST", HTTPRequest(HTTPMethod::post, hangsUp.url()),
         Progress::requestWritten},
        {"answer cut short", HTTPRequest(HTTPMethod::get, cutsShort.url()),
         Progress::answerStarted},
    };
    NetworkHTTPAdapter adapter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        adapter.send(c.request, recorder.completion());
        ASSERT_TRUE(recorder.waitForOne());
        ASSERT_FALSE(recorder.results[0].has_value());
        EXPECT_EQ(recorder.results[0].error().kind(), HTTPAdapterError::Kind::transport);
        EXPECT_EQ(recorder.results[0].error().progress(), c.progress);
    }
}

TEST(NetworkHTTPAdapterTest, TheTokenNeverFollowsARedirectToAnotherOrigin) {
    LoopbackServer elsewhere([](const LoopbackRequest&) { return LoopbackAnswer{200, "{}", {}}; });
    LoopbackServer api([&](const LoopbackRequest& request) {
        if (request.target == "/same") return LoopbackAnswer{302, {}, {{"Location", "/moved"}}};
        if (request.target == "/moved") return LoopbackAnswer{200, "moved", {}};
        return LoopbackAnswer{302, {}, {{"Location", elsewhere.url("/collect").toEncoded()}}};
    });
    NetworkHTTPAdapter adapter;
    Recorder recorder;
    const HTTPHeaders bearer{{QStringLiteral("Authorization"), QStringLiteral("Bearer tok-1")}};
    adapter.send(HTTPRequest(HTTPMethod::get, api.url("/away"), bearer), recorder.completion());
    adapter.send(HTTPRequest(HTTPMethod::get, api.url("/same"), bearer), recorder.completion());
    ASSERT_TRUE(waitFor([&] { return recorder.results.size() == 2; }));
    waitFor([] { return false; }, 100);
    for (const LoopbackRequest& request : elsewhere.requests())
        EXPECT_FALSE(request.headers.contains("authorization")) << request.target.toStdString();
    // The redirect that is not followed is reported as a failure, not as the other host's answer.
    EXPECT_EQ(std::count_if(recorder.results.begin(), recorder.results.end(),
                            [](const HTTPResult& r) { return r.has_value(); }),
              1);
    // A redirect within the API's own origin is still followed.
    const auto moved = std::find_if(recorder.results.begin(), recorder.results.end(),
                                    [](const HTTPResult& r) { return r.has_value(); });
    ASSERT_NE(moved, recorder.results.end());
    EXPECT_EQ((*moved)->body, QByteArray("moved"));
    EXPECT_EQ(api.requests().back().headers.value("authorization"), "Bearer tok-1");
}

// A self-signed certificate for 127.0.0.1, made for this test only: no trust store holds it.
constexpr const char* kSelfSignedCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBkDCCATagAwIBAgIUVHVfW7FmPcX2dP8u8l4RyQD+KBkwCgYIKoZIzj0EAwIw\n"
    "FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNDA5MTI0MVoYDzIxMjYxMTIw\n"
    "MDkxMjQxWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO\n"
    "PQMBBwNCAARkMMQQNeCWIlcTBSlcYqubCc3ctmxxm3xwjAK+K8Hzg5tpFyd5Zkfg\n"
    "EXX7bIwHxhcOIw57Du3wPIYlkgZgKmH8o2QwYjAdBgNVHQ4EFgQUT43t3IOTg51n\n"
    "rcqtxU7MLQR/VGwwHwYDVR0jBBgwFoAUT43t3IOTg51nrcqtxU7MLQR/VGwwDwYD\n"
    "VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC\n"
    "IQCond2jYBCQ3y0M8fvSw5dnwixwXCQLFmeFBg5XsWTIzAIgXjjpKnqMMZ3/fUlW\n"
    "RRLe1fXGEHV8RLZiY4qZBKnR+1s=\n"
    "-----END CERTIFICATE-----\n";
constexpr const char* kSelfSignedKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgtLbZysaVc0vO7jZW\n"
    "RQs667bBmFTtO2dd3yNv5qOI5nihRANCAARkMMQQNeCWIlcTBSlcYqubCc3ctmxx\n"
    "m3xwjAK+K8Hzg5tpFyd5ZkfgEXX7bIwHxhcOIw57Du3wPIYlkgZgKmH8\n"
    "-----END PRIVATE KEY-----\n";

TEST(NetworkHTTPAdapterTest, TLSPeerVerificationRejectsAServerItCannotTrust) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(QByteArray(kSelfSignedCertificate), QSsl::Pem));
    tls.setPrivateKey(QSslKey(QByteArray(kSelfSignedKey), QSsl::Ec, QSsl::Pem));
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    NetworkHTTPAdapter adapter;
    Recorder recorder;
    adapter.send(
        HTTPRequest(HTTPMethod::get,
                    QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort()))),
        recorder.completion());
    ASSERT_TRUE(waitFor([&] { return !recorder.results.empty(); }));
    ASSERT_FALSE(recorder.results[0].has_value());
    EXPECT_EQ(recorder.results[0].error().kind(), HTTPAdapterError::Kind::transport);
    EXPECT_EQ(recorder.results[0].error().transportCode(),
              static_cast<int>(QNetworkReply::SslHandshakeFailedError));
}

TEST(HTTPFactories, MakeNewObjects) {
    const DefaultHTTPAdapterFactory factory;
    const auto first = factory.make();
    EXPECT_NE(first, factory.make());
    EXPECT_NE(dynamic_cast<NetworkHTTPAdapter*>(first.get()), nullptr);
    EXPECT_NE(DefaultJSONDecoderFactory().make(), nullptr);
}

// An answer larger than the adapter takes ends with a clear error, whether its length is
// announced up front or only shows as it arrives.
TEST(NetworkHTTPAdapterTest, ABodyPastTheLimitIsRefused) {
    const struct {
        const char* name;
        LoopbackAnswer answer;
        std::optional<HTTPAdapterError::Kind> error;
    } cases[] = {
        {"at the limit", {.body = QByteArray(1000, 'a')}, std::nullopt},
        {"one byte more", {.body = QByteArray(1001, 'a')}, HTTPAdapterError::Kind::tooLarge},
        {"announced larger", {.body = "a", .missingBytes = 5000}, HTTPAdapterError::Kind::tooLarge},
        {"error body too large",
         {.status = 500, .body = QByteArray(2000, 'e')},
         HTTPAdapterError::Kind::tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](const LoopbackRequest&) { return c.answer; });
        NetworkHTTPAdapter adapter(NetworkHTTPAdapter::Timeouts{}, 1000);
        Recorder recorder;
        adapter.send(HTTPRequest(HTTPMethod::get, server.url()), recorder.completion());
        ASSERT_TRUE(recorder.waitForOne());
        waitFor([] { return false; }, 50);
        ASSERT_EQ(recorder.results.size(), 1u);
        if (!c.error) {
            ASSERT_TRUE(recorder.results[0].has_value());
            EXPECT_EQ(recorder.results[0]->body, c.answer.body);
            continue;
        }
        ASSERT_FALSE(recorder.results[0].has_value());
        EXPECT_EQ(recorder.results[0].error().kind(), *c.error);
        EXPECT_EQ(recorder.results[0].error().description(), "answer larger than 1000 bytes");
    }
}
