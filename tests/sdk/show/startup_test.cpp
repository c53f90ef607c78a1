// The start-up chain and the socket handshake against fakes, on the manual clock.
#include "entry_fixture.h"

#include "support/log_capture.h"

#include "../../../sdk/show/screens.h"

#include <tarsio/core/socket_service.h>

#include <QRegularExpression>

using namespace tarsio;
using namespace tarsio::test;

namespace {

QString screenName(const QObject* controller) {
    if (!controller) return QStringLiteral("none");
    return QString::fromLatin1(controller->metaObject()->className()).section(u':', -1);
}

class StartupTest : public EntryFixture {};

TEST_F(StartupTest, TheFullChainRegistersJoinsAndPushesTheLiveShow) {
    backend.show = FakeBackend::defaultShow(0);
    present();
    EXPECT_EQ(screenName(top()), QStringLiteral("LoadingController"));
    EXPECT_EQ(host->presentedViewController(), navigation());
    completeHandshake();

    EXPECT_EQ(restPaths(),
              (std::vector<QString>{
                  QStringLiteral("v1/app/validate"), QStringLiteral("v1/user/login"),
                  QStringLiteral("v1/user/profile"), QStringLiteral("v1/shows/upcoming"),
                  QStringLiteral("v1/shows/show-1/join")}));
    const auto registrations = socketServer.emitsNamed(QStringLiteral("registration"));
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].object(),
              (QJsonObject{{QStringLiteral("userId"), QStringLiteral("host-user-7")},
                           {QStringLiteral("language"), QStringLiteral("th")},
                           {QStringLiteral("appId"), QStringLiteral("app-1")}}));

    // The loading screen left the stack: the live show screen is the root.
    ASSERT_EQ(navigation()->viewControllers().size(), 1);
    EXPECT_EQ(top(), session().liveShowController());
    auto* screen = qobject_cast<LiveShowController*>(session().liveShowController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), QStringLiteral("Spring Drop"));
    EXPECT_TRUE(isStarted(*screen));
    EXPECT_EQ(screen->videoController()->url(),
              QUrl(QStringLiteral("http://127.0.0.1:9/none.mp4")));
    ASSERT_TRUE(session().profile() && session().liveShow());
    EXPECT_EQ(session().coreSDK().eventTracker()->profileId(), QStringLiteral("profile-1"));
    EXPECT_EQ(session().catalogDataSource()->count(), 1);

    // The screens' injection points are on this socket.
    const auto socket = session().coreSDK().socketManager();
    EXPECT_EQ(core::DefaultSocketServiceFactory::socketManager(), socket);
    EXPECT_EQ(LiveShowController::socketManager(), socket);
    ASSERT_TRUE(LiveShowController::getChatPinnedMessageFactory());
    EXPECT_EQ(LiveShowController::getChatPinnedMessageFactory(),
              ChatController::getChatPinnedMessageFactory());
    const auto factory = std::dynamic_pointer_cast<DefaultGetChatPinnedMessageFactory>(
        LiveShowController::getChatPinnedMessageFactory());
    ASSERT_TRUE(factory);
    EXPECT_EQ(factory->socketManager(), socket);
    EXPECT_EQ(factory->chatMessageStorage()->getPinnedMessage(), QStringLiteral("Welcome"));
    EXPECT_TRUE(LiveShowController::triggerQuestionTarsioAPI());
    EXPECT_TRUE(LiveShowController::fetchAllShowVouchersFactory());
    EXPECT_TRUE(LiveShowController::promoCodeListFactory());
    EXPECT_TRUE(LiveShowController::voucherPopupControllerFactory());

    const std::vector<SentEvent> events = sentEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, QStringLiteral("screen_shown"));
    EXPECT_EQ(events[0].text("screen"), QStringLiteral("loading_screen"));
    EXPECT_EQ(events[1].name, QStringLiteral("session_start"));
    EXPECT_EQ(events[1].text("entry_point"), QStringLiteral("home-banner"));
    EXPECT_EQ(events[2].text("screen"), QStringLiteral("live_show_screen"));
    EXPECT_EQ(events[2].text("show_id"), QStringLiteral("show-1"));
}

