#pragma once

// The entry object against fakes: a backend answering the REST paths from canned JSON (the fake
// HTTP adapter) and an in-memory Socket.IO server, on the manual clock, presented from a host
// screen in a window.
//
//     EntryFixture: backend.show = ...; present(); completeHandshake(); run();
//     EXPECT_EQ(topScreenName(), "live");

#include "../../support/fake_http_adapter.h"
#include "../../support/fake_socket.h"
#include "../../support/log_capture.h"

#include "../../../sdk/show/screens.h"

#include <tarsio/liveshow/timer_view.h>

#include <tarsio/core/environment.h>
#include <tarsio/core/object_container_view.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/socket_service.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view_controller.h>
#include <tarsio/show/live_commerce_session.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>

namespace tarsio::test {

// What the live show screen shows, read off its views.
inline bool isStarted(LiveShowController& screen) {
    return !screen.liveView()->isHidden();
}
// The date its countdown runs to; none once the show is live or without a countdown.
inline std::optional<QDateTime> countdownDate(LiveShowController& screen) {
    if (screen.timerView()->isHidden()) return std::nullopt;
    return screen.timerView()->endDate();
}
inline QString viewersText(LiveShowController& screen) {
    return screen.viewersView()->text();
}

}  // namespace tarsio::test

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tarsio::test {

// One analytics event as the tracker posted it.
struct SentEvent {
    QString name;
    QJsonObject properties;
    QString text(const char* key) const { return properties.value(QLatin1String(key)).toString(); }
};

// The REST side of the backend. Each start-up step answers from its JSON unless it is told to
// fail (a status) or to hold its answer back.
class FakeBackend {
public:
    QJsonObject validation{{QStringLiteral("valid"), true},
                           {QStringLiteral("share_text"), QStringLiteral("Watch with me")}};
    QJsonObject profile{{QStringLiteral("id"), QStringLiteral("profile-1")},
                        {QStringLiteral("client_user_id"), QStringLiteral("host-user-7")},
                        {QStringLiteral("name"), QStringLiteral("Anong")}};
    // The show of the upcoming answer; the join answer's is `joinedShow` when set, else this one.
    std::optional<QJsonObject> show = defaultShow(90);
    std::optional<QJsonObject> joinedShow;
    // Paths ("v1/user/login") answered with this status and an error body instead.
    std::map<QString, int> failures;
    // Paths answered with this body (status 200) instead.
    std::map<QString, QByteArray> bodies;
    bool likeSucceeds = true;

    // A show starting `startsIn` seconds after the server's clock, with one product.
    static QJsonObject defaultShow(qint64 startsIn,
                                   const QString& name = QStringLiteral("Spring Drop")) {
        const QDateTime server = QDateTime::currentDateTimeUtc();
        return {{QStringLiteral("id"), QStringLiteral("show-1")},
                {QStringLiteral("name"), name},
                {QStringLiteral("server_time"), server.toString(Qt::ISODateWithMs)},
                {QStringLiteral("show_at"), server.addSecs(startsIn).toString(Qt::ISODateWithMs)},
                {QStringLiteral("live_url"), QStringLiteral("http://127.0.0.1:9/none.mp4")},
                {QStringLiteral("pin_message"),
                 QJsonObject{{QStringLiteral("message"), QStringLiteral("Welcome")}}},
                {QStringLiteral("active_collection"),
                 QJsonObject{{QStringLiteral("id"), QStringLiteral("col-1")},
                             {QStringLiteral("name"), QStringLiteral("Sneakers")},
                             {QStringLiteral("products"), QJsonArray{product("p-1")}}}}};
    }
    static QJsonObject product(const QString& id) {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("title"), QStringLiteral("Product ") + id},
                {QStringLiteral("client_product_id"), QStringLiteral("SKU-") + id}};
    }

    core::HTTPResult answer(const core::HTTPRequest& request) {
        const QString path = request.url.path().mid(1);
        if (auto it = failures.find(path); it != failures.end()) {
            return FakeHTTPAdapter::makeResult(
                it->second, R"({"error":{"message":"Refused by the backend."}})");
        }
        if (auto it = bodies.find(path); it != bodies.end()) {
            return FakeHTTPAdapter::makeResult(200, it->second);
        }
        if (path == QLatin1String("v1/app/validate")) return data(validation);
        if (path == QLatin1String("v1/user/login")) {
            return data(QJsonObject{{QStringLiteral("access_token"), QStringLiteral("token-1")}});
        }
        if (path == QLatin1String("v1/user/profile")) return data(profile);
        if (path == QLatin1String("v1/shows/upcoming")) return showAnswer(show);
        if (path.endsWith(QLatin1String("/join")))
            return showAnswer(joinedShow ? joinedShow : show);
        if (path.endsWith(QLatin1String("/like"))) {
            if (!likeSucceeds) return FakeHTTPAdapter::makeResult(500, QByteArray());
            return data(QJsonObject{{QStringLiteral("like_count"), 1}});
        }
        if (path == QLatin1String("v1/shows/broadcast/message")) return data(QJsonObject());
        if (path == QLatin1String("v1/analytics/events")) return data(QJsonObject());
        return FakeHTTPAdapter::makeResult(404, QByteArray());
    }

