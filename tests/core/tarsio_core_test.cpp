#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/platform/notification_center.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QThread>
#include <QThreadPool>

#include "support/fake_http_adapter.h"
#include "support/fake_socket.h"
#include "support/loopback_http_server.h"

using namespace tarsio::core;
using tarsio::platform::NotificationCenter;
using tarsio::test::FakeHTTPAdapter;
using tarsio::test::waitFor;

namespace {

const QString kSecret = QStringLiteral("shh-secret");
const QString kToken = QStringLiteral("tok-ABC-987");

QStringList& capturedLog() {
    static QStringList lines;
    return lines;
}

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    capturedLog().push_back(message);
}

QByteArray pngBytes() {
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class TarsioCoreTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeHTTPAdapter> http = std::make_shared<FakeHTTPAdapter>();
    std::shared_ptr<UserSettings> user =
        std::make_shared<UserSettings>("u-1", "Ann", "THB", std::nullopt, "0812345678",
                                       std::nullopt, UserSettings::Gender::female);
    CoreEnvironment environment{QUrl("https://api.example.test/"),
                                QUrl("wss://socket.example.test/")};
    std::unique_ptr<TarsioCore> core = std::make_unique<TarsioCore>(
        "app-42", kSecret, "1.0.0", user, /*verbose=*/true, http, environment);
};

}  // namespace

TEST(TarsioCoreSignature, KnownVector) {
    EXPECT_EQ(TarsioCore::signature("app-42", "shh-secret", "1700000000"),
              "b5975c0c8e8ad8cc92940d2d6eb39bc4f3e9e216e4a2cc1ad78c3bb9d694d3a9");
}

TEST_F(TarsioCoreTest, ValidationIsSignedAndTakesShareTextAndLogo) {
    http->enqueueJSON(200,
                      R"({"data":{"valid":true,"logo_url":"https://cdn.example.test/logo.png",)"
                      R"("share_text":"Watch with me"}})");
    http->enqueueResponse(200, pngBytes());
    QObject observer;
    std::vector<QImage> posted;
    QThread* postedOn = nullptr;
    NotificationCenter::defaultCenter().addObserver(
        &observer, TarsioCore::appLogoNotification, [&](const auto& n) {
            posted.push_back(n.userInfo.value("image").template value<QImage>());
            postedOn = QThread::currentThread();
        });

    std::vector<bool> results;
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    core->validateApplication([&](bool valid) { results.push_back(valid); },
                              [&](const QString&, const APIError&) { FAIL(); });
    EXPECT_EQ(http->runCompletions(), 2);  // the validation, then the logo it names

    ASSERT_EQ(http->requests().size(), 2u);
    const HTTPRequest& request = http->requests()[0];
    EXPECT_EQ(request.method, HTTPMethod::post);
    EXPECT_EQ(request.url.toString(), "https://api.example.test/v1/app/validate");
    EXPECT_EQ(request.headers.value("X-App-Id"), "app-42");
    const QString timestamp = request.headers.value("X-Timestamp");
    EXPECT_NEAR(timestamp.toLongLong(), before, 5);
    EXPECT_EQ(request.headers.value("X-Signature"),
              TarsioCore::signature("app-42", kSecret, timestamp));
    for (const auto& value : request.headers) EXPECT_FALSE(value.contains(kSecret));
    EXPECT_FALSE(request.body.value_or(QByteArray()).contains(kSecret.toUtf8()));

    // The logo comes from its own host, without the API's headers.
    const HTTPRequest& logo = http->requests()[1];
    EXPECT_EQ(logo.url.toString(), "https://cdn.example.test/logo.png");
    EXPECT_FALSE(logo.headers.contains("Authorization"));

    EXPECT_EQ(results, (std::vector<bool>{true}));
    EXPECT_EQ(core->shareText(), "Watch with me");
    // The picture is decoded off the main thread and handed back to it in a later pass.
    EXPECT_FALSE(core->appLogo());
    ASSERT_TRUE(waitFor([&] { return !posted.empty(); }));
    EXPECT_EQ(postedOn, QCoreApplication::instance()->thread());
    ASSERT_TRUE(core->appLogo());
    EXPECT_EQ(core->appLogo()->size(), QSize(4, 3));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].size(), QSize(4, 3));
}