// How a step is made to fail, and the message its initializationError carries.
struct FailingStep {
    const char* name;
    const char* step;  // the step that fails
    StartupFailure::Cause cause;
    std::function<void(StartupTest&)> arrange;
    // Plays the socket's side once the chain waits on it.
    std::function<void(StartupTest&)> socket;
    QString message;
    // The library's warnings: one naming the step and the cause (the socket's own when its server
    // refuses the connection).
    QStringList warnings;
};

void PrintTo(const FailingStep& step, std::ostream* os) {
    *os << step.name;
}

const auto acceptHandshake = [](StartupTest& t) { t.completeHandshake(); };

using Cause = StartupFailure::Cause;

// The request to `path` answered by the fake adapter with `result`, the other calls by the
// backend.
std::function<void(StartupTest&)> answers(const char* path, core::HTTPResult result) {
    return [path = QString::fromLatin1(path), result](StartupTest& t) {
        t.http->setHandler([&t, path, result](const core::HTTPRequest& request) {
            if (request.url.path() == path) return result;
            return t.backend.answer(request);
        });
    };
}

std::function<void(StartupTest&)> validationAnswers(core::HTTPResult result) {
    return answers("/v1/app/validate", std::move(result));
}

// The library made for addresses of its own.
std::function<void(StartupTest&)> addresses(const QString& api, const QString& socket) {
    return [api, socket](StartupTest& t) {
        LiveCommerceSession::setCoreFactory([&t, api,
                                             socket](const LiveCommerceSession::CoreArguments& a) {
            return std::make_unique<core::TarsioCore>(
                a.appId, a.appSecret, a.sdkVersion, a.userSettings, a.verbose, t.http,
                core::CoreEnvironment{QUrl(api), QUrl(socket)}, t.socketServer.transportFactory());
        });
    };
}

QString warning(const QString& text) {
    return QStringLiteral("tarsio.show: API initialization error ") + text;
}

const QString kCheckTheApplication =
    QStringLiteral("check the app id and secret given to TarsioLiveCommerce::create()");

