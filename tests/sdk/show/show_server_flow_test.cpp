// The entry object against the local show server over loopback: the whole start-up, each step
// made to fail by the server, a socket dropped mid-show, and the analytics the server recorded.
// The show's time, the HTTP and socket time limits run on the manual clock.
#include "../../show-server/show_server_fixture.h"

#include "../../../sdk/show/screens.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "support/test_support.h"

#include <tarsio/backend/korvi_api_environment.h>
#include <tarsio/catalog/voucher_code_button.h>
#include <tarsio/catalog/voucher_popup.h>
#include <tarsio/chat/chat_cell.h>
#include <tarsio/core/environment.h>
#include <tarsio/core/object_container_view.h>
#include <tarsio/core/pip_container_controller.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/quiz/choice_table_view_cell.h>
#include <tarsio/quiz/question_view_controller.h>
#include <tarsio/show/backend_addresses.h>
#include <tarsio/show/live_commerce_session.h>
#include <tarsio/showserver/timeline.h>

#include <iostream>
#include <random>

#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace tarsio;
using showserver::ShowServer;
using showserver::ShowServerOptions;
using showserver::StartupFault;
using showserver::test::waitUntil;

namespace {

QString screenName(const QObject* controller) {
    if (!controller) return QStringLiteral("none");
    return QString::fromLatin1(controller->metaObject()->className()).section(u':', -1);
}

class NoProductPage : public TarsioCommerceSDKDelegate {
public:
    platform::ViewController* productViewController(const std::shared_ptr<Product>&,
                                                    std::function<void()>) override {
        return nullptr;
    }
    void didSelectProduct(const std::shared_ptr<Product>&, platform::ViewController*) override {}
};

// What the host hears of the quiz: "right"/"wrong", the question and the answer.
class RecordingQuizDelegate : public TarsioCommerceQuizDelegate {
public:
    void didAnswerCorrectlyQuestion(const std::shared_ptr<UserSettings>&, const QString& question,
                                    const QString& answer) override {
        heard << QStringList{QStringLiteral("right"), question, answer}.join(u'|');
    }
    void didAnswerIncorrectlyQuestion(const std::shared_ptr<UserSettings>&, const QString& question,
                                      const QString& answer) override {
        heard << QStringList{QStringLiteral("wrong"), question, answer}.join(u'|');
    }
    QStringList heard;
};

// What the host hears of won vouchers copied: the user's id and the code.
class RecordingVoucherDelegate : public TarsioCommerceVoucherDelegate {
public:
    void didWinVoucher(const std::shared_ptr<UserSettings>& user,
                       const std::shared_ptr<const Voucher>& voucher) override {
        heard << (user ? user->userId : QStringLiteral("nobody")) + u'|' + voucher->code();
    }
    QStringList heard;
};

class ShowServerFlowTest : public ::testing::Test {
protected:
    void start(ShowServerOptions options = {}) {
        server = std::make_unique<ShowServer>(std::move(options));
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
        ASSERT_TRUE(setBackendAddresses({server->baseUrl(), server->socketUrl()}));
        host = new platform::ViewController();
        window.setRootViewController(host);
        window.makeKeyAndVisible();
    }

    void TearDown() override {
        // present() tied the entry object to the host screen's view, which outlives the test.
        if (entry && host && host->isViewLoaded())
            core::ObjectContainerView::remove(entry.get(), host->view());
        entry.reset();
        core::PIPManager::reset();
        resetBackendAddresses();
        clock.advance(1.0);
    }

    void answerTheFirstQuestion(QPointer<QuestionViewController>& popup);

    void present(const QString& secret = QStringLiteral("tarsio-demo-secret")) {
        auto user = std::make_shared<UserSettings>(QStringLiteral("host-user-7"),
                                                   QStringLiteral("Anong"), QStringLiteral("THB"));
        entry = TarsioLiveCommerce::create(QStringLiteral("tarsio-demo"), secret,
                                           QStringLiteral("th"), user, false, delegate, nullptr,
                                           nullptr, nullptr, QStringLiteral("home-banner"));
        entry->present(host);
    }

    platform::ViewController* top() const {
        auto* navigation = session().navigationController();
        return navigation ? navigation->topViewController() : nullptr;
    }

    // Moves the show's clock on, letting loopback traffic through on the way.
    void advance(double seconds) {
        for (double t = 0; t < seconds; t += 0.5) {
            clock.advance(std::min(0.5, seconds - t));
            settleTraffic([] { return false; }, 20);
        }
    }

    // Waits for the condition, moving the manual clock on a second at a time, at most
    // `maxSeconds`.
    bool waitFor(const std::function<bool()>& condition, double maxSeconds = 60) {
        for (double t = 0; t <= maxSeconds; t += 1.0) {
            if (settleTraffic(condition, 50)) return true;
            clock.advance(1.0);
        }
        return condition();
    }

    // Runs the event loop until the condition holds, or until the traffic between the library
    // and the server has settled: the server has heard nothing new for `quietMs`. So the show's
    // clock moves on only once what the last step set off has been answered, and a busy machine,
    // which slows the traffic down, does not make the show's time run ahead of it (a start-up that
    // took ten steps of the clock instead of two would miss the show's first events). At most
    // kRealTimeWaitMs.
    bool settleTraffic(const std::function<bool()>& condition, int quietMs) {
        const auto heard = [this] {
            return server->requests().size() + server->socketEvents().size();
        };
        QElapsedTimer total;
        total.start();
        QElapsedTimer quiet;
        quiet.start();
        qsizetype last = heard();
        while (total.elapsed() < test::kRealTimeWaitMs) {
            if (showserver::test::settle(condition, 10)) return true;
            if (const qsizetype now = heard(); now != last) {
                last = now;
                quiet.restart();
            } else if (quiet.elapsed() >= quietMs) {
                return false;
            }
        }
        return condition();
    }

    // The analytics events the server has received, in order, once the tracker has sent them.
    QStringList recordedEvents(const char* property = nullptr) {
        if (entry) session().coreSDK().eventTracker()->flush();
        advance(6.0);
        QStringList names;
        for (const auto& request : server->requests()) {
            if (request.path != QLatin1String("/v1/analytics/events")) continue;
            for (const QJsonValue& e :
                 request.jsonBody().value(QLatin1String("events")).toArray()) {
                const QJsonObject event = e.toObject();
                QString name = event.value(QLatin1String("name")).toString();
                if (property) {
                    name += u' ' + event.value(QLatin1String("properties"))
                                       .toObject()
                                       .value(QLatin1String(property))
                                       .toString();
                }
                names << name.trimmed();
            }
        }
        return names;
    }

    QStringList requestPaths() const {
        QStringList paths;
        for (const auto& request : server->requests()) {
            if (request.path != QLatin1String("/v1/analytics/events") &&
                !request.path.startsWith(QLatin1String("/media/"))) {
                paths << request.path;
            }
        }
        return paths;
    }

    // The figure of the last live event of that name the server sent.
    std::optional<int> lastSent(const char* event) const {
        std::optional<int> value;
        for (const auto& e : server->socketEvents()) {
            if (e.direction == showserver::RecordedSocketEvent::Direction::Sent &&
                e.event == QLatin1String(event)) {
                value = e.payload().toObject().value(QLatin1String(event)).toInt();
            }
        }
        return value;
    }

    // Lets what the server has already written reach the library (the frames are on their way in
    // real time, the clock standing still): true once the screen's counts are the last sent and
    // it holds as many chat lines as were sent.
    bool sentEventsArrived() {
        return waitUntil(
            [&] {
                return session().liveStateLikesCount() == lastSent("like_count") &&
                       session().liveStateOnlineCount() == lastSent("active_live_users") &&
                       chatTexts().size() >= sentChatTexts().size();
            },
            3000);
    }

    // Another viewer's chat line, sent by the server to every viewer.
    void sayInTheChat(const QString& text) {
        server->broadcast(QStringLiteral("chat_message"),
                          {{QStringLiteral("sender_id"), QStringLiteral("viewer-niran")},
                           {QStringLiteral("name"), QStringLiteral("Niran")},
                           {QStringLiteral("message"), text},
                           {QStringLiteral("profile_url"), QString()}});
    }

    // Opens the chat panel from the live screen; the chat once its panel shows it.
    ChatController* openChat(LiveShowController* screen) {
        screen->onChatTapped()();
        ChatController* chat = nullptr;
        waitFor(
            [&] {
                auto* panel = qobject_cast<PopupPanelController*>(session().popupController());
                chat = panel && panel->isPresented()
                           ? qobject_cast<ChatController*>(panel->contentViewController())
                           : nullptr;
                return chat != nullptr;
            },
            5);
        return chat;
    }

    // The chat lines on the screen, in order.
    QStringList chatTexts() const {
        QStringList texts;
        for (const auto& line : session().chatDataSource()->items()) texts << line->text;
        return texts;
    }

    // Every chat line the server's record says it sent, once each, in the order first sent.
    QStringList sentChatTexts() const {
        QStringList texts;
        for (const auto& e : server->socketEvents()) {
            if (e.direction == showserver::RecordedSocketEvent::Direction::Sent &&
                e.event == QLatin1String("chat_message")) {
                const QString text =
                    e.payload().toObject().value(QLatin1String("message")).toString();
                if (!texts.contains(text)) texts << text;
            }
        }
        return texts;
    }