// Two validations in a row, the second naming a file that is no picture: the first logo,
// decoded meanwhile, must not land after the second validation replaced it.
TEST_F(TarsioCoreTest, OnlyTheLatestValidationsLogoCountsAndANonPictureIsNone) {
    QObject observer;
    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, TarsioCore::appLogoNotification,
                                                    [&](const auto&) { ++posted; });
    int validations = 0;
    http->setHandler([&](const HTTPRequest& request) {
        const QString path = request.url.path();
        if (path == "/old.png") return FakeHTTPAdapter::makeResult(200, pngBytes());
        if (path == "/text.png") return FakeHTTPAdapter::makeResult(200, "not a picture");
        const QByteArray logo = validations++ == 0 ? "old.png" : "text.png";
        return FakeHTTPAdapter::makeResult(
            200,
            R"({"data":{"valid":true,"logo_url":"https://cdn.example.test/)" + logo + R"("}})");
    });
    for (int i = 0; i < 2; ++i)
        core->validateApplication([](bool) {}, [](const QString&, const APIError&) {});
    http->runCompletions();  // both validations, then both logos
    ASSERT_EQ(http->requests().size(), 4u);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();  // the decoded pictures come back
    EXPECT_EQ(posted, 0);
    EXPECT_FALSE(core->appLogo());
}

TEST_F(TarsioCoreTest, ValidationOutcomes) {
    struct Case {
        const char* name;
        tarsio::core::HTTPResult answer;
        std::optional<bool> success;
        std::optional<QString> failureMessage;
    };
    const std::vector<Case> cases = {
        {"not valid", FakeHTTPAdapter::makeResult(200, R"({"data":{"valid":false}})"), false, {}},
        {"valid not a flag",
         FakeHTTPAdapter::makeResult(200, R"({"data":{"valid":"yes"}})"),
         false,
         {}},
        {"error body", FakeHTTPAdapter::makeResult(403, R"({"error":{"message":"Unknown app"}})"),
         std::nullopt, "Unknown app"},
        {"no data", FakeHTTPAdapter::makeResult(200, R"({"valid":true})"), std::nullopt, ""},
        {"timeout",
         std::unexpected(HTTPAdapterError::timeout(HTTPAdapterError::TimeoutPhase::connect)),
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http->enqueue(c.answer);
        std::vector<bool> successes;
        std::vector<std::pair<QString, std::optional<QString>>> failures;
        core->validateApplication([&](bool valid) { successes.push_back(valid); },
                                  [&](const QString& step, const APIError& error) {
                                      failures.emplace_back(step, error.message());
                                  });
        http->runCompletions();
        EXPECT_EQ(successes.size() + failures.size(), 1u);
        if (c.success) {
            EXPECT_EQ(successes, (std::vector<bool>{*c.success}));
        } else {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].first, "validate");
            ASSERT_TRUE(failures[0].second);
            if (!c.failureMessage->isEmpty()) {
                EXPECT_EQ(*failures[0].second, *c.failureMessage);
            }
        }
    }
    EXPECT_EQ(http->requests().size(), cases.size());  // no logo fetched
    EXPECT_FALSE(core->shareText());
}

// The Date header of an answer at the given second, as an HTTP server writes it.
QString httpDate(qint64 secondsSinceEpoch) {
    return QLocale::c().toString(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC),
                                 QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
}