std::vector<FailingStep> failingSteps() {
    return {
        {"InvalidApplication",
         "validate",
         Cause::applicationRefused,
         [](StartupTest& t) { t.backend.validation[QStringLiteral("valid")] = false; },
         {},
         QStringLiteral("API Initialization.validate"),
         {warning(QStringLiteral("validate: the backend refused the application (it answered "
                                 "\"valid\": false); ") +
                  kCheckTheApplication)}},
        {"ValidationRefused",
         "validate",
         Cause::applicationRefused,
         [](StartupTest& t) { t.backend.failures[QStringLiteral("v1/app/validate")] = 401; },
         {},
         QStringLiteral("Refused by the backend."),
         {warning(QStringLiteral("validate: the backend refused the application (HTTP 401: "
                                 "\"Refused by the backend.\"); ") +
                  kCheckTheApplication)}},
        {"ValidationUnreachable",
         "validate",
         Cause::unreachable,
         validationAnswers(std::unexpected(
             core::HTTPAdapterError::transport(QStringLiteral("Connection refused"), 1))),
         {},
         QStringLiteral("transport error: Connection refused"),
         {warning(QStringLiteral("validate: the API address \"https://api.test/\" could not be "
                                 "reached (Connection refused)"))}},
        {"ValidationNotTheBackend",
         "validate",
         Cause::notTheBackend,
         validationAnswers(FakeHTTPAdapter::makeResult(404, "<html>Not Found</html>")),
         {},
         QStringLiteral("HTTP status 404"),
         {warning(QStringLiteral("validate: the API address \"https://api.test/\" is not the "
                                 "backend's (HTTP 404 Not Found for v1/app/validate)"))}},
        {"ValidationAnswerNotJSON",
         "validate",
         Cause::notTheBackend,
         validationAnswers(FakeHTTPAdapter::makeResult(200, "<html>Welcome</html>")),
         {},
         QStringLiteral("illegal number at offset 1"),
         {warning(QStringLiteral("validate: the API address \"https://api.test/\" is not the "
                                 "backend's (its answer to v1/app/validate is not the backend's "
                                 "JSON)"))}},
        {"ValidationServerError",
         "validate",
         Cause::failed,
         validationAnswers(FakeHTTPAdapter::makeResult(503, {})),
         {},
         QStringLiteral("HTTP status 503"),
         {warning(QStringLiteral("validate: the backend at \"https://api.test/\" failed (HTTP 503 "
                                 "Service Unavailable for v1/app/validate)"))}},
        // The address with what a log must not show: its password and its query.
        {"ApiAddressUnreachable",
         "validate",
         Cause::unreachable,
         [](StartupTest& t) {
             addresses(QStringLiteral("https://shop:pass@api.test/?key=k"),
                       QStringLiteral("wss://socket.test/"))(t);
             validationAnswers(std::unexpected(core::HTTPAdapterError::transport(
                 QStringLiteral("Host api.test not found"), 3)))(t);
         },
         {},
         QStringLiteral("transport error: Host api.test not found"),
         {warning(QStringLiteral("validate: the API address \"https://api.test/\" could not be "
                                 "reached (Host api.test not found)"))}},
        // A host that set no address is told the call that sets one.
        {"BuiltInAddressUnreachable",
         "validate",
         Cause::unreachable,
         [](StartupTest& t) {
             const core::CoreEnvironment builtIn = core::CoreEnvironment::fromBundle();
             addresses(builtIn.apiBaseURL.toString(), builtIn.socketBaseURL.toString())(t);
             validationAnswers(std::unexpected(core::HTTPAdapterError::transport(
                 QStringLiteral("Host api.backend-not-set.invalid not found"), 3)))(t);
         },
         {},
         QStringLiteral("transport error: Host api.backend-not-set.invalid not found"),
         {warning(QStringLiteral(
             "validate: the API address \"https://api.backend-not-set.invalid/\" could not be "
             "reached (Host api.backend-not-set.invalid not found); no backend address was set: "
             "call tarsio::setBackendAddresses() (tarsio/show/backend_addresses.h) before "
             "TarsioLiveCommerce::create()"))}},
        {"SocketAddressUnusable",
         "prepareSocket",
         Cause::addressUnusable,
         addresses(QStringLiteral("https://api.test/"), QStringLiteral("ftp://socket.test/")),
         {},
         QStringLiteral("API Initialization.prepareSocket"),
         {warning(QStringLiteral("prepareSocket: the socket address \"ftp://socket.test/\" "
                                 "cannot be used (an absolute ws, wss, http or https address is "
                                 "needed)"))}},
        {"SocketUnreachable",
         "prepareSocket",
         Cause::unreachable,
         [](StartupTest& t) { t.socketServer.reachable = false; },
         {},
         QStringLiteral("API Initialization.prepareSocket"),
         {warning(QStringLiteral("prepareSocket: the socket address \"wss://socket.test/\" "
                                 "could not be reached (connection refused)"))}},
        {"LoginRefused",
         "login",
         Cause::refused,
         [](StartupTest& t) { t.backend.failures[QStringLiteral("v1/user/login")] = 403; },
         {},
         QStringLiteral("API Initialization.login"),
         {warning(QStringLiteral("login: the backend refused the sign-in (HTTP 403 Forbidden: "
                                 "\"Refused by the backend.\")"))}},
        // What the backend said of a sign-in it did not give, in place of a token.
        {"LoginAnswersWithAnError",
         "login",
         Cause::errorAnswer,
         [](StartupTest& t) {
             t.backend.bodies[QStringLiteral("v1/user/login")] =
                 R"({"data":{"error":{"message":"user banned"}}})";
         },
         {},
         QStringLiteral("API Initialization.login"),
         {warning(QStringLiteral(
             "login: the backend answered v1/user/login with an error: \"user banned\""))}},
        {"ValidationAnswersWithAnError",
         "validate",
         Cause::applicationRefused,
         [](StartupTest& t) {
             t.backend.bodies[QStringLiteral("v1/app/validate")] =
                 R"({"data":{"error":{"message":"app suspended"}}})";
         },
         {},
         QStringLiteral("API Initialization.validate"),
         {warning(QStringLiteral("validate: the backend refused the application (it answered "
                                 "with an error: \"app suspended\"); ") +
                  kCheckTheApplication)}},
        {"LoginWithoutToken",
         "login",
         Cause::noAccessToken,
         [](StartupTest& t) {
             t.backend.bodies[QStringLiteral("v1/user/login")] = R"({"data":{}})";
         },
         {},
         QStringLiteral("API Initialization.login"),
         {warning(
             QStringLiteral("login: the backend answered v1/user/login without an access token"))}},
        {"ConnectionNotSuccessful",
         "prepareSocket",
         Cause::connectionNotTaken,
         {},
         [](StartupTest& t) {
             t.run();
             t.socketServer.inject(
                 QStringLiteral("connection"),
                 QJsonObject{{QStringLiteral("result"), QStringLiteral("failure")}});
             t.run();
         },
         QStringLiteral("API Initialization.prepareSocket"),
         {warning(QStringLiteral("prepareSocket: the socket server at \"wss://socket.test/\" did "
                                 "not take the connection (the \"connection\" result "
                                 "\"failure\")"))}},
        {"ConnectionWithoutResult",
         "prepareSocket",
         Cause::connectionWithoutResult,
         {},
         [](StartupTest& t) {
             t.run();
             t.socketServer.inject(QStringLiteral("connection"), QJsonObject());
             t.run();
         },
         QStringLiteral("API Initialization.prepareSocket"),
         {warning(QStringLiteral("prepareSocket: the socket server at \"wss://socket.test/\" did "
                                 "not take the connection (a \"connection\" event without a "
                                 "\"result\")"))}},
        {"ConnectionNeverSent",
         "prepareSocket",
         Cause::noConnectionEvent,
         {},
         [](StartupTest& t) { t.run(LiveCommerceSession::kHandshakeTimeout); },
         QStringLiteral("API Initialization.prepareSocket"),
         {warning(QStringLiteral("prepareSocket: the socket server at \"wss://socket.test/\" sent "
                                 "no \"connection\" event within 30 s"))}},
        {"SocketRefused",
         "prepareSocket",
         Cause::refused,
         [](StartupTest& t) { t.socketServer.requiredToken = QStringLiteral("other"); },
         {},
         QStringLiteral("API Initialization.prepareSocket"),
         {QStringLiteral("tarsio.core.socket: the server refused the connection: invalid token")}},
        {"RegistrationNeverAcknowledged",
         "prepareSocket",
         Cause::notRegistered,
         {},
         [](StartupTest& t) {
             t.run();
             t.socketServer.inject(
                 QStringLiteral("connection"),
                 QJsonObject{{QStringLiteral("result"), QStringLiteral("success")}});
             t.run(LiveCommerceSession::kHandshakeTimeout);
         },
         QStringLiteral("API Initialization.prepareSocket"),
         {warning(QStringLiteral("prepareSocket: the socket server at \"wss://socket.test/\" did "
                                 "not answer \"registration\" with \"registration_ack\" within "
                                 "30 s"))}},
        {"ProfileError",
         "loadProfile",
         Cause::failed,
         [](StartupTest& t) { t.backend.failures[QStringLiteral("v1/user/profile")] = 500; },
         acceptHandshake,
         QStringLiteral("API Initialization.loadProfile"),
         {warning(QStringLiteral("loadProfile: the backend at \"https://api.test/\" failed (HTTP "
                                 "500 Internal Server Error for v1/user/profile: \"Refused by the "
                                 "backend.\")"))}},
        {"ProfileErrorObject",
         "loadProfile",
         Cause::errorAnswer,
         [](StartupTest& t) {
             t.backend.bodies[QStringLiteral("v1/user/profile")] =
                 R"({"data":{"error":{"message":"No such user."}}})";
         },
         acceptHandshake,
         QStringLiteral("API Initialization.loadProfile"),
         {warning(QStringLiteral("loadProfile: the backend answered v1/user/profile with an "
                                 "error: \"No such user.\""))}},
        // A page of the backend's web server where its JSON was due.
        {"ProfileAnsweredWithAnHTMLPage",
         "loadProfile",
         Cause::notJSON,
         [](StartupTest& t) {
             t.backend.bodies[QStringLiteral("v1/user/profile")] =
                 "<!DOCTYPE html><html><body>Back soon</body></html>";
         },
         acceptHandshake,
         QStringLiteral("API Initialization.loadProfile"),
         {warning(
             QStringLiteral("loadProfile: the backend's answer to v1/user/profile is not JSON"))}},
        // The HTTP layer saw the request written before the backend closed the connection.
        {"UpcomingClosedAfterTheRequest",
         "loadUpcoming",
         Cause::connectionEnded,
         answers("/v1/shows/upcoming", std::unexpected(core::HTTPAdapterError::transport(
                                           QStringLiteral("Connection closed"), 2,
                                           core::HTTPAdapterError::Progress::requestWritten))),
         acceptHandshake,
         QStringLiteral("API Initialization.loadUpcoming"),
         {warning(QStringLiteral("loadUpcoming: the API address \"https://api.test/\" was reached "
                                 "but the connection ended without a whole answer to "
                                 "v1/shows/upcoming (Connection closed)"))}},
        {"MalformedUpcoming",
         "loadUpcoming",
         Cause::unreadable,
         [](StartupTest& t) {
             t.backend.bodies[QStringLiteral("v1/shows/upcoming")] = R"({"data":{"sh)";
         },
         acceptHandshake,
         QStringLiteral("API Initialization.loadUpcoming"),
         {warning(QStringLiteral("loadUpcoming: the backend's answer to v1/shows/upcoming could "
                                 "not be read (unterminated string at offset 13)"))}},
        {"JoinFailure",
         "join",
         Cause::refused,
         [](StartupTest& t) { t.backend.failures[QStringLiteral("v1/shows/show-1/join")] = 410; },
         acceptHandshake,
         QStringLiteral("API Initialization.join"),
         {warning(QStringLiteral("join: the backend refused v1/shows/show-1/join (HTTP 410 Gone: "
                                 "\"Refused by the backend.\")"))}},
    };
}