    // The server plays a show with nothing but what the test sends; the start-up runs through to
    // its live screen, which `screen` names.
    void presentQuietShow(ShowServerOptions options, LiveShowController*& screen) {
        options.timeline = showserver::demoTimeline();
        options.timeline->entries.clear();
        start(options);
        present();
        ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
        screen = qobject_cast<LiveShowController*>(session().liveShowController());
        ASSERT_TRUE(screen);
    }

    int logins() const {
        return static_cast<int>(requestPaths().count(QStringLiteral("/v1/user/login")));
    }

    // The connection-error card over the screen, while it shows.
    NetworkErrorController* connectionErrorCard(platform::ViewController* screen) const {
        for (auto* child : screen->children()) {
            if (auto* card = qobject_cast<NetworkErrorController*>(child);
                card && card->parent() && card->isViewLoaded() && card->view()->isVisible())
                return card;
        }
        return nullptr;
    }

    // The same user signs in elsewhere: a server keeping one token a user forgets the viewer's.
    void signInElsewhere() {
        auto user = std::make_shared<UserSettings>(QStringLiteral("host-user-7"),
                                                   QStringLiteral("Anong"), QStringLiteral("THB"));
        core::TarsioCore elsewhere(QStringLiteral("tarsio-demo"),
                                   QStringLiteral("tarsio-demo-secret"), QStringLiteral("1"), user,
                                   false, nullptr,
                                   core::CoreEnvironment{server->baseUrl(), server->socketUrl()});
        std::optional<bool> signedIn;
        elsewhere.login(*user, [&](bool ok) { signedIn = ok; });
        ASSERT_TRUE(waitUntil([&] { return signedIn.has_value(); }));
        ASSERT_TRUE(*signedIn);
    }

    platform::ManualClock clock;
    std::unique_ptr<ShowServer> server;
    platform::Window window;
    platform::ViewController* host = nullptr;
    std::shared_ptr<NoProductPage> delegate = std::make_shared<NoProductPage>();
    std::shared_ptr<TarsioLiveCommerce> entry;
    LiveCommerceSession& session() const { return LiveCommerceSession::of(*entry); }
};

TEST_F(ShowServerFlowTest, TheWholeStartUpReachesTheLiveShowAndItsAnalyticsArriveInOrder) {
    start();
    present();
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    advance(1.0);  // the push
    EXPECT_EQ(requestPaths(),
              (QStringList{QStringLiteral("/v1/app/validate"), QStringLiteral("/v1/user/login"),
                           QStringLiteral("/v1/user/profile"), QStringLiteral("/v1/shows/upcoming"),
                           QStringLiteral("/v1/shows/demo-show/join"),
                           // the show's promo codes, from the feature backend (the same server)
                           QStringLiteral("/v1/show/demo-show/vouchers")}));
    auto* screen = qobject_cast<LiveShowController*>(session().liveShowController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), QStringLiteral("Spring Sneaker Drop"));
    EXPECT_EQ(session().navigationController()->viewControllers().size(), 1);

    // The countdown of the demo show, then the live show.
    EXPECT_TRUE(screen->liveView()->isHidden());  // the countdown
    advance(16.0);
    EXPECT_FALSE(screen->liveView()->isHidden());
    EXPECT_EQ(screen->videoController()->url().path(), QStringLiteral("/media/demo.mp4"));
    EXPECT_NE(screen->videoController()->state(), core::VideoController::State::stopped);
    sentEventsArrived();
    EXPECT_EQ(session().liveStateOnlineCount(), lastSent("active_live_users"));
    EXPECT_EQ(session().liveStateLikesCount(), lastSent("like_count"));
    EXPECT_EQ(
        session().chatDataSource()->count(),
        std::count_if(server->socketEvents().begin(), server->socketEvents().end(),
                      [](const auto& e) { return e.event == QLatin1String("chat_message"); }));
    EXPECT_GE(session().chatDataSource()->count(), 2);

    screen->onLikeTapped()();
    screen->toggleUIComponents();
    screen->onShareTapped()();
    advance(40.0);  // the collection changes at 54 s
    ASSERT_TRUE(session().collection());
    EXPECT_EQ(session().collection()->name, QStringLiteral("Trail week"));
    entry->dismiss();
    ASSERT_TRUE(waitFor([&] { return host->presentedViewController() == nullptr; }, 5));

    EXPECT_EQ(
        recordedEvents("screen"),
        (QStringList{QStringLiteral("screen_shown loading_screen"), QStringLiteral("session_start"),
                     QStringLiteral("screen_shown live_show_screen"), QStringLiteral("like_tapped"),
                     QStringLiteral("controls_toggled"), QStringLiteral("share_tapped"),
                     QStringLiteral("collection_updated"), QStringLiteral("session_duration"),
                     QStringLiteral("show_closed")}));
    ASSERT_FALSE(recordedEvents("show_id").isEmpty());
    EXPECT_EQ(recordedEvents("show_id").last(), QStringLiteral("show_closed demo-show"));

    // Gone with the session: the socket, though the screens' class-level slot still holds it.
    ASSERT_TRUE(LiveShowController::socketManager());
    entry.reset();
    EXPECT_TRUE(waitFor([&] { return server->connectedClientCount() == 0; }, 3));
}