// A device whose clock is off signs with a timestamp the server refuses; the server's Date header
// tells by how much, and the call goes once more with the server's time.
TEST_F(TarsioCoreTest, ARefusalFromAServerWhoseClockDisagreesIsSignedAgainOnce) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray stale = R"({"error":{"message":"Stale timestamp."}})";
    const auto refusal = [&](qint64 serverTime, int status = 401) {
        return FakeHTTPAdapter::makeResult(status, stale, {{"Date", httpDate(serverTime)}});
    };
    const auto valid = FakeHTTPAdapter::makeResult(200, R"({"data":{"valid":true}})");
    const struct {
        const char* name;
        std::vector<HTTPResult> answers;
        std::size_t requests;
        bool valid;
        qint64 serverAhead;  // of the signed retry
    } cases[] = {
        {"server ten minutes ahead", {refusal(now + 600), valid}, 2, true, 600},
        {"server an hour behind", {refusal(now - 3600), valid}, 2, true, -3600},
        {"refused again", {refusal(now + 600), refusal(now + 600)}, 2, false, 600},
        {"clocks agree", {refusal(now), valid}, 1, false, 0},
        {"no Date", {FakeHTTPAdapter::makeResult(401, stale), valid}, 1, false, 0},
        {"unreadable Date",
         {FakeHTTPAdapter::makeResult(401, stale, {{"Date", "yesterday"}}), valid},
         1,
         false,
         0},
        {"not a refusal", {refusal(now + 600, 503), valid}, 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto adapter = std::make_shared<FakeHTTPAdapter>();
        for (const HTTPResult& answer : c.answers) adapter->enqueue(answer);
        TarsioCore fresh("app-42", kSecret, "1.0.0", user, false, adapter, environment);
        std::vector<bool> outcomes;
        fresh.validateApplication([&](bool ok) { outcomes.push_back(ok); },
                                  [&](const QString&, const APIError& error) {
                                      EXPECT_EQ(error.message(), "Stale timestamp.");
                                      outcomes.push_back(false);
                                  });
        adapter->runCompletions();
        EXPECT_EQ(outcomes, (std::vector<bool>{c.valid}));
        ASSERT_EQ(adapter->requests().size(), c.requests);
        if (c.requests < 2) continue;
        const HTTPHeaders& retry = adapter->requests()[1].headers;
        EXPECT_NEAR(retry.value("X-Timestamp").toLongLong(), now + c.serverAhead, 5);
        EXPECT_EQ(retry.value("X-Signature"),
                  TarsioCore::signature("app-42", kSecret, retry.value("X-Timestamp")));
        // Later signed calls keep the server's time from the start.
        adapter->enqueueJSON(200, R"({"data":{"access_token":"t"}})");
        fresh.login(*user, [](bool) {});
        adapter->runCompletions();
        EXPECT_NEAR(adapter->lastRequest().headers.value("X-Timestamp").toLongLong(),
                    now + c.serverAhead, 5);
    }
}

TEST_F(TarsioCoreTest, LoginKeepsTheTokenForLaterCallsAndTheSocket) {
    http->enqueueJSON(200, R"({"data":{"access_token":"tok-ABC-987"}})");
    std::vector<bool> results;
    core->login(*user, [&](bool ok) { results.push_back(ok); });
    http->runCompletions();
    EXPECT_EQ(results, (std::vector<bool>{true}));

    const HTTPRequest& login = http->requests()[0];
    EXPECT_EQ(login.url.path(), "/v1/user/login");
    // Signed like the validation; the secret itself never travels.
    const QString timestamp = login.headers.value("X-Timestamp");
    EXPECT_EQ(login.headers.value("X-App-Id"), core->appID());
    EXPECT_EQ(login.headers.value("X-Signature"),
              TarsioCore::signature(core->appID(), kSecret, timestamp));
    EXPECT_FALSE(login.body.value_or(QByteArray()).contains(kSecret.toUtf8()));
    EXPECT_EQ(FakeHTTPAdapter::jsonBody(login), (QJsonObject{{"user_id", "u-1"},
                                                             {"name", "Ann"},
                                                             {"currency", "THB"},
                                                             {"mobile_number", "0812345678"},
                                                             {"gender", "female"}}));

    http->enqueueJSON(200, "{}");
    core->apiManager()->sendRequest(
        APIRequest(HTTPMethod::get, "v1/user/profile"), [] {}, [](const APIError&) {});
    EXPECT_EQ(http->lastRequest().headers.value("Authorization"), "Bearer " + kToken);

    const auto socket = core->socketManager();
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket, core->socketManager());  // the same object on each read
    EXPECT_EQ(socket->options().token, kToken);
    EXPECT_EQ(socket->options().url, environment.socketBaseURL);
}

TEST_F(TarsioCoreTest, LoginFailsWithoutAToken) {
    const tarsio::core::HTTPResult answers[] = {
        FakeHTTPAdapter::makeResult(200, R"({"data":{"access_token":""}})"),
        FakeHTTPAdapter::makeResult(200, R"({"data":{"access_token":5}})"),
        FakeHTTPAdapter::makeResult(401, R"({"error":{"message":"who?"}})"),
    };
    std::vector<bool> results;
    for (const auto& answer : answers) {
        http->enqueue(answer);
        core->login(*user, [&](bool ok) { results.push_back(ok); });
        http->runCompletions();
    }
    EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(core->apiManager()->hasAccessToken());
}