private:
    static core::HTTPResult data(const QJsonObject& object) {
        return FakeHTTPAdapter::makeResult(
            200, QJsonDocument(QJsonObject{{QStringLiteral("data"), object}}).toJson());
    }
    static core::HTTPResult showAnswer(const std::optional<QJsonObject>& show) {
        QJsonObject answer;
        if (show) answer.insert(QStringLiteral("show"), *show);
        return data(answer);
    }
};

class HostDelegate : public TarsioCommerceSDKDelegate {
public:
    platform::ViewController* productViewController(const std::shared_ptr<Product>& product,
                                                    std::function<void()> onBack) override {
        requested.push_back(product);
        back = std::move(onBack);
        return new platform::ViewController();
    }
    void didSelectProduct(const std::shared_ptr<Product>& product,
                          platform::ViewController* from) override {
        selected.push_back(product);
        selectedFrom = from;
    }
    std::vector<std::shared_ptr<Product>> requested;
    std::vector<std::shared_ptr<Product>> selected;
    platform::ViewController* selectedFrom = nullptr;
    std::function<void()> back;
};

// The warning of a present() refused because the host screen's window is not on view.
inline const QString kWindowNotOnViewRefusal = QStringLiteral(
    "tarsio.show: present() refused: the host screen's window is hidden (or is a page of the "
    "host's stack that is not the current one), so nothing the library shows could be seen; "
    "present once the window is shown (switch the stack to its page first)");

// Public, so that a table of cases can drive it.
class EntryFixture : public ::testing::Test {
public:
    void SetUp() override {
        http->setHandler(
            [this](const core::HTTPRequest& request) { return backend.answer(request); });
        socketServer.requiredToken = QStringLiteral("token-1");
        LiveCommerceSession::setCoreFactory([this](const LiveCommerceSession::CoreArguments& a) {
            return std::make_unique<core::TarsioCore>(
                a.appId, a.appSecret, a.sdkVersion, a.userSettings, a.verbose, http,
                core::CoreEnvironment{QUrl(QStringLiteral("https://api.test/")),
                                      QUrl(QStringLiteral("wss://socket.test/"))},
                socketServer.transportFactory());
        });
        host = new platform::ViewController();
        window.setRootViewController(host);
        window.makeKeyAndVisible();
        user = std::make_shared<UserSettings>(QStringLiteral("host-user-7"),
                                              QStringLiteral("Anong"), QStringLiteral("THB"));
        delegate = std::make_shared<HostDelegate>();
    }

    void TearDown() override {
        // present() ties the entry object to the host screen's view, which the window keeps until
        // after the test: let go of it now, so that what it leaves for deferred deletion is
        // deleted by the passes below.
        if (entry && host && host->isViewLoaded())
            core::ObjectContainerView::remove(entry.get(), host->view());
        entry.reset();
        core::PIPManager::reset();
        LiveCommerceSession::resetCoreFactory();
        core::DefaultSocketServiceFactory::setSocketManager(nullptr);
        run();
        // Without a running event loop, processEvents() leaves deleteLater() alone: the screens
        // let go that way are deleted here, and what they let go of on the passes after.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run();
    }