class FailingStepTest : public StartupTest, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(FailingStepTest, EndsOnTheNoLiveShowScreenWithOneErrorEvent) {
    const FailingStep& step = GetParam();
    if (step.arrange) step.arrange(*this);
    const LogCapture log;
    present();
    if (step.socket) step.socket(*this);
    run(LiveCommerceSession::kHandshakeTimeout);  // nothing else comes, however long one waits
    EXPECT_EQ(log.lines(), step.warnings);
    // The step and its cause as values, the cause the one the step's warning gives.
    const std::optional<StartupFailure> failure = entry->startupFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(stepName(failure->step), QLatin1String(step.step));
    EXPECT_EQ(failure->cause, step.cause);
    const QString words = describeStartupFailure(*failure);
    const QStringList showWarnings = step.warnings.filter(QStringLiteral("tarsio.show:"));
    if (showWarnings.isEmpty()) {
        EXPECT_FALSE(words.isEmpty());
    } else {
        EXPECT_EQ(showWarnings,
                  QStringList{warning(stepName(failure->step) + QStringLiteral(": ") + words)});
    }

    EXPECT_EQ(screenName(top()), QStringLiteral("NoLiveShowController"));
    EXPECT_EQ(navigation()->viewControllers().size(), 1);
    EXPECT_FALSE(session().liveShowController());
    const std::vector<SentEvent> events = sentEvents();
    std::vector<QString> names;
    for (const SentEvent& e : events) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<QString>{
                         QStringLiteral("screen_shown"), QStringLiteral("session_start"),
                         QStringLiteral("screen_shown"), QStringLiteral("initialization_error")}));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].text("screen"), QStringLiteral("no_live_show_screen"));
    EXPECT_EQ(events[3].text("message"), step.message);
    EXPECT_EQ(events[3].text("show_id"), QString());

    // Both of its buttons close the library.
    auto* screen = qobject_cast<NoLiveShowController*>(top());
    ASSERT_TRUE(screen);
    screen->onBackTapped()();
    run();
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingStepTest, ::testing::ValuesIn(failingSteps()),
                         [](const auto& info) { return std::string(info.param.name); });