TEST_F(TarsioCoreTest, TheSecretAndTheTokenAreNeverLoggedEvenVerbose) {
    capturedLog().clear();
    const auto previous = qInstallMessageHandler(captureMessage);
    http->setHandler([](const HTTPRequest& request) {
        if (request.url.path().endsWith("login"))
            return FakeHTTPAdapter::makeResult(200, R"({"data":{"access_token":"tok-ABC-987"}})");
        return FakeHTTPAdapter::makeResult(500, R"({"error":{"message":"down"}})");
    });
    core->validateApplication([](bool) {}, [](const QString&, const APIError&) {});
    core->login(*user, [](bool) {});
    http->runCompletions();
    core->apiManager()->sendRequest(
        APIRequest(HTTPMethod::get, "v1/user/profile"), [] {}, [](const APIError&) {});
    http->runCompletions();
    qInstallMessageHandler(previous);
    EXPECT_FALSE(capturedLog().isEmpty());  // verbose does log
    for (const QString& line : capturedLog()) {
        EXPECT_FALSE(line.contains(kSecret)) << line.toStdString();
        EXPECT_FALSE(line.contains(kToken)) << line.toStdString();
    }
}

TEST_F(TarsioCoreTest, NoCallbackOnceTheCoreIsGoneAndNoSocketWithoutAnAddress) {
    http->holdAnswers(true);
    http->enqueueJSON(200, R"({"data":{"valid":true}})");
    int calls = 0;
    core->validateApplication([&](bool) { ++calls; },
                              [&](const QString&, const APIError&) { ++calls; });
    core.reset();
    http->deliver();
    EXPECT_EQ(calls, 0);

    TarsioCore noSocket("app", kSecret, "1.0.0", user, false, http,
                        CoreEnvironment{QUrl("https://api.example.test/"), QUrl("ftp://x/")});
    EXPECT_FALSE(noSocket.socketManager());
}

// The sign-in again that the socket, the analytics and the like share, against a backend that
// hands out "t1", then "t2" and so on, and a socket server that takes only `required`.
class SignInAgainTest : public TarsioCoreTest {
protected:
    void SetUp() override {
        peer.requiredToken = QStringLiteral("t1");
        http->setHandler([this](const HTTPRequest& request) {
            if (request.url.path() == QLatin1String("/v1/user/login")) {
                return FakeHTTPAdapter::makeResult(
                    200,
                    QStringLiteral(R"({"data":{"access_token":"t%1"}})").arg(++logins).toUtf8());
            }
            // The analytics take the token the socket server takes.
            const bool known = request.headers.value(QStringLiteral("Authorization")) ==
                               QStringLiteral("Bearer ") + *peer.requiredToken;
            return FakeHTTPAdapter::makeResult(known ? 200 : 401, "{}");
        });
        core = std::make_unique<TarsioCore>("app-42", kSecret, "1.0.0", user, false, http,
                                            environment, peer.transportFactory());
        core->login(*user, [](bool) {});
        http->runCompletions();
        ASSERT_EQ(logins, 1);
        http->holdAnswers(true);
    }

    tarsio::platform::ManualClock clock;
    tarsio::test::FakeSocketServer peer;
    int logins = 0;
};

// The socket refused for its token and an analytics batch refused with 401 at the same moment
// (the backend evicted the token): one sign-in, whose token both go on with.
TEST_F(SignInAgainTest, TwoRenewalsAtOnceShareOneSignIn) {
    peer.requiredToken = QStringLiteral("t2");
    core->eventTracker()->send(EventTracker::Event::custom("probe", "1"));
    core->eventTracker()->flush();  // held: refused with 401
    const auto socket = core->socketManager();
    std::optional<bool> connected;
    socket->connect([&](bool ok) { connected = ok; });
    clock.flush();  // refused: the socket signs in again, held
    ASSERT_EQ(http->heldCount(), 2u);
    http->deliverNext();  // the analytics' refusal: they wait for the sign-in under way
    clock.flush();
    EXPECT_EQ(http->heldCount(), 1u);
    http->deliverNext();  // the one sign-in
    clock.flush();
    http->deliver();  // the analytics again
    clock.flush();

    EXPECT_EQ(logins, 2);
    EXPECT_EQ(connected, std::optional<bool>(true));
    EXPECT_EQ(peer.lastAuth().value(QStringLiteral("token")), QStringLiteral("t2"));
    EXPECT_EQ(http->lastRequest().headers.value(QStringLiteral("Authorization")),
              QStringLiteral("Bearer t2"));
    EXPECT_EQ(core->eventTracker()->pendingCount(), 0);
}