// A collection of 700 products comes in one frame of about 400 KB, larger than a read of the
// connection: it is applied, and the chat line after it shows.
TEST_F(ShowServerFlowTest, ACollectionUpdateOfSeveralHundredKilobytesIsApplied) {
    start();
    present();
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    advance(1.0);
    QJsonArray products;
    for (int i = 0; i < 700; ++i) {
        products.append(
            QJsonObject{{QStringLiteral("id"), QStringLiteral("p-%1").arg(i)},
                        {QStringLiteral("title"),
                         QStringLiteral("Trail Grip %1, carbon plate, recycled knit").arg(i)},
                        {QStringLiteral("client_product_id"), QStringLiteral("SKU-%1").arg(i)},
                        {QStringLiteral("description"), QString(400, u'd')},
                        {QStringLiteral("symbol"), QStringLiteral("฿")},
                        {QStringLiteral("image"), QStringLiteral("/media/trail-grip.png")},
                        {QStringLiteral("price"), 3990 + i},
                        {QStringLiteral("discount"), 2490}});
    }
    const QJsonObject update{{QStringLiteral("active_collection"),
                              QJsonObject{{QStringLiteral("id"), QStringLiteral("col-big")},
                                          {QStringLiteral("name"), QStringLiteral("Everything")},
                                          {QStringLiteral("products"), products}}}};
    ASSERT_GT(QJsonDocument(update).toJson(QJsonDocument::Compact).size(), 400'000);
    server->broadcast(QStringLiteral("collection_update"), update);
    sayInTheChat(QStringLiteral("So many shoes!"));
    ASSERT_TRUE(waitFor([&] { return chatTexts().contains(QStringLiteral("So many shoes!")); }, 5));
    ASSERT_TRUE(session().collection());
    EXPECT_EQ(session().collection()->id, QStringLiteral("col-big"));
    EXPECT_EQ(session().collection()->products.size(), 700);
    EXPECT_EQ(session().catalogDataSource()->count(), 700);
}

// A start-up step the server makes fail, and what the chain reports for it.
struct ServerFault {
    const char* name;
    std::optional<QString> fault;  // StartupFault::parse text
    // Of the initialization_error event; none: the core library's own description.
    std::optional<QString> message;
    QString secret = QStringLiteral("tarsio-demo-secret");
};

void PrintTo(const ServerFault& fault, std::ostream* os) {
    *os << fault.name;
}

class ServerFaultTest : public ShowServerFlowTest,
                        public ::testing::WithParamInterface<ServerFault> {};

TEST_P(ServerFaultTest, EndsOnTheNoLiveShowScreenWithTheErrorEvent) {
    const ServerFault& step = GetParam();
    ShowServerOptions options;
    if (step.fault) {
        const auto fault = StartupFault::parse(*step.fault);
        ASSERT_TRUE(fault);
        options.startupFaults = {*fault};
    }
    start(options);
    present(step.secret);
    ASSERT_TRUE(
        waitFor([&] { return screenName(top()) == QLatin1String("NoLiveShowController"); }, 90));
    // Settled: the clock well past every time limit, late answer and the demo show's end (which a
    // socket left listening would hear and close the library on) moves nothing. A second at a
    // time, with loopback traffic let through on the way, so that an analytics batch on its way is
    // answered before its own time limit runs out (a batch timed out is sent again).
    for (int i = 0; i < 150; ++i) {
        clock.advance(1.0);
        waitUntil([] { return false; }, 20);
    }
    ASSERT_EQ(screenName(top()), QStringLiteral("NoLiveShowController"));
    EXPECT_EQ(session().navigationController()->viewControllers().size(), 1);
    // Nothing of the start-up runs on: the socket, registered or not, is disconnected and carries
    // no listener.
    EXPECT_EQ(server->connectedClientCount(), 0);
    const auto socket = session().coreSDK().socketManager();
    ASSERT_TRUE(socket);
    EXPECT_FALSE(socket->isConnectionWanted());
    EXPECT_EQ(socket->listenerCount(), 0);
    // The start-up's events and no other.
    const QStringList events = recordedEvents("screen");
    EXPECT_EQ(events, (QStringList{QStringLiteral("screen_shown loading_screen"),
                                   QStringLiteral("session_start"),
                                   QStringLiteral("screen_shown no_live_show_screen"),
                                   QStringLiteral("initialization_error")}))
        << events.join(u'|').toStdString();
    const QStringList errors = recordedEvents("message").filter(
        QRegularExpression(QStringLiteral("^initialization_error")));
    ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
    const QString error = errors.first();
    if (step.message) {
        EXPECT_EQ(error, QStringLiteral("initialization_error ") + *step.message);
    }
    EXPECT_NE(error, QStringLiteral("initialization_error"));  // never without a message
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ServerFaultTest,
    ::testing::Values(
        ServerFault{"WrongSecret", std::nullopt, QStringLiteral("Invalid signature."),
                    QStringLiteral("not-the-secret")},
        ServerFault{"ValidationRefused", QStringLiteral("validate:refuse"), std::nullopt},
        ServerFault{"LoginRefused", QStringLiteral("login:status=401"),
                    QStringLiteral("API Initialization.login")},
        ServerFault{"SocketRefused", QStringLiteral("socket:refuse"),
                    QStringLiteral("API Initialization.prepareSocket")},
        ServerFault{"ConnectionFailed", QStringLiteral("socket:status"),
                    QStringLiteral("API Initialization.prepareSocket")},
        ServerFault{"RegistrationLate", QStringLiteral("socket:delay=45"),
                    QStringLiteral("API Initialization.prepareSocket")},
        ServerFault{"ProfileError", QStringLiteral("profile:status=500"),
                    QStringLiteral("API Initialization.loadProfile")},
        ServerFault{"ProfileTimeout", QStringLiteral("profile:delay=45"),
                    QStringLiteral("API Initialization.loadProfile")},
        ServerFault{"MalformedUpcoming", QStringLiteral("upcoming:malformed"),
                    QStringLiteral("API Initialization.loadUpcoming")},
        ServerFault{"JoinFailure", QStringLiteral("join:status=410"),
                    QStringLiteral("API Initialization.join")},
        ServerFault{"ValidationReset", QStringLiteral("validate:reset"), std::nullopt},
        ServerFault{"ValidationLate", QStringLiteral("validate:delay=45"), std::nullopt},
        ServerFault{"MalformedValidation", QStringLiteral("validate:malformed"), std::nullopt},
        ServerFault{"LoginReset", QStringLiteral("login:reset"),
                    QStringLiteral("API Initialization.login")},
        ServerFault{"LoginTimeout", QStringLiteral("login:delay=45"),
                    QStringLiteral("API Initialization.login")},
        ServerFault{"MalformedLogin", QStringLiteral("login:malformed"),
                    QStringLiteral("API Initialization.login")},
        ServerFault{"SocketReset", QStringLiteral("socket:reset"),
                    QStringLiteral("API Initialization.prepareSocket")},
        ServerFault{"MalformedConnection", QStringLiteral("socket:malformed"),
                    QStringLiteral("API Initialization.prepareSocket")},
        ServerFault{"ProfileRefused", QStringLiteral("profile:refuse"),
                    QStringLiteral("API Initialization.loadProfile")},
        ServerFault{"ProfileReset", QStringLiteral("profile:reset"),
                    QStringLiteral("API Initialization.loadProfile")},
        ServerFault{"UpcomingRefused", QStringLiteral("upcoming:refuse"),
                    QStringLiteral("API Initialization.loadUpcoming")},
        ServerFault{"UpcomingError", QStringLiteral("upcoming:status=503"),
                    QStringLiteral("API Initialization.loadUpcoming")},
        ServerFault{"UpcomingReset", QStringLiteral("upcoming:reset"),
                    QStringLiteral("API Initialization.loadUpcoming")},
        ServerFault{"UpcomingTimeout", QStringLiteral("upcoming:delay=45"),
                    QStringLiteral("API Initialization.loadUpcoming")},
        ServerFault{"JoinRefused", QStringLiteral("join:refuse"),
                    QStringLiteral("API Initialization.join")},
        ServerFault{"JoinReset", QStringLiteral("join:reset"),
                    QStringLiteral("API Initialization.join")},
        ServerFault{"JoinTimeout", QStringLiteral("join:delay=45"),
                    QStringLiteral("API Initialization.join")},
        ServerFault{"MalformedJoin", QStringLiteral("join:malformed"),
                    QStringLiteral("API Initialization.join")}),
    [](const auto& info) { return std::string(info.param.name); });

// With the server's connection state recovery (the missed events come again) and without it (the
// socket registers anew and the show is loaded again).
class SocketDropTest : public ShowServerFlowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SocketDropTest, ASocketDroppedMidShowComesBackWithoutDuplicates) {
    ShowServerOptions options;
    if (!GetParam()) options.recoveryWindow = 0;
    start(options);
    present();
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    auto* screen = qobject_cast<LiveShowController*>(session().liveShowController());
    advance(5.0);  // the first chat lines and like count
    ASSERT_GE(session().chatDataSource()->count(), 1);
    const int registrations = static_cast<int>(
        std::count_if(server->socketEvents().begin(), server->socketEvents().end(),
                      [](const auto& e) { return e.event == QLatin1String("registration"); }));

    server->disconnectClients();
    ASSERT_TRUE(waitFor([&] { return server->connectedClientCount() == 1; }, 10));
    advance(20.0);  // the chat goes on: lines at 6 and 16 s

    // Every line once, one screen, and the counts of the show.
    QStringList texts;
    for (const auto& line : session().chatDataSource()->items()) texts << line->text;
    EXPECT_EQ(texts.removeDuplicates(), 0) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("We're live!")));
    EXPECT_EQ(session().navigationController()->viewControllers().size(), 1);
    EXPECT_EQ(session().liveShowController(), screen);
    sentEventsArrived();
    EXPECT_EQ(session().liveStateLikesCount(), lastSent("like_count"));
    EXPECT_EQ(session().liveStateOnlineCount(), lastSent("active_live_users"));
    const int registrationsAfter = static_cast<int>(
        std::count_if(server->socketEvents().begin(), server->socketEvents().end(),
                      [](const auto& e) { return e.event == QLatin1String("registration"); }));
    EXPECT_LE(registrationsAfter, registrations + 1);
    const QStringList screens = recordedEvents("screen").filter(QStringLiteral("screen_shown"));
    EXPECT_EQ(screens.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Recovery, SocketDropTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Recovered" : "Registered");
});

// The pinned message a screen shows (pill or bar), none when it shows none.
std::optional<QString> pinnedMessageOn(platform::ViewController* screen) {
    auto* pinned =
        screen->view()->findChild<platform::View*>(QStringLiteral("chatPinnedMessageContainer"));
    if (!pinned || pinned->isHidden()) return std::nullopt;
    return pinned->findChild<platform::Label*>(QStringLiteral("chatPinnedMessageLabel"))->text();
}

// The socket comes back in a new session (the server recovers no connection), after the pinned
// message changed while it was away: the screen and the open chat show what the show's answer
// says now, a new text or none.
class NewSessionTest : public ShowServerFlowTest,
                       public ::testing::WithParamInterface<std::optional<QString>> {};