// What a host does about a start-up that failed, decided from the kinds alone, as the embedding
// guide shows: offer to try again later, ask the user to update the app, or report it.
enum class HostAction { tryAgainLater, updateTheApp, report };

HostAction actOn(const StartupFailure& failure) {
    switch (failure.cause) {
        case Cause::unreachable:
        case Cause::noConnectionInTime:
        case Cause::connectionEnded:
        case Cause::noAnswerInTime:
        case Cause::failed:
            return HostAction::tryAgainLater;
        case Cause::applicationRefused:
            return HostAction::updateTheApp;
        default:
            return HostAction::report;
    }
}

struct HostCase {
    const char* name;
    std::function<void(StartupTest&)> arrange;
    HostAction action;
    StartupFailure::Step step;
    std::optional<int> status;
    std::optional<QString> message;
};

void PrintTo(const HostCase& c, std::ostream* os) {
    *os << c.name;
}

class HostActionTest : public StartupTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HostActionTest, AHostSwitchesOnTheFailuresKind) {
    const HostCase& c = GetParam();
    c.arrange(*this);
    present();
    completeHandshake();
    run(LiveCommerceSession::kHandshakeTimeout);
    const std::optional<StartupFailure> failure = entry->startupFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(actOn(*failure), c.action);
    EXPECT_EQ(failure->step, c.step);
    EXPECT_EQ(failure->status, c.status);
    EXPECT_EQ(failure->message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, HostActionTest,
    ::testing::Values(HostCase{"SocketUnreachable",
                               [](StartupTest& t) { t.socketServer.reachable = false; },
                               HostAction::tryAgainLater, StartupFailure::Step::prepareSocket,
                               std::nullopt, std::nullopt},
                      HostCase{"ProfileUnavailable",
                               [](StartupTest& t) {
                                   t.backend.failures[QStringLiteral("v1/user/profile")] = 503;
                               },
                               HostAction::tryAgainLater, StartupFailure::Step::loadProfile, 503,
                               QStringLiteral("Refused by the backend.")},
                      HostCase{"ApplicationRefused",
                               [](StartupTest& t) {
                                   t.backend.failures[QStringLiteral("v1/app/validate")] = 403;
                               },
                               HostAction::updateTheApp, StartupFailure::Step::validate, 403,
                               QStringLiteral("Refused by the backend.")},
                      HostCase{"UserBanned",
                               [](StartupTest& t) {
                                   t.backend.bodies[QStringLiteral("v1/user/login")] =
                                       R"({"data":{"error":{"message":"user banned"}}})";
                               },
                               HostAction::report, StartupFailure::Step::login, std::nullopt,
                               QStringLiteral("user banned")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, AShowWithoutItsTimesGivesTheNoLiveShowScreenWithoutAnError) {
    backend.show->remove(QStringLiteral("show_at"));
    present();
    completeHandshake();
    EXPECT_EQ(screenName(top()), QStringLiteral("NoLiveShowController"));
    EXPECT_FALSE(session().profile());
    EXPECT_FALSE(session().liveShow());
    const auto names = sentEventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), QStringLiteral("initialization_error")), 0);
}