    std::shared_ptr<TarsioLiveCommerce> create(bool verbose = false) {
        return TarsioLiveCommerce::create(QStringLiteral("app-1"), QStringLiteral("secret-1"),
                                          QStringLiteral("th"), user, verbose, delegate,
                                          pipDelegate, voucherDelegate, quizDelegate,
                                          QStringLiteral("home-banner"));
    }

    // Creates and presents the entry object; the chain runs up to the socket handshake.
    void present(bool verbose = false) {
        entry = create(verbose);
        entry->present(host);
        run();
    }

    // A new entry object presented while the host window is not on view: refused, with nothing on
    // screen and the one warning saying why.
    void expectPresentRefusedAsNotOnView() {
        const LogCapture log;
        entry = create();
        EXPECT_FALSE(entry->present(host));
        run();
        EXPECT_EQ(host->presentedViewController(), nullptr);
        EXPECT_EQ(log.lines(), QStringList{kWindowNotOnViewRefusal});
    }

    // Presents a show that has started: its screen is `screen`.
    void presentLiveShow() {
        backend.show = FakeBackend::defaultShow(0);
        present();
        completeHandshake();
        screen = qobject_cast<LiveShowController*>(session().liveShowController());
        ASSERT_TRUE(screen);
    }

    // Answers the socket's "connection" with success and its registration with the
    // acknowledgement, then lets the REST steps run.
    void completeHandshake() {
        run();
        socketServer.inject(QStringLiteral("connection"),
                            QJsonObject{{QStringLiteral("result"), QStringLiteral("success")}});
        run();
        socketServer.inject(QStringLiteral("registration_ack"), QJsonObject());
        run();
    }

    // Lets everything that is due now run: answers, next-pass work, transitions (they are timed,
    // so the clock moves by a second).
    void run(double seconds = 1.0) {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            http->runCompletions();
            clock.flush();
        }
        clock.advance(seconds);
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            http->runCompletions();
            clock.flush();
        }
    }

    // The analytics events posted so far, in order.
    std::vector<SentEvent> sentEvents() {
        if (entry) session().coreSDK().eventTracker()->flush();
        run(6.0);
        std::vector<SentEvent> events;
        for (const core::HTTPRequest& request : http->requests()) {
            if (!request.url.path().endsWith(QLatin1String("analytics/events"))) continue;
            for (const QJsonValue& e :
                 FakeHTTPAdapter::jsonBody(request).value(QLatin1String("events")).toArray()) {
                const QJsonObject object = e.toObject();
                events.push_back({object.value(QLatin1String("name")).toString(),
                                  object.value(QLatin1String("properties")).toObject()});
            }
        }
        return events;
    }
    std::vector<QString> sentEventNames() {
        std::vector<QString> names;
        for (const SentEvent& e : sentEvents()) names.push_back(e.name);
        return names;
    }

    // The REST paths requested so far, analytics left out.
    std::vector<QString> restPaths() const {
        std::vector<QString> paths;
        for (const core::HTTPRequest& request : http->requests()) {
            const QString path = request.url.path().mid(1);
            if (!path.endsWith(QLatin1String("analytics/events"))) paths.push_back(path);
        }
        return paths;
    }

    // The entry object's session: its screens, lists and steps.
    LiveCommerceSession& session() const { return LiveCommerceSession::of(*entry); }
    platform::NavigationController* navigation() const { return session().navigationController(); }
    platform::ViewController* top() const {
        return navigation() ? navigation()->topViewController() : nullptr;
    }

    platform::ManualClock clock;
    std::shared_ptr<FakeHTTPAdapter> http = std::make_shared<FakeHTTPAdapter>();
    FakeSocketServer socketServer;
    FakeBackend backend;
    platform::Window window;
    QPointer<platform::ViewController> host;  // the window's
    std::shared_ptr<UserSettings> user;
    std::shared_ptr<HostDelegate> delegate;
    // The optional delegates create() is given (none unless a test sets them first).
    std::shared_ptr<TarsioCommerceSDKPIPDelegate> pipDelegate;
    std::shared_ptr<TarsioCommerceVoucherDelegate> voucherDelegate;
    std::shared_ptr<TarsioCommerceQuizDelegate> quizDelegate;
    std::shared_ptr<TarsioLiveCommerce> entry;
    QPointer<LiveShowController> screen;  // of presentLiveShow()
};

}  // namespace tarsio::test