TEST_P(NewSessionTest, ShowsTheShowsPinnedMessageAndNoCountFromBeforeTheOutage) {
    const std::optional<QString>& pinnedNow = GetParam();
    ShowServerOptions options;
    options.recoveryWindow = 0;
    LiveShowController* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(presentQuietShow(options, screen));
    const auto pin = [](const QJsonValue& message) {
        return QJsonObject{
            {QStringLiteral("pin_message"),
             message.isNull() ? message : QJsonObject{{QStringLiteral("message"), message}}}};
    };
    server->broadcast(QStringLiteral("pin_message"), pin(QStringLiteral("Quiz at 8")));
    server->broadcast(QStringLiteral("like_count"), {{QStringLiteral("like_count"), 1200}});
    server->broadcast(QStringLiteral("active_live_users"),
                      {{QStringLiteral("active_live_users"), 340}});
    screen->onChatTapped()();
    ASSERT_TRUE(waitFor(
        [&] {
            return pinnedMessageOn(screen) == QStringLiteral("Quiz at 8") &&
                   session().liveStateOnlineCount() == 340;
        },
        5));
    auto* panel = qobject_cast<PopupPanelController*>(session().popupController());
    ASSERT_TRUE(panel);
    auto* chat = qobject_cast<ChatController*>(panel->contentViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(pinnedMessageOn(chat), QStringLiteral("Quiz at 8"));
    EXPECT_EQ(screen->likesCount(), 1200);

    // Lost with the connection: the pinned message changes.
    server->disconnectClients();
    ASSERT_TRUE(waitUntil([&] { return server->connectedClientCount() == 0; }));
    server->broadcast(QStringLiteral("pin_message"),
                      pin(pinnedNow ? QJsonValue(*pinnedNow) : QJsonValue()));
    const auto refreshes = [&] {
        return std::count_if(server->requests().begin(), server->requests().end(),
                             [](const auto& r) { return r.path.endsWith(QLatin1String("/join")); });
    };
    const auto joinsBefore = refreshes();
    ASSERT_TRUE(waitFor(
        [&] { return server->connectedClientCount() == 1 && refreshes() > joinsBefore; }, 10));
    advance(1.0);

    EXPECT_EQ(session().liveShowController(), screen);
    EXPECT_EQ(pinnedMessageOn(screen), pinnedNow);
    EXPECT_EQ(pinnedMessageOn(chat), pinnedNow);
    // The counts of before are not shown as the show's: none until the socket brings the next.
    EXPECT_EQ(session().liveStateLikesCount(), std::nullopt);
    EXPECT_EQ(session().liveStateOnlineCount(), std::nullopt);
    EXPECT_EQ(screen->likesCount(), 0);
    auto* viewers = screen->view()->findChild<ViewersIndicatorView*>();
    ASSERT_TRUE(viewers);
    EXPECT_FALSE(viewers->text().contains(QStringLiteral("340")));
    server->broadcast(QStringLiteral("like_count"), {{QStringLiteral("like_count"), 1300}});
    server->broadcast(QStringLiteral("active_live_users"),
                      {{QStringLiteral("active_live_users"), 351}});
    EXPECT_TRUE(waitFor([&] { return session().liveStateOnlineCount() == 351; }, 5));
    EXPECT_EQ(screen->likesCount(), 1300);
}

INSTANTIATE_TEST_SUITE_P(PinnedNow, NewSessionTest,
                         ::testing::Values(std::optional<QString>(QStringLiteral("Vouchers at 9")),
                                           std::optional<QString>()),
                         [](const auto& info) {
                             return std::string(info.param ? "ANewText" : "None");
                         });

// Two lines the backend fails once the chat has closed (its panel keeps the closed chat until the
// next one opens): the next chat's field brings both back, in the order they were sent.
TEST_F(ShowServerFlowTest, TwoLinesThatFailAfterTheChatClosedComeBackInTheNextChat) {
    ShowServerOptions options;
    options.timeline = showserver::demoTimeline();
    options.timeline->entries.clear();  // nothing but what the test sends
    options.startupFaults = {*StartupFault::parse(QStringLiteral("chat:status=503*2"))};
    start(options);
    present();
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    auto* screen = qobject_cast<LiveShowController*>(session().liveShowController());
    ChatController* chat = openChat(screen);
    ASSERT_TRUE(chat);
    for (const QString& text :
         {QStringLiteral("Is the S size back?"), QStringLiteral("And blue?")}) {
        chat->inputField()->textField()->setText(text);
        chat->inputField()->onTapped();
    }
    EXPECT_EQ(chatTexts(),
              (QStringList{QStringLiteral("Is the S size back?"), QStringLiteral("And blue?")}));
    // Closed before either answer is in.
    qobject_cast<PopupPanelController*>(session().popupController())->dismiss(false);
    const auto failed = [&] {
        return std::count_if(server->requests().begin(), server->requests().end(),
                             [](const auto& r) {
                                 return r.path == QLatin1String("/v1/shows/broadcast/message") &&
                                        r.status == 503;
                             }) == 2;
    };
    ASSERT_TRUE(waitFor(failed, 5));
    advance(1.0);
    EXPECT_TRUE(chatTexts().isEmpty());  // neither looks sent

    ChatController* next = openChat(screen);
    ASSERT_TRUE(next);
    ASSERT_NE(next, chat);
    advance(0.5);
    EXPECT_EQ(next->inputField()->textField()->text(),
              QStringLiteral("Is the S size back? And blue?"));
}

// Lines of nearly a megabyte each from the socket: the chat keeps of each only what a row can
// show, the name and text a row reads, however long the show's lines.
TEST_F(ShowServerFlowTest, TheChatKeepsOfAHugeLineWhatARowShows) {
    ShowServerOptions options;
    options.timeline = showserver::demoTimeline();
    options.timeline->entries.clear();
    start(options);
    present();
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    const QString huge = QStringLiteral("Sneakers ").repeated(110'000);  // 990,000 characters
    for (int i = 0; i < 3; ++i) sayInTheChat(huge + QString::number(i));
    ASSERT_TRUE(waitFor([&] { return session().chatDataSource()->count() == 3; }, 10));
    for (const auto& line : session().chatDataSource()->items()) {
        EXPECT_EQ(line->name, QStringLiteral("Niran"));
        EXPECT_LE(line->text.size(), ChatCell::kMaximumShownLength + 1);
        EXPECT_TRUE(line->text == ChatCell::shownText(huge));  // (not printed: a megabyte)
    }
}

// How the server comes to forget the viewer's token mid-show, and what next asks with it.
struct TokenLoss {
    const char* name;
    bool expires;  // else a later sign-in of the same user evicts it (a cap of one token)
    // The analytics post with it before the socket drops; else the socket's reconnect is first.
    bool analyticsFirst;
    // The first sign-in again fails: the connection-error card shows, and its Retry signs in.
    bool signInFails = false;
};

void PrintTo(const TokenLoss& loss, std::ostream* os) {
    *os << loss.name;
}

class TokenLossTest : public ShowServerFlowTest, public ::testing::WithParamInterface<TokenLoss> {};

TEST_P(TokenLossTest, TheViewerSignsInAgainAndTheShowAndItsAnalyticsGoOn) {
    const TokenLoss& loss = GetParam();
    ShowServerOptions options;
    options.sessionLifetime = loss.expires ? 30.0 : 3600.0;
    options.maxAccessTokensPerUser = 1;
    LiveShowController* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(presentQuietShow(options, screen));
    const auto tracker = session().coreSDK().eventTracker();
    recordedEvents();  // the start-up's analytics are through
    ASSERT_EQ(logins(), 1);

    if (loss.expires) {
        advance(31.0);
    } else {
        ASSERT_NO_FATAL_FAILURE(signInElsewhere());
    }
    ASSERT_EQ(server->usage().accessTokens, loss.expires ? 0 : 1);
    const int loginsBefore = logins();
    const qsizetype requestsBefore = server->requests().size();
    if (loss.signInFails) {
        server->setStartupFaults({*StartupFault::parse(QStringLiteral("login:status=503*1"))});
    }

    if (loss.analyticsFirst) {
        tracker->send(core::EventTracker::Event::custom(QStringLiteral("probe"),
                                                        QStringLiteral("before the drop")));
        tracker->flush();
        ASSERT_TRUE(waitFor([&] { return tracker->pendingCount() == 0; }, 15));
    }
    server->disconnectClients();
    if (loss.signInFails) {
        NetworkErrorController* card = nullptr;
        ASSERT_TRUE(waitFor([&] { return (card = connectionErrorCard(screen)) != nullptr; }, 15));
        EXPECT_EQ(server->connectedClientCount(), 0);
        card->onRetryTapped()();
    }
    ASSERT_TRUE(waitFor([&] { return server->connectedClientCount() == 1; }, 15));
    advance(2.0);

    // Signed in again, once a try, and the same show goes on over the socket.
    EXPECT_EQ(logins(), loginsBefore + (loss.signInFails ? 2 : 1));
    EXPECT_EQ(session().liveShowController(), screen);
    EXPECT_EQ(connectionErrorCard(screen), nullptr);
    sayInTheChat(QStringLiteral("Still here"));
    EXPECT_TRUE(waitFor([&] { return chatTexts().contains(QStringLiteral("Still here")); }, 5));

    // The analytics go on with the new token: every batch since is taken, a batch refused for
    // the old token (analytics first) included, sent again.
    tracker->send(
        core::EventTracker::Event::custom(QStringLiteral("probe"), QStringLiteral("after")));
    const QStringList values = recordedEvents("value");
    EXPECT_TRUE(values.contains(QStringLiteral("custom after")));
    EXPECT_EQ(values.contains(QStringLiteral("custom before the drop")), loss.analyticsFirst);
    EXPECT_EQ(tracker->droppedCount(), 0);
    QList<int> analyticsStatuses;
    for (qsizetype i = requestsBefore; i < server->requests().size(); ++i) {
        const auto& request = server->requests().at(i);
        if (request.path == QLatin1String("/v1/analytics/events"))
            analyticsStatuses << request.status;
    }
    ASSERT_FALSE(analyticsStatuses.isEmpty());
    EXPECT_EQ(analyticsStatuses.last(), 200);
    EXPECT_EQ(analyticsStatuses.count(401), loss.analyticsFirst ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Losses, TokenLossTest,
                         ::testing::Values(TokenLoss{"EvictedSocketFirst", false, false},
                                           TokenLoss{"ExpiredSocketFirst", true, false},
                                           TokenLoss{"ExpiredAnalyticsFirst", true, true},
                                           TokenLoss{"EvictedSignInFailsThenRetry", false, false,
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A like tapped after the backend forgot the viewer's token: refused with 401, it signs in again
// and goes once more.
TEST_F(ShowServerFlowTest, ALikeRefusedForItsTokenSignsInAgainAndGoesOnceMore) {
    ShowServerOptions options;
    options.maxAccessTokensPerUser = 1;
    LiveShowController* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(presentQuietShow(options, screen));
    ASSERT_NO_FATAL_FAILURE(signInElsewhere());
    const int loginsBefore = logins();
    const auto likes = [&] {
        QList<int> statuses;
        for (const auto& request : server->requests()) {
            if (request.path.endsWith(QLatin1String("/like"))) statuses << request.status;
        }
        return statuses;
    };
    screen->onLikeTapped()();
    EXPECT_TRUE(waitFor([&] { return likes().size() == 2; }, 10));
    advance(2.0);
    EXPECT_EQ(likes(), (QList<int>{401, 200}));
    EXPECT_EQ(logins(), loginsBefore + 1);
}

// The host keeps its entry object after dismiss(), as the README's example does: the dismissed
// show's socket closes at once all the same (the server sees it go), and hears nothing more.
TEST_F(ShowServerFlowTest, DismissWithTheEntryHeldClosesTheSocket) {
    LiveShowController* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(presentQuietShow({}, screen));
    ASSERT_EQ(server->connectedClientCount(), 1);
    const auto socket = session().coreSDK().socketManager();
    entry->dismiss();
    EXPECT_EQ(socket->status(), core::SocketStatus::disconnected);
    EXPECT_FALSE(socket->isConnectionWanted());
    EXPECT_TRUE(waitUntil([&] { return server->connectedClientCount() == 0; }));
    sayInTheChat(QStringLiteral("After the end"));
    advance(2.0);
    EXPECT_FALSE(chatTexts().contains(QStringLiteral("After the end")));
    EXPECT_EQ(server->connectedClientCount(), 0);
}

// A socket server that refuses every other connect of a token and drops each connection it takes
// 0.3 s later: a handful of sign-ins a minute at most, then the connection-error card.
TEST_F(ShowServerFlowTest, AFlappingSocketServerGetsAHandfulOfSignInsAMinute) {
    LiveShowController* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(presentQuietShow({}, screen));
    const int loginsBefore = logins();
    server->setStartupFaults({*StartupFault::parse(QStringLiteral("socket:flap"))});
    server->disconnectClients();
    advance(60.0);
    EXPECT_LE(logins() - loginsBefore, 2);
    EXPECT_TRUE(connectionErrorCard(screen));
}

// A start-up that fails, against real local servers: one warning, naming the cause. %API and
// %SOCKET stand for the addresses the case sets.
struct StartupCause {
    const char* name;
    // Of the API and of the socket: the show server, a plain HTTP server answering every request
    // with this status (0: never answering), or a closed port.
    enum class Peer { showServer, plain, closedPort };
    Peer api = Peer::showServer;
    Peer socket = Peer::showServer;
    int plainStatus = 404;
    std::optional<QString> fault;  // the show server's, StartupFault::parse text
    QString warning;
};

void PrintTo(const StartupCause& cause, std::ostream* os) {
    *os << cause.name;
}

class StartupWarningTest : public ShowServerFlowTest,
                           public ::testing::WithParamInterface<StartupCause> {};

using Peer = StartupCause::Peer;

TEST_P(StartupWarningTest, OneWarningNamesTheCause) {
    const StartupCause& cause = GetParam();
    ShowServerOptions options;
    if (cause.fault) options.startupFaults = {*StartupFault::parse(*cause.fault)};
    start(options);
    test::LoopbackServer plain(
        [&](const test::LoopbackRequest&) -> std::optional<test::LoopbackAnswer> {
            if (cause.plainStatus == 0) return std::nullopt;
            return test::LoopbackAnswer{.status = cause.plainStatus,
                                        .body = "<html>nothing</html>"};
        });
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString closedPort = QStringLiteral("127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();
    const auto address = [&](Peer peer, const QUrl& ofTheServer, const char* scheme) {
        switch (peer) {
            case Peer::showServer:
                return ofTheServer;
            case Peer::plain:
                return QUrl(QString::fromLatin1(scheme) + QStringLiteral("://") +
                            plain.url().authority() + u'/');
            case Peer::closedPort:
                return QUrl(QString::fromLatin1(scheme) + QStringLiteral("://") + closedPort);
        }
        return QUrl();
    };
    const QUrl api = address(cause.api, server->baseUrl(), "http");
    const QUrl socket = address(cause.socket, server->socketUrl(), "ws");
    ASSERT_TRUE(setBackendAddresses({api, socket, server->baseUrl()}));

    const test::LogCapture log;
    present();
    ASSERT_TRUE(
        waitFor([&] { return screenName(top()) == QLatin1String("NoLiveShowController"); }, 90));
    // The analytics, posted to the same API address, go out and are answered (or not) too.
    session().coreSDK().eventTracker()->flush();
    advance(10.0);
    if (cause.api == Peer::plain && cause.plainStatus != 0) {
        EXPECT_GT(std::count_if(plain.requests().begin(), plain.requests().end(),
                                [](const auto& r) { return r.target == "/v1/analytics/events"; }),
                  0);
    }
    QString expected = cause.warning;
    expected.replace(QStringLiteral("%API"), api.toString())
        .replace(QStringLiteral("%SOCKET"), socket.toString());
    EXPECT_EQ(log.lines(), QStringList{expected});
}

// A start-up warning of the entry object.
QString showWarning(const char* text) {
    return QStringLiteral("tarsio.show: API initialization error ") + QString::fromUtf8(text);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, StartupWarningTest,
    ::testing::Values(
        StartupCause{"ApiNothingListening",
                     Peer::closedPort,
                     Peer::showServer,
                     0,
                     {},
                     showWarning("validate: the API address \"%API\" could not be reached "
                                 "(Connection refused)")},
        StartupCause{"ApiNotTheBackend404",
                     Peer::plain,
                     Peer::showServer,
                     404,
                     {},
                     showWarning("validate: the API address \"%API\" is not the backend's (HTTP "
                                 "404 Not Found for v1/app/validate)")},
        StartupCause{"ApiNotTheBackend405",
                     Peer::plain,
                     Peer::showServer,
                     405,
                     {},
                     showWarning("validate: the API address \"%API\" is not the backend's (HTTP "
                                 "405 Method Not Allowed for v1/app/validate)")},
        StartupCause{"ApiServerError", Peer::showServer, Peer::showServer, 0,
                     QStringLiteral("validate:status=503"),
                     showWarning("validate: the backend at \"%API\" failed (HTTP 503 Service "
                                 "Unavailable for v1/app/validate: \"The validate step failed on "
                                 "purpose.\")")},
        StartupCause{"ApiNoAnswer",
                     Peer::plain,
                     Peer::showServer,
                     0,
                     {},
                     showWarning("validate: the API address \"%API\" did not answer "
                                 "v1/app/validate (no answer within the time limit)")},
        StartupCause{"SocketNothingListening",
                     Peer::showServer,
                     Peer::closedPort,
                     0,
                     {},
                     showWarning("prepareSocket: the socket address \"%SOCKET\" could not be "
                                 "reached (connection refused)")},
        StartupCause{"SocketForbidden",
                     Peer::showServer,
                     Peer::plain,
                     403,
                     {},
                     showWarning("prepareSocket: the socket address \"%SOCKET\" refused the "
                                 "connection (HTTP 403 Forbidden)")},
        StartupCause{"SocketNotASocketServer",
                     Peer::showServer,
                     Peer::plain,
                     404,
                     {},
                     showWarning("prepareSocket: the socket address \"%SOCKET\" is not a socket "
                                 "server (HTTP 404 Not Found to the WebSocket upgrade)")},
        // A standard Socket.IO server answers 400 to what it does not take.
        StartupCause{"SocketBadRequest",
                     Peer::showServer,
                     Peer::plain,
                     400,
                     {},
                     showWarning("prepareSocket: the socket address \"%SOCKET\" refused the "
                                 "connection (HTTP 400 Bad Request)")},
        StartupCause{"SocketServerError",
                     Peer::showServer,
                     Peer::plain,
                     500,
                     {},
                     showWarning("prepareSocket: the socket address \"%SOCKET\" refused the "
                                 "connection (HTTP 500 Internal Server Error)")},
        // Reached, but silent: not "unreachable".
        StartupCause{"SocketNoAnswer",
                     Peer::showServer,
                     Peer::plain,
                     0,
                     {},
                     showWarning("prepareSocket: the socket address \"%SOCKET\" was reached but "
                                 "did not answer the WebSocket upgrade within 20 s")},
        StartupCause{"ConnectionFailureResult", Peer::showServer, Peer::showServer, 0,
                     QStringLiteral("socket:status"),
                     showWarning("prepareSocket: the socket server at \"%SOCKET\" did not take "
                                 "the connection (the \"connection\" result \"failure\")")},
        StartupCause{"RegistrationPastItsLimit", Peer::showServer, Peer::showServer, 0,
                     QStringLiteral("socket:delay=45"),
                     showWarning("prepareSocket: the socket server at \"%SOCKET\" did not "
                                 "answer \"registration\" with \"registration_ack\" within "
                                 "30 s")},
        StartupCause{"LoginServerError", Peer::showServer, Peer::showServer, 0,
                     QStringLiteral("login:status=500"),
                     showWarning("login: the backend at \"%API\" failed (HTTP 500 Internal "
                                 "Server Error for v1/user/login: \"The login step failed on "
                                 "purpose.\")")},
        StartupCause{"ProfileServerError", Peer::showServer, Peer::showServer, 0,
                     QStringLiteral("profile:status=500"),
                     showWarning("loadProfile: the backend at \"%API\" failed (HTTP 500 "
                                 "Internal Server Error for v1/user/profile: \"The profile step "
                                 "failed on purpose.\")")},
        // Reached: the backend read the request before it closed the connection.
        StartupCause{"UpcomingClosedWithoutAnAnswer", Peer::showServer, Peer::showServer, 0,
                     QStringLiteral("upcoming:refuse"),
                     showWarning("loadUpcoming: the API address \"%API\" was reached but the "
                                 "connection ended without a whole answer to v1/shows/upcoming "
                                 "(Connection closed)")},
        // Refused by the socket server itself, after one sign-in again: the socket's own warning.
        StartupCause{"SocketRefusedByTheServer", Peer::showServer, Peer::showServer, 0,
                     QStringLiteral("socket:refuse"),
                     QStringLiteral("tarsio.core.socket: the server refused the connection: "
                                    "Connection refused on purpose.")}),
    [](const auto& info) { return std::string(info.param.name); });

// Events the server sends twice or out of order mid-show: every chat line once, one screen, and
// the counts the server sent last.
class LiveFaultTest : public ShowServerFlowTest,
                      public ::testing::WithParamInterface<const char*> {};

TEST_P(LiveFaultTest, EveryLineOnceAndOneScreen) {
    start();
    present();
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    auto* screen = session().liveShowController();
    const auto fault = StartupFault::parse(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(fault);
    server->setStartupFaults({*fault});
    advance(86.0);  // the whole demo show but its end, questions and voucher included
    ASSERT_TRUE(server->startupFaults().isEmpty()) << "the fault was not played in full";

    const QStringList texts = chatTexts();
    EXPECT_EQ(QStringList(texts).removeDuplicates(), 0) << texts.join(u'|').toStdString();
    QStringList shown = texts;
    QStringList sent = sentChatTexts();
    shown.sort();
    sent.sort();
    EXPECT_EQ(shown, sent);
    EXPECT_GE(sent.size(), 5);
    EXPECT_EQ(session().navigationController()->viewControllers().size(), 1);
    EXPECT_EQ(session().liveShowController(), screen);
    sentEventsArrived();
    EXPECT_EQ(session().liveStateLikesCount(), lastSent("like_count"));
    EXPECT_EQ(session().liveStateOnlineCount(), lastSent("active_live_users"));
    const QStringList screens = recordedEvents("screen").filter(QStringLiteral("screen_shown"));
    EXPECT_EQ(screens.size(), 2) << screens.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Events, LiveFaultTest, ::testing::Values("live:repeat*12", "live:reorder*12"),
    [](const auto& info) {
        return std::string(
            QString::fromLatin1(info.param).section(u':', 1).section(u'*', 0, 0).toLatin1());
    });

// A show of `minutes` minutes, live two seconds after the viewer registers: a chat line every two
// seconds, the like count every five and the viewer count every seven, each line and figure
// distinct.
showserver::Timeline soakTimeline(int minutes) {
    showserver::Timeline timeline = showserver::demoTimeline();
    timeline.startsIn = 2;
    timeline.entries.clear();
    for (int t = 1; t <= minutes * 60; ++t) {
        if (t % 2 == 0) {
            timeline.entries.push_back(
                {double(t),
                 QStringLiteral("chat_message"),
                 QJsonObject{{QStringLiteral("sender_id"), QStringLiteral("viewer-%1").arg(t % 7)},
                             {QStringLiteral("name"), QStringLiteral("Viewer %1").arg(t % 7)},
                             {QStringLiteral("message"), QStringLiteral("Line at %1 s").arg(t)},
                             {QStringLiteral("profile_url"), QString()}},
                 {}});
        }
        if (t % 5 == 0) {
            timeline.entries.push_back({double(t),
                                        QStringLiteral("like_count"),
                                        QJsonObject{{QStringLiteral("like_count"), t * 3}},
                                        {}});
        }
        if (t % 7 == 0) {
            timeline.entries.push_back(
                {double(t),
                 QStringLiteral("active_live_users"),
                 QJsonObject{{QStringLiteral("active_live_users"), 100 + (t * 37) % 400}},
                 {}});
        }
    }
    return timeline;
}

int environmentNumber(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// A long show on the manual clock with the socket dropped at random moments (about once in 40
// seconds), checked against the server's record. The server sends every other event after the one
// that follows it, so that drops also come right after an event that overtook another (which the
// replay after a recovery sends again). TARSIO_SOAK_MINUTES and TARSIO_SOAK_PATTERN make a longer
// or another run; the drop pattern's number is printed so that a failing run can be played again.
TEST_F(ShowServerFlowTest, ALongShowWithRandomSocketDropsLosesAndRepeatsNothing) {
    const int minutes = environmentNumber("TARSIO_SOAK_MINUTES", 10);
    const auto pattern =
        static_cast<std::uint32_t>(environmentNumber("TARSIO_SOAK_PATTERN", 20261214));
    std::cout << "soak: " << minutes << " minutes, drop pattern " << pattern << std::endl;
    RecordProperty("drop_pattern", static_cast<int>(pattern));
    ShowServerOptions options;
    options.timeline = soakTimeline(minutes);
    options.recordLimit = 1'000'000;
    options.startupFaults = {*StartupFault::parse(QStringLiteral("live:reorder"))};
    start(options);
    present();
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    auto* screen = qobject_cast<LiveShowController*>(session().liveShowController());
    ASSERT_TRUE(screen);

    std::mt19937 random(pattern);
    std::uniform_int_distribution<int> roll(0, 39);
    int drops = 0;
    int listenersAtFirstMinute = -1;
    int observersAtFirstMinute = -1;
    for (int second = 0; second < minutes * 60; ++second) {
        if (roll(random) == 0 && server->connectedClientCount() == 1) {
            server->disconnectClients();
            ++drops;
        }
        advance(1.0);
        if (second == 60) {
            listenersAtFirstMinute = LiveShowController::socketManager()->listenerCount();
            observersAtFirstMinute = session().chatDataSource()->observerCount();
        }
    }
    ASSERT_TRUE(waitFor([&] { return server->connectedClientCount() == 1; }, 30));
    advance(5.0);
    std::cout << "soak: " << drops << " drops" << std::endl;
    EXPECT_GE(drops, minutes * 60 / 80);  // the pattern did drop the socket
    sentEventsArrived();

    // Every line once, in the order it arrived: after a drop the server replays in the order of
    // its offsets what it had sent reordered to the lost connection.
    QStringList texts = chatTexts();
    EXPECT_EQ(QStringList(texts).removeDuplicates(), 0);
    QStringList sent = sentChatTexts();
    texts.sort();
    sent.sort();
    EXPECT_EQ(texts, sent);
    EXPECT_EQ(texts.size(), minutes * 30);
    EXPECT_EQ(session().liveStateLikesCount(), minutes * 60 * 3);
    EXPECT_EQ(session().liveStateLikesCount(), lastSent("like_count"));
    EXPECT_EQ(session().liveStateOnlineCount(), lastSent("active_live_users"));

    EXPECT_EQ(session().navigationController()->viewControllers().size(), 1);
    EXPECT_EQ(session().liveShowController(), screen);
    EXPECT_EQ(session().navigationController()->findChildren<core::VideoController*>().size(), 1);
    EXPECT_EQ(LiveShowController::socketManager()->listenerCount(), listenersAtFirstMinute);
    EXPECT_EQ(session().chatDataSource()->observerCount(), observersAtFirstMinute);
}

TEST_F(ShowServerFlowTest, AKickMidShowShowsTheConnectionErrorAndRetryBringsTheShowBack) {
    start();
    present();
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    auto* screen = qobject_cast<LiveShowController*>(session().liveShowController());
    server->kickClients();
    NetworkErrorController* card = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (auto* child : screen->children()) {
                if (auto* c = qobject_cast<NetworkErrorController*>(child)) card = c;
            }
            return card != nullptr;
        },
        5));
    EXPECT_EQ(session().navigationController()->topViewController(), screen);
    card->onRetryTapped()();
    ASSERT_TRUE(waitFor([&] { return server->connectedClientCount() == 1; }, 10));
    advance(3.0);
    EXPECT_EQ(session().navigationController()->viewControllers().size(), 1);
    EXPECT_TRUE(
        recordedEvents("screen").contains(QStringLiteral("screen_shown network_error_screen")));
}

// The demo show asks q-1 twenty seconds in; the user taps its first row, the right answer.
// The show's first question comes up and its first answer is tapped through the window; the
// countdown runs out, the result shows and the popup closes. The feature backend is the show
// server's only through the one call that moved every address (start()).
void ShowServerFlowTest::answerTheFirstQuestion(QPointer<QuestionViewController>& popup) {
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    auto* screen = session().liveShowController();
    ASSERT_TRUE(waitFor(
        [&] {
            for (auto* child : screen->children()) {
                if (auto* c = qobject_cast<QuestionViewController*>(child)) popup = c;
            }
            return popup && popup->isViewLoaded() && popup->view()->isVisibleTo(&window);
        },
        40));
    advance(1.0);  // the card comes up
    QList<ChoiceTableViewCell*> rows = popup->view()->findChildren<ChoiceTableViewCell*>();
    rows.removeIf([&](const ChoiceTableViewCell* row) { return !row->isVisibleTo(&window); });
    ASSERT_EQ(rows.size(), 3);
    std::sort(rows.begin(), rows.end(), [&](QWidget* a, QWidget* b) {
        return a->mapTo(&window, QPoint()).y() < b->mapTo(&window, QPoint()).y();
    });
    platform::TouchSimulator(&window).tap(
        rows.first()->mapTo(&window, QPointF(rows.first()->rect().center())));

    advance(14.0);
    ASSERT_TRUE(waitFor([&] { return popup.isNull() || popup->parent() == nullptr; }, 10));
    advance(2.0);
}

TEST_F(ShowServerFlowTest, AQuestionFromTheSocketIsAnsweredOnceAndTheHostHearsItOnce) {
    start();
    present();
    auto quiz = std::make_shared<RecordingQuizDelegate>();
    entry->setQuizDelegate(quiz);
    QPointer<QuestionViewController> popup;
    ASSERT_NO_FATAL_FAILURE(answerTheFirstQuestion(popup));

    QList<showserver::RecordedRequest> answers;
    for (const auto& request : server->requests()) {
        if (request.path.startsWith(QLatin1String("/v1/quiz/"))) answers << request;
    }
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].method, QLatin1String("POST"));
    EXPECT_EQ(answers[0].path, QLatin1String("/v1/quiz/select-answer/q1-a"));
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(answers[0].jsonBody().value(QLatin1String("questionId")).toString(),
              QLatin1String("q-1"));
    const QString socketId = QString::fromUtf8(answers[0].header("Socket-Id"));
    EXPECT_FALSE(socketId.isEmpty());
    EXPECT_TRUE(server->socketIds().contains(socketId)) << socketId.toStdString();
    EXPECT_EQ(quiz->heard,
              QStringList{QStringLiteral("right|Which shoe has a knit upper?|Runner Lite")});
    EXPECT_TRUE(popup.isNull() || !popup->isViewLoaded() || popup->view()->superview() == nullptr);
}

// ---- The host's side of presenting and dismissing, as host apps do it.

class HostLifecycleTest : public ShowServerFlowTest {
protected:
    std::shared_ptr<TarsioLiveCommerce> make(
        std::shared_ptr<TarsioCommerceSDKDelegate> productDelegate = nullptr) {
        auto user = std::make_shared<UserSettings>(QStringLiteral("host-user-7"),
                                                   QStringLiteral("Anong"), QStringLiteral("THB"));
        if (productDelegate) delegate2 = std::move(productDelegate);
        return TarsioLiveCommerce::create(
            QStringLiteral("tarsio-demo"), QStringLiteral("tarsio-demo-secret"),
            QStringLiteral("th"), user, false, delegate2 ? delegate2 : delegate, nullptr, nullptr,
            nullptr, QStringLiteral("home-banner"));
    }
    int requestsTo(const char* path) const {
        return static_cast<int>(requestPaths().count(QLatin1String(path)));
    }
    // Every popup the screen's queue shows over the next `seconds` of the show, in order, by
    // kind. A popup is on screen for seconds, so a look every half second sees each one; the weak
    // references keep the identities apart. The look ends with the screen, which the show's end
    // takes away.
    QStringList popupsShown(LiveShowController* screen, double seconds) {
        const QPointer<LiveShowController> alive(screen);
        std::vector<std::weak_ptr<PopupView>> shown;
        QStringList kinds;
        for (double t = 0; t < seconds; t += 0.5) {
            advance(0.5);
            if (!alive) break;
            const std::shared_ptr<PopupView> now = screen->popupController()->displayingPopupView();
            if (!now) continue;
            const bool seen = std::any_of(shown.begin(), shown.end(), [&](const auto& weak) {
                return !weak.owner_before(now) && !now.owner_before(weak);
            });
            if (seen) continue;
            shown.push_back(now);
            kinds << (dynamic_cast<QuestionViewController*>(now.get()) ? QStringLiteral("question")
                                                                       : QStringLiteral("voucher"));
        }
        return kinds;
    }
    std::shared_ptr<TarsioCommerceSDKDelegate> delegate2;
};

// A double tap on "Watch live", then a second entry object from the same host screen: neither
// starts a session or changes the screen; the one on view goes on and its close button works.
TEST_F(HostLifecycleTest, OnePresentationAtATimePerHostScreen) {
    start();
    entry = make();
    ASSERT_TRUE(entry->present(host));
    EXPECT_FALSE(entry->present(host));  // the same object again
    auto second = make();
    EXPECT_FALSE(second->present(host));  // another one from the same screen
    EXPECT_EQ(host->presentedViewController(), session().navigationController());
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    advance(2.0);
    EXPECT_EQ(LiveCommerceSession::of(*second).navigationController(), nullptr);
    EXPECT_EQ(requestsTo("/v1/app/validate"), 1);
    EXPECT_EQ(requestsTo("/v1/user/login"), 1);
    EXPECT_EQ(server->connectedClientCount(), 1);
    EXPECT_EQ(recordedEvents().count(QStringLiteral("session_start")), 1);

    auto* screen = qobject_cast<LiveShowController*>(session().liveShowController());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isVisible());
    screen->onCloseTapped()();
    EXPECT_TRUE(waitFor([&] { return host->presentedViewController() == nullptr; }, 5));

    // Closed, and the host screen free again: the object still runs one session only.
    EXPECT_FALSE(entry->present(host));
    advance(2.0);
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_EQ(requestsTo("/v1/app/validate"), 1);
}

// The demo host's own pattern: dismiss, and right away (the library's screens still sliding
// down) present a new entry object. It waits for the dismissal, then shows; its screens are on
// view when they say so.
TEST_F(HostLifecycleTest, PresentDuringADismissalWaitsForItAndThenShows) {
    start();
    entry = make();
    ASSERT_TRUE(entry->present(host));
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    advance(1.0);
    entry->dismiss();
    ASSERT_TRUE(host->presentedViewController() &&
                host->presentedViewController()->isBeingDismissed());
    auto next = make();
    EXPECT_TRUE(next->present(host));
    EXPECT_EQ(LiveCommerceSession::of(*next).navigationController(),
              nullptr);  // not yet: the dismissal runs
    ASSERT_TRUE(waitFor(
        [&] { return LiveCommerceSession::of(*next).liveShowController() != nullptr; }, 30));
    advance(1.0);
    EXPECT_EQ(host->presentedViewController(),
              LiveCommerceSession::of(*next).navigationController());
    EXPECT_TRUE(LiveCommerceSession::of(*next).liveShowController()->isVisible());
    // Two sessions, each with its screens once.
    const QStringList events = recordedEvents("screen");
    EXPECT_EQ(events.count(QStringLiteral("session_start")), 2);
    EXPECT_EQ(events.count(QStringLiteral("screen_shown live_show_screen")), 2);
    next->dismiss();
}

// The user closes the loading screen before the show has loaded: what the start-up brings after
// that puts up no screen, sends no screen event and plays nothing.
TEST_F(HostLifecycleTest, AStartUpEndingAfterTheDismissalShowsAndPlaysNothing) {
    start();
    entry = make();
    ASSERT_TRUE(entry->present(host));
    entry->dismiss();
    advance(20.0);
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_EQ(session().liveShowController(), nullptr);
    for (const auto& request : server->requests()) {
        EXPECT_FALSE(request.path.startsWith(QLatin1String("/media/demo"))) << "the video played";
    }
    const QStringList events = recordedEvents("screen");
    EXPECT_FALSE(events.contains(QStringLiteral("screen_shown live_show_screen")))
        << events.join(u'|').toStdString();
    EXPECT_FALSE(events.contains(QStringLiteral("screen_shown no_live_show_screen")));
}

// A host screen that is not in a window: nothing could be seen, so nothing starts.
TEST_F(HostLifecycleTest, AHostScreenOutsideAnyWindowIsRefusedAtOnce) {
    start();
    auto* loose = new platform::ViewController();
    const auto cleanUp = qScopeGuard([loose] { delete loose; });
    entry = make();
    EXPECT_FALSE(entry->present(loose));
    EXPECT_FALSE(entry->present(nullptr));
    advance(3.0);
    EXPECT_EQ(session().navigationController(), nullptr);
    EXPECT_EQ(requestPaths(), QStringList());
    EXPECT_EQ(server->connectedClientCount(), 0);
    EXPECT_FALSE(session().sessionStarted());
    EXPECT_FALSE(core::ObjectContainerView::contains(entry.get(), loose->view()));
    // It was never presented: it may still be, from a screen of the window.
    EXPECT_TRUE(entry->present(host));
    entry->dismiss();
}

// The server sends every live event of the show twice (a network that repeats itself): each
// question gets one popup, and the won voucher one card, which shows before the show ends.
TEST_F(HostLifecycleTest, RepeatedQuestionsAndWonVouchersShowOnce) {
    start();
    ProductionKorviAPIEnvironment::setDefaultHost(server->baseUrl());
    const auto resetHost = qScopeGuard([] { ProductionKorviAPIEnvironment::resetDefaultHost(); });
    entry = make();
    ASSERT_TRUE(entry->present(host));
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    auto* screen = qobject_cast<LiveShowController*>(session().liveShowController());
    server->setStartupFaults({*StartupFault::parse(QStringLiteral("live:repeat*19"))});
    const QStringList kinds = popupsShown(screen, 86);
    ASSERT_TRUE(server->startupFaults().isEmpty()) << "the fault was not played in full";
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("question"), QStringLiteral("question"),
                                  QStringLiteral("question"), QStringLiteral("voucher")}));
}