TEST_F(StartupTest, AnUpcomingShowWithoutIdIsNotJoined) {
    (*backend.show)[QStringLiteral("id")] = QString();
    present();
    completeHandshake();
    ASSERT_FALSE(restPaths().empty());
    EXPECT_EQ(restPaths().back(), QStringLiteral("v1/shows/upcoming"));
    ASSERT_TRUE(session().liveShow());
    EXPECT_EQ(session().liveShow()->name, QStringLiteral("Spring Drop"));
}

TEST_F(StartupTest, TheJoinAnswerReplacesTheUpcomingShow) {
    backend.joinedShow = FakeBackend::defaultShow(0, QStringLiteral("Joined Drop"));
    present();
    completeHandshake();
    ASSERT_TRUE(session().liveShow());
    EXPECT_EQ(session().liveShow()->name, QStringLiteral("Joined Drop"));
    EXPECT_EQ(session().liveShowController()->title(), QStringLiteral("Joined Drop"));
}

TEST_F(StartupTest, TheCountdownLastsAsLongAsTheServerSays) {
    // The server's clock is an hour behind the device's: only the difference counts.
    QJsonObject show = FakeBackend::defaultShow(90);
    const QDateTime server = QDateTime::currentDateTimeUtc().addSecs(-3600);
    show[QStringLiteral("server_time")] = server.toString(Qt::ISODateWithMs);
    show[QStringLiteral("show_at")] = server.addSecs(90).toString(Qt::ISODateWithMs);
    backend.show = show;
    present();
    const QDateTime before = platform::Scheduler::main().currentDate();
    completeHandshake();
    const QDateTime after = platform::Scheduler::main().currentDate();
    auto* screen = qobject_cast<LiveShowController*>(session().liveShowController());
    ASSERT_TRUE(screen && countdownDate(*screen));
    // 90 s from when the answer came, somewhere in between.
    EXPECT_GE(*countdownDate(*screen), before.addSecs(90));
    EXPECT_LE(*countdownDate(*screen), after.addSecs(90));
    EXPECT_FALSE(isStarted(*screen));
    EXPECT_EQ(screen->videoController()->state(), core::VideoController::State::stopped);
    run(90.0);
    EXPECT_TRUE(isStarted(*screen));
    EXPECT_NE(screen->videoController()->state(), core::VideoController::State::stopped);
}