// A REST call refused for its token (a like) signs in within the pause the analytics share: at
// once the first time, then not before the pause is over (the analytics refused meanwhile wait
// too), unless a sign-in is under way, whose outcome it shares; once a call went through after
// its sign-in, the next refusal signs in at once again.
TEST_F(SignInAgainTest, ARefusedCallSignsInWithinThePauseTheAnalyticsShare) {
    http->holdAnswers(false);
    std::vector<bool> outcomes;
    const auto renew = [&] { core->renewRefusedToken([&](bool ok) { outcomes.push_back(ok); }); };
    renew();
    http->runCompletions();
    EXPECT_EQ(logins, 2);
    renew();
    http->runCompletions();
    core->eventTracker()->send(EventTracker::Event::custom("probe", "1"));
    core->eventTracker()->flush();  // refused with 401: it waits for the pause to end
    http->runCompletions();
    EXPECT_EQ(logins, 2) << "within the pause";
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));

    // A sign-in under way (the socket's) is shared, pause or not.
    http->holdAnswers(true);
    core->signInAgain([](bool) {});
    renew();
    http->deliver();
    EXPECT_EQ(logins, 3);
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false, true}));

    http->holdAnswers(false);
    core->renewalPause()->helped();
    renew();
    http->runCompletions();
    EXPECT_EQ(logins, 4);
    // The analytics' batch, still refused, waits for the pause that sign-in started.
    clock.advance(SignInPause::kFirstPause - 1);
    http->runCompletions();
    EXPECT_EQ(logins, 4);
    clock.advance(1);
    http->runCompletions();
    EXPECT_EQ(logins, 5);
}

// The core goes while the socket's sign-in again is under way: its waiting callers are answered
// (no sign-in), the socket is not left waiting, and a connect() afterwards (Retry) connects.
TEST_F(SignInAgainTest, TheCoreGoneDuringARenewalAnswersItsCallersAndRetryConnects) {
    peer.requiredToken = QStringLiteral("t2");
    const auto socket = core->socketManager();
    std::vector<bool> connects;
    socket->connect([&](bool ok) { connects.push_back(ok); });
    clock.flush();  // refused: the sign-in again is held
    ASSERT_EQ(http->heldCount(), 1u);
    std::optional<bool> signedIn;
    core->signInAgain([&](bool ok) { signedIn = ok; });
    const int loginsBefore = logins;
    core.reset();
    clock.flush();
    EXPECT_EQ(signedIn, std::optional<bool>(false));
    EXPECT_EQ(connects, std::vector<bool>{false});

    // Retry, with the token the socket has; the server takes it by now.
    peer.requiredToken = QStringLiteral("t1");
    socket->connect([&](bool ok) { connects.push_back(ok); });
    clock.flush();
    EXPECT_EQ(connects, (std::vector<bool>{false, true}));
    EXPECT_EQ(logins, loginsBefore) << "no sign-in once the core is gone";
}

TEST(CoreEnvironmentTest, DefaultsComeFromTheBundleAndTheHostMayOverride) {
    CoreEnvironment::reset();
    const CoreEnvironment defaults = CoreEnvironment::current();
    EXPECT_EQ(defaults.apiBaseURL.scheme(), "https");
    EXPECT_FALSE(defaults.apiBaseURL.host().isEmpty());
    EXPECT_EQ(defaults.socketBaseURL.scheme(), "wss");

    const CoreEnvironment local{QUrl("http://127.0.0.1:8080/"), QUrl("ws://127.0.0.1:8080/")};
    CoreEnvironment::setCurrent(local);
    EXPECT_EQ(CoreEnvironment::current(), local);
    TarsioCore core("app", "secret", "1.0.0", nullptr, false, std::make_shared<FakeHTTPAdapter>());
    EXPECT_EQ(core.apiManager()->baseURL(), local.apiBaseURL);
    CoreEnvironment::reset();
    EXPECT_EQ(CoreEnvironment::current(), defaults);
}