// Set in the process of its own that the test of a default run runs in.
constexpr char kDefaultRun[] = "TARSIO_TEST_DEFAULT_RUN";

// A host that sets no logging rules hears the library only when something is wrong: a whole
// show, with a quiz question answered and its report sent, and the dismissal write no debug or
// info line and nothing to standard output. The rules a run of the suites sets (CI turns every
// category on) are read when the application starts, so the test runs in a process of its own,
// with no rules in its environment and no logging configuration file to read.
TEST_F(ShowServerFlowTest, ADefaultRunWritesNothingButWarningsToTheHostsLog) {
    if (!qEnvironmentVariableIsSet(kDefaultRun)) {
        const QTemporaryDir noConfiguration;
        ASSERT_TRUE(noConfiguration.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Nor a share of a sharded run, which would leave the test out, or its report file.
        for (const char* variable :
             {"QT_LOGGING_RULES", "QT_LOGGING_CONF", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX",
              "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
            environment.remove(QLatin1String(variable));
        for (const char* configuration : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            environment.insert(QLatin1String(configuration), noConfiguration.path());
        environment.insert(QLatin1String(kDefaultRun), QStringLiteral("1"));
        const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString name = QStringLiteral("%1.%2").arg(QLatin1String(self->test_suite_name()),
                                                         QLatin1String(self->name()));
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=") + name});
        ASSERT_TRUE(run.waitForFinished(4 * test::kRealTimeWaitMs)) << "it did not finish";
        const QString report = QString::fromLocal8Bit(run.readAll());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << report.toStdString();
        EXPECT_EQ(run.exitCode(), 0) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("[       OK ] ") + name))
            << report.toStdString();
        return;
    }
    // The default rules: the library's categories show warnings only.
    ASSERT_FALSE(QLoggingCategory("tarsio.default-run", QtWarningMsg).isInfoEnabled());
    static QStringList heard;
    heard.clear();
    // The library's lines: its tarsio.* categories, or any line of the project's own code (which
    // this Debug build tags with its source file). Qt's FFmpeg plugin writes debug lines of its
    // own (the codecs it found), untagged in the release Qt the system ships; those are Qt's.
    const auto previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            const QString category = QString::fromLatin1(context.category);
            const bool library = category.startsWith(QLatin1String("tarsio")) || context.file;
            if (library && (type == QtDebugMsg || type == QtInfoMsg))
                heard << QStringLiteral("%1: %2").arg(category, message);
        });
    const auto restore = qScopeGuard([&] { qInstallMessageHandler(previous); });
    testing::internal::CaptureStdout();
    start();
    present();
    QPointer<QuestionViewController> popup;
    answerTheFirstQuestion(popup);
    entry->dismiss();
    waitFor([&] { return host->presentedViewController() == nullptr; }, 5);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The answer was reported, so its outcome was there to be written.
    EXPECT_TRUE(std::any_of(
        server->requests().begin(), server->requests().end(),
        [](const auto& request) { return request.path.startsWith(QLatin1String("/v1/quiz/")); }));
    EXPECT_EQ(heard, QStringList());
    EXPECT_EQ(printed, "");
}