// The failed step is one line, verbose or not: the warning with its cause, never a second line.
TEST_F(StartupTest, AFailureIsOneWarningVerboseOrNot) {
    static QStringList lines;
    const auto handler = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (message.contains(QStringLiteral("API initialization error")))
                lines << (type == QtWarningMsg ? QStringLiteral("warning: ") : QString()) + message;
        });
    backend.failures[QStringLiteral("v1/user/login")] = 403;
    for (const bool verbose : {false, true}) {
        lines.clear();
        present(verbose);
        run();
        EXPECT_EQ(lines, QStringList{QStringLiteral(
                             "warning: API initialization error login: the backend refused the "
                             "sign-in (HTTP 403 Forbidden: \"Refused by the backend.\")")});
        entry->dismiss();
        run();
    }
    qInstallMessageHandler(handler);
}

TEST_F(StartupTest, LatencyIsThePingToPongTimeInWholeMilliseconds) {
    socketServer.probeDelay = 0.0129;
    present();
    completeHandshake();
    EXPECT_EQ(session().latency(), QString());
    socketServer.ping();  // answered, then the client's round-trip probe leaves
    clock.advance(0.0129);
    clock.flush();
    EXPECT_EQ(session().latency(), QStringLiteral("12 ms"));
}

}  // namespace