// A backend that asks a question again, and announces a won voucher again, each time as a new
// event of its own (its own offset, so the socket passes it on as news): the user sees one popup
// for the question, answers it once, the host hears it once, and the voucher shows one card.
TEST_F(HostLifecycleTest, AQuestionOrVoucherSentAgainAsANewEventShowsOnce) {
    showserver::Timeline timeline = showserver::demoTimeline();
    std::vector<showserver::TimelineEntry> entries;
    for (const showserver::TimelineEntry& entry : timeline.entries) {
        const bool question =
            entry.event == QLatin1String("TRIGGER_QUESTION") &&
            entry.data.value(QLatin1String("question")).toObject().value(QLatin1String("id")) ==
                QLatin1String("q-1");
        if (!question && entry.event != QLatin1String("user_won_voucher")) continue;
        entries.push_back(entry);
        entries.push_back(entry);
        entries.back().at += 2;  // sent again two seconds later
    }
    ASSERT_EQ(entries.size(), 4u);
    timeline.entries = entries;
    ShowServerOptions options;
    options.timeline = timeline;
    start(options);
    entry = make();
    auto quiz = std::make_shared<RecordingQuizDelegate>();
    entry->setQuizDelegate(quiz);
    auto vouchers = std::make_shared<RecordingVoucherDelegate>();
    entry->setVoucherDelegate(vouchers);
    ASSERT_TRUE(entry->present(host));
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    auto* screen = qobject_cast<LiveShowController*>(session().liveShowController());
    ASSERT_TRUE(screen);

    // The question comes 20 s in: its first row (the right answer) tapped, as the user does.
    QPointer<QuestionViewController> popup;
    ASSERT_NO_FATAL_FAILURE(answerTheFirstQuestion(popup));

    // The rest of the show's popups: the voucher at 75 s and nothing sent a second time. Its code
    // copied with a tap closes the card and tells the host; the voucher's second delivery, queued
    // behind the card meanwhile, shows nothing after it.
    EXPECT_EQ(popupsShown(screen, 60), QStringList{QStringLiteral("voucher")});
    VoucherCodeButton* copy = nullptr;
    for (auto* button : window.findChildren<VoucherCodeButton*>()) {
        if (button->isVisibleTo(&window)) copy = button;
    }
    ASSERT_TRUE(copy);
    platform::TouchSimulator(&window).tap(copy->mapTo(&window, QPointF(copy->rect().center())));
    EXPECT_EQ(popupsShown(screen, 10), QStringList());
    EXPECT_EQ(vouchers->heard, QStringList{QStringLiteral("host-user-7|QUIZWIN15")});
    int questionsSent = 0;
    for (const auto& e : server->socketEvents()) {
        if (e.direction == showserver::RecordedSocketEvent::Direction::Sent &&
            e.event == QLatin1String("TRIGGER_QUESTION"))
            ++questionsSent;
    }
    EXPECT_EQ(questionsSent, 2);  // the server did send it twice
    int answers = 0;
    for (const auto& request : server->requests())
        answers += request.path.startsWith(QLatin1String("/v1/quiz/")) ? 1 : 0;
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(quiz->heard,
              QStringList{QStringLiteral("right|Which shoe has a knit upper?|Runner Lite")});
}

// The host's product page, for the picture-in-picture tests.
class ProductPage : public TarsioCommerceSDKDelegate {
public:
    platform::ViewController* productViewController(const std::shared_ptr<Product>&,
                                                    std::function<void()> onBack) override {
        back = std::move(onBack);
        return new platform::ViewController();
    }
    void didSelectProduct(const std::shared_ptr<Product>&, platform::ViewController*) override {}
    std::function<void()> back;
};

// The show's real stream floats over the host's product page; then the host screen goes (the app
// tore it down): the window closes, and the player stops and goes with the library's screens.
TEST_F(HostLifecycleTest, PictureInPictureOfTheRealStreamEndsWithItsHostScreen) {
    ASSERT_TRUE(core::MediaPlayerPlayback::isBackendAvailable())
        << "No Qt Multimedia backend (QT_MEDIA_BACKEND=ffmpeg); scripts/setup.sh installs it";
    ShowServerOptions options;
    options.mediaDir = tarsio::test::sourceRoot() + QStringLiteral("/tools/show-server/media");
    start(options);
    entry = make(std::make_shared<ProductPage>());
    ASSERT_TRUE(entry->present(host));
    ASSERT_TRUE(waitFor([&] { return session().liveShowController() != nullptr; }));
    auto* screen = qobject_cast<LiveShowController*>(session().liveShowController());
    ASSERT_TRUE(screen);
    advance(16.0);  // the countdown
    const QPointer<core::VideoController> video = screen->videoController();
    ASSERT_TRUE(waitUntil([&] { return video->frameCount() > 0; }))
        << "error: " << video->lastError().toStdString();

    session().productImageTapped(session().catalogDataSource()->items().at(0));
    advance(1.0);
    ASSERT_TRUE(core::PIPManager::isPIP());
    ASSERT_EQ(core::PIPManager::container()->videoController(), video);
    const int framesBefore = video->frameCount();
    ASSERT_TRUE(waitUntil([&] { return video->frameCount() > framesBefore; }))
        << "the stream does not play on in the floating window";

    delete host;
    host = nullptr;
    EXPECT_FALSE(core::PIPManager::isActive());
    advance(1.0);
    EXPECT_TRUE(video.isNull());
    EXPECT_TRUE(window.findChildren<core::VideoView*>().isEmpty());
}

}  // namespace
