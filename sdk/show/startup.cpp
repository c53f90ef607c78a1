// The start-up chain: validate, login, prepareSocket, loadProfile, loadUpcoming, join; and the
// socket handshake, which also brings the show up to date when the socket registers again.

#include "entry_state.h"

#include "backend/request_failure.h"
#include "foundation/logging.h"

#include <tarsio/backend/requests.h>
#include <tarsio/backend/trigger_question_api.h>
#include <tarsio/catalog/fetch_all_show_vouchers.h>
#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/voucher_popup.h>
#include <tarsio/core/environment.h>
#include <tarsio/core/object_container_view.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/socket_service.h>
#include <tarsio/core/tarsio_core.h>

#include <QDebug>

#include <cmath>
#include <utility>

namespace tarsio {

namespace {

using Event = core::EventTracker::Event;

// Whether the socket manager is one of `sockets` (forgetting the ones that are gone).
bool contains(std::vector<std::weak_ptr<core::SocketManager>>& sockets,
              const std::shared_ptr<core::SocketManager>& socket) {
    std::erase_if(sockets, [](const auto& weak) { return weak.expired(); });
    return std::any_of(sockets.begin(), sockets.end(),
                       [&](const auto& weak) { return weak.lock() == socket; });
}

bool hasProducts(const std::shared_ptr<ActiveCollection>& collection) {
    return collection && !collection->products.empty();
}

// A backend address as a log line may hold it: no user name, password, query or fragment.
QString shown(const QUrl& address) {
    return address.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// The backend's own words, on one line and short: they come from outside.
QString quoted(const QString& message) {
    constexpr qsizetype kLongest = 160;
    QString line = message.simplified();
    if (line.size() > kLongest) line = line.left(kLongest) + QChar(0x2026);
    return u'"' + line + u'"';
}

const QString& checkTheApplication() {
    static const QString advice =
        QStringLiteral("check the app id and secret given to TarsioLiveCommerce::create()");
    return advice;
}

// The requests of the chain whose refusal has words of its own.
enum class Request { validate, login, other };

// Why a request of the chain failed, for the host developer: the API address leads to no backend
// or to none that answers, the backend refused the call or failed, its answer did not read.
QString requestFailure(const core::APIError& error, const QUrl& api, const QString& endpoint,
                       Request request) {
    using Kind = core::APIError::Kind;
    using Transport = core::HTTPAdapterError::Kind;
    const QString address = shown(api);
    const QString said = error.response() && error.response()->message
                             ? QStringLiteral(": ") + quoted(*error.response()->message)
                             : QString();
    switch (error.kind()) {
        case Kind::invalidRequest:
            return QStringLiteral("the API address \"%1\" cannot be used (%2)")
                .arg(address, error.message());
        case Kind::network: {
            const std::optional<core::HTTPAdapterError>& cause = error.httpError();
            const Transport kind = cause ? cause->kind() : Transport::unknown;
            if (kind == Transport::invalidRequest) {
                return QStringLiteral("the API address \"%1\" cannot be used (%2)")
                    .arg(address, cause->cause());
            }
            if (kind == Transport::transport) {
                return QStringLiteral("the API address \"%1\" could not be reached (%2)")
                    .arg(address, cause->cause());
            }
            if (kind == Transport::timeout &&
                cause->timeoutPhase() == core::HTTPAdapterError::TimeoutPhase::connect) {
                return QStringLiteral(
                           "the API address \"%1\" could not be reached (no connection within the "
                           "time limit)")
                    .arg(address);
            }
            if (kind == Transport::timeout) {
                return QStringLiteral(
                           "the API address \"%1\" did not answer %2 (no answer within the time "
                           "limit)")
                    .arg(address, endpoint);
            }
            return QStringLiteral("the API address \"%1\" gave no answer to %2 (%3)")
                .arg(address, endpoint, error.message());
        }
        case Kind::server: {
            const int status = error.status();
            if (request == Request::validate && (status == 401 || status == 403)) {
                return QStringLiteral("the backend refused the application (HTTP %1%2); %3")
                    .arg(QString::number(status), said, checkTheApplication());
            }
            if (status == 404 || status == 405) {
                return QStringLiteral("the API address \"%1\" is not the backend's (%2 for %3)")
                    .arg(address, core::describeHTTPStatus(status), endpoint);
            }
            if (status >= 500) {
                return QStringLiteral("the backend at \"%1\" failed (%2 for %3%4)")
                    .arg(address, core::describeHTTPStatus(status), endpoint, said);
            }
            if (request == Request::login) {
                return QStringLiteral("the backend refused the sign-in (%1%2)")
                    .arg(core::describeHTTPStatus(status), said);
            }
            return QStringLiteral("the backend refused %1 (%2%3)")
                .arg(endpoint, core::describeHTTPStatus(status), said);
        }
        case Kind::decoding:
            // The first call tells whether the address leads to the backend at all; later ones
            // reached it already.
            if (request == Request::validate) {
                return QStringLiteral(
                           "the API address \"%1\" is not the backend's (its answer to %2 is not "
                           "the backend's JSON)")
                    .arg(address, endpoint);
            }
            return QStringLiteral("the backend's answer to %1 could not be read (%2)")
                .arg(endpoint, error.message());
    }
    return error.message();
}

// Why a REST step of the chain gave none.
QString requestFailure(const RequestFailure& failure, const QUrl& api, const QString& endpoint) {
    if (failure.error) return requestFailure(*failure.error, api, endpoint, Request::other);
    const std::optional<QString> message =
        failure.refusal ? failure.refusal->message : std::nullopt;
    return message ? QStringLiteral("the backend answered %1 with an error: %2")
                         .arg(endpoint, quoted(*message))
                   : QStringLiteral("the backend answered %1 with an error").arg(endpoint);
}

// Why the login failed.
QString loginFailure(const std::optional<core::TarsioCore::LoginFailure>& failure,
                     const QUrl& api) {
    const QString endpoint = QString::fromLatin1(core::TarsioCore::loginEndpoint);
    if (failure && failure->error)
        return requestFailure(*failure->error, api, endpoint, Request::login);
    return QStringLiteral("the backend answered %1 without an access token").arg(endpoint);
}

// The bundle's built-in addresses lead nowhere: a host that set none is told the call that does.
QString withAddressAdvice(QString error, const QUrl& api) {
    if (api == core::CoreEnvironment::fromBundle().apiBaseURL) {
        error += QStringLiteral(
            "; no backend address was set: call tarsio::setBackendAddresses() "
            "(tarsio/show/backend_addresses.h) before TarsioLiveCommerce::create()");
    }
    return error;
}

// A time limit as a warning names it: "20 s".
QString seconds(double limit) {
    return QString::number(limit, 'g', 6) + QStringLiteral(" s");
}

// Why the socket could not be opened, for the host developer: nobody listens at its address, the
// server there refused the WebSocket with a status, it is no socket server at all, or it did not
// answer within the connect time limit (`limit`).
QString socketFailure(const QUrl& socket, const core::ClientEventData& error, double limit) {
    using Failure = core::SocketFailure;
    const QString address = shown(socket);
    const auto unreachable = [&](const QString& why) {
        return QStringLiteral("the socket address \"%1\" could not be reached (%2)")
            .arg(address, why);
    };
    switch (error.failure) {
        case Failure::upgradeRefused: {
            const int status = error.httpStatus;
            // A socket server turns a WebSocket away with one of these (400: a standard
            // Socket.IO server that does not take the request); any other status is the answer of
            // a server that speaks no WebSocket there.
            const bool refused =
                status == 400 || status == 401 || status == 403 || status == 429 || status >= 500;
            return (refused
                        ? QStringLiteral("the socket address \"%1\" refused the connection (%2)")
                        : QStringLiteral("the socket address \"%1\" is not a socket server (%2 "
                                         "to the WebSocket upgrade)"))
                .arg(address, core::describeHTTPStatus(status));
        }
        case Failure::notWebSocket:
            return QStringLiteral(
                       "the socket address \"%1\" is not a socket server (its answer to the "
                       "WebSocket upgrade is not a WebSocket's)")
                .arg(address);
        case Failure::closedBeforeUpgrade:
            return QStringLiteral(
                       "the socket address \"%1\" closed the connection before it answered the "
                       "WebSocket upgrade")
                .arg(address);
        case Failure::timedOut:
            return unreachable(QStringLiteral("no connection within ") + seconds(limit));
        case Failure::upgradeUnanswered:
            return QStringLiteral(
                       "the socket address \"%1\" was reached but did not answer the WebSocket "
                       "upgrade within %2")
                .arg(address, seconds(limit));
        case Failure::handshakeUnanswered:
            return QStringLiteral(
                       "the socket server at \"%1\" took the WebSocket but did not accept the "
                       "Socket.IO connection within %2")
                .arg(address, seconds(limit));
        case Failure::handshakeInvalid:
            return QStringLiteral(
                       "the socket address \"%1\" is not a Socket.IO server (its handshake does "
                       "not read)")
                .arg(address);
        case Failure::refused:
            return QStringLiteral("the socket server at \"%1\" refused the connection (%2)")
                .arg(address, quoted(error.message));
        case Failure::tls:
            return unreachable(QStringLiteral("TLS: ") + error.message);
        case Failure::invalidAddress:
            return QStringLiteral(
                       "the socket address \"%1\" cannot be used (an absolute ws, wss, http or "
                       "https address is needed)")
                .arg(address);
        case Failure::connectionRefused:
        case Failure::hostNotFound:
        case Failure::networkUnreachable:
        case Failure::none:
            break;
    }
    return unreachable(error.message);
}

}  // namespace

bool LiveCommerceSession::present(platform::ViewController* from) {
    if (const QString refusal = presentRefusal(from); !refusal.isEmpty()) {
        qCWarning(lcShow).noquote() << "present() refused:" << refusal;
        return false;
    }
    // The host view keeps the object from now on, also while it waits for the host screen.
    core::ObjectContainerView::add(sharedEntry_.lock(), from->view());
    clientViewController_ = from;
    // Hidden, the window shows the show to nobody: the session then ends (hostWindowHidden).
    hostWindow_ = from->containingWindow();
    hostWindow_->installEventFilter(this);
    presentation_ = Presentation::waiting;
    // Whatever happens to the library's screens, nothing stays on screen or plays once the host
    // screen is gone.
    QObject::disconnect(screens_->hostDestroyed);
    screens_->hostDestroyed = connect(from, &QObject::destroyed, this, [this] {
        hostScreenDestroyed();
    });
    presentAfterDismissal(from, 0);
    return presentation_ != Presentation::dismissed;
}

QString LiveCommerceSession::presentRefusal(platform::ViewController* from) const {
    if (presentation_ != Presentation::none) {
        return QStringLiteral("this entry object was presented already; one object runs one "
                              "session, create another for the next");
    }
    if (from == nullptr) return QStringLiteral("no host screen was given");
    const platform::Window* window = from->containingWindow();
    if (window == nullptr) {
        return QStringLiteral("the host screen is not inside a platform::Window, so nothing the "
                              "library shows could be seen; present from a screen of the window");
    }
    if (!window->isVisible()) {
        return QStringLiteral(
            "the host screen's window is hidden (or is a page of the host's stack that is not "
            "the current one), so nothing the library shows could be seen; present once the "
            "window is shown (switch the stack to its page first)");
    }
    const platform::ViewController* shown = from->presentedViewController();
    if (shown != nullptr && !shown->isBeingDismissed()) {
        return QStringLiteral("the host screen already presents another screen (%1); one "
                              "presentation at a time")
            .arg(QString::fromLatin1(shown->metaObject()->className()));
    }
    return {};
}

void LiveCommerceSession::presentAfterDismissal(const QPointer<platform::ViewController>& from,
                                                double waited) {
    // A dismissal lasts one transition; one that is still going on well after that is not
    // going to end by itself.
    constexpr double kLookEvery = 0.05;
    constexpr double kWaitAtMost = 4 * platform::kModalTransitionDuration;
    if (presentation_ != Presentation::waiting) return;
    if (!from) return;
    const platform::ViewController* shown = from->presentedViewController();
    if (shown != nullptr && shown->isBeingDismissed() && waited < kWaitAtMost) {
        screens_->presentWait = platform::Scheduler::main().after(
            kLookEvery, [this, from, waited] { presentAfterDismissal(from, waited + kLookEvery); },
            this);
        return;
    }
    if (shown != nullptr) {
        giveUpPresenting(from, QStringLiteral("the host screen still presents another screen (") +
                                   QString::fromLatin1(shown->metaObject()->className()) + u')');
        return;
    }
    presentNow();
}

void LiveCommerceSession::giveUpPresenting(platform::ViewController* from, const QString& why) {
    const std::shared_ptr<LiveCommerceSession> self = shared_from_this();  // to the end of this
    qCWarning(lcShow).noquote() << "present() given up:" << why;
    presentation_ = Presentation::dismissed;
    QObject::disconnect(screens_->hostDestroyed);
    if (from) core::ObjectContainerView::remove(entry_.data(), from->view());
}

void LiveCommerceSession::presentNow() {
    presentation_ = Presentation::presented;
    presentLoader();
    if (!screens_->navigation || !screens_->navigation->presentingViewController()) {
        // The host screen would not take it: nothing is on view, so nothing may run.
        giveUpPresenting(clientViewController_, QStringLiteral("the host screen refused the "
                                                               "library's screens"));
        return;
    }
    prepare(weakly(weak_from_this(),
                   [](LiveCommerceSession& self, const std::shared_ptr<ProfileResponse>& profile,
                      const std::shared_ptr<UpcomingResponse>& answer) {
                       self.finishStartup(profile, answer);
                   }));
    track(Event::sessionStart(entryPoint_.value_or(QString())));
    sessionStarted_ = platform::Scheduler::main().currentDate();
}

void LiveCommerceSession::reportFailure(const QString& step, const std::optional<QString>& message,
                                        const FailureCause& cause) {
    if (std::exchange(startupFailed_, true)) return;
    startupFailure_ = StartupFailure{step, cause.text};
    if (presentation_ != Presentation::presented) {
        // Dismissed before the chain ended: nobody is waiting for an answer any more.
        endSocketSession();
        return;
    }
    // The user only learns that no show is on; a host developer must be able to tell a wrong
    // setting from a backend's fault without turning `verbose` on.
    if (!cause.logged) {
        qCWarning(lcShow).noquote() << "API initialization error" << step + u':' << cause.text;
    }
    // A step after the socket registered may fail: the show is not coming, so the socket must not
    // go on hearing it (its end would close the error screen) nor stay connected.
    endSocketSession();
    auto close = weakly(weak_from_this(), [](LiveCommerceSession& self) { self.dismiss(); });
    presentNoLiveShow(close, close);
    track(Event::initializationError(
        showId(), message.value_or(QStringLiteral("API Initialization.") + step), latency_));
}

void LiveCommerceSession::prepare(PrepareCompletion completion) {
    startupFailed_ = false;
    startupFailure_.reset();
    const std::weak_ptr<LiveCommerceSession> weak = weak_from_this();
    const auto fail = [weak](const QString& step, const std::optional<QString>& message,
                             const FailureCause& cause) {
        if (auto self = weak.lock()) self->reportFailure(step, message, cause);
    };
    // A REST step that gave none, with why.
    const auto failed = [weak, fail](const char* step, const QString& endpoint) {
        return [weak, fail, step, endpoint](const RequestFailure& failure) {
            auto self = weak.lock();
            if (!self) return;
            const QUrl& api = self->coreSDK_->environment().apiBaseURL;
            fail(QString::fromLatin1(step), std::nullopt, {requestFailure(failure, api, endpoint)});
        };
    };
    // The REST steps, on the API manager the socket step found. A step whose manager went meanwhile
    // (the session with it) reports nothing.
    const auto loadShow = [completion, failed](const std::shared_ptr<core::APIManager>& api) {
        const std::weak_ptr<core::APIManager> weakApi = api;
        loadProfile(
            *api,
            [completion, failed, weakApi](std::shared_ptr<ProfileResponse> profile) {
                auto api = weakApi.lock();
                if (!profile || !api) return;
                loadUpcoming(
                    *api,
                    [completion, failed, weakApi,
                     profile](std::shared_ptr<UpcomingResponse> upcoming) {
                        auto api = weakApi.lock();
                        if (!upcoming || !api) return;
                        if (!upcoming->show || upcoming->show->id.isEmpty()) {
                            if (completion) completion(profile, upcoming);
                            return;
                        }
                        join(
                            *api, upcoming->show->id,
                            [completion, profile](std::shared_ptr<UpcomingResponse> joined) {
                                if (joined && completion) completion(profile, joined);
                            },
                            failed("join", joinPath(upcoming->show->id)));
                    },
                    failed("loadUpcoming", QStringLiteral("v1/shows/upcoming")));
            },
            failed("loadProfile", QStringLiteral("v1/user/profile")));
    };
    coreSDK_->validateApplication(
        [weak, fail, loadShow](bool valid) {
            auto self = weak.lock();
            if (!self) return;
            if (!valid) {
                return fail(QStringLiteral("validate"), std::nullopt,
                            {QStringLiteral("the backend refused the application (it answered "
                                            "\"valid\": false); ") +
                             checkTheApplication()});
            }
            self->coreSDK_->login(*self->userSettings_, [weak, fail, loadShow](bool signedIn) {
                auto self = weak.lock();
                if (!self) return;
                if (!signedIn) {
                    const QUrl& api = self->coreSDK_->environment().apiBaseURL;
                    return fail(QStringLiteral("login"), std::nullopt,
                                {loginFailure(self->coreSDK_->loginFailure(), api)});
                }
                self->prepareSocket([weak, fail, loadShow](
                                        bool registered, const std::optional<FailureCause>& cause) {
                    auto self = weak.lock();
                    if (!self) return;
                    const std::shared_ptr<core::APIManager> api = self->coreSDK_->apiManager();
                    if (!registered) {
                        return fail(QStringLiteral("prepareSocket"), std::nullopt,
                                    cause.value_or(FailureCause{QStringLiteral(
                                        "the socket connection ended before the registration "
                                        "was acknowledged")}));
                    }
                    if (!api) {
                        return fail(QStringLiteral("prepareSocket"), std::nullopt,
                                    {QStringLiteral("the core library has no API manager")});
                    }
                    loadShow(api);
                });
            });
        },
        [weak, fail](const QString& step, const core::APIError& error) {
            auto self = weak.lock();
            if (!self) return;
            // The address leads to no backend: the start-up's warning says so, and the analytics
            // posted to it, refused the same way, add none of their own.
            if (error.kind() == core::APIError::Kind::server &&
                (error.status() == 404 || error.status() == 405)) {
                self->coreSDK_->eventTracker()->setRefusalReported(error.status());
            }
            const QUrl& api = self->coreSDK_->environment().apiBaseURL;
            const QString endpoint = QString::fromLatin1(core::TarsioCore::validateEndpoint);
            fail(step, error.message(),
                 {withAddressAdvice(requestFailure(error, api, endpoint, Request::validate), api)});
        });
}

void LiveCommerceSession::prepareSocket(SocketStepCompletion completion) {
    if (presentation_ != Presentation::presented) {
        // Dismissed while the user signed in: no socket is opened for a show nobody sees.
        if (completion) completion(false, FailureCause{QStringLiteral("the show was dismissed")});
        return;
    }
    const std::shared_ptr<core::SocketManager> socket = coreSDK_->socketManager();
    if (!socket) {
        if (completion) {
            completion(false,
                       FailureCause{QStringLiteral("the socket address \"%1\" cannot be used (an "
                                                   "absolute ws, wss, http or https address is "
                                                   "needed)")
                                        .arg(shown(coreSDK_->environment().socketBaseURL))});
        }
        return;
    }
    if (handshake_) handshake_->deadline.cancel();
    handshake_ = std::make_unique<Handshake>();
    handshake_->completion = std::move(completion);
    handshake_->deadline =
        platform::Scheduler::main().after(kHandshakeTimeout, [this] { handshakeTimedOut(); }, this);
    installHandshakeListeners(socket);
    if (socket->status() == core::SocketStatus::connected) {
        // Already connected (an earlier presentation): no "connection" event is coming, so
        // register now.
        onConnection(core::SocketEvent{
            QStringLiteral("connection"),
            QJsonArray{QJsonObject{{QStringLiteral("result"), QStringLiteral("success")}}}});
        return;
    }
    socket->connect(weakly(weak_from_this(), [](LiveCommerceSession& self, bool connected) {
        if (!connected) self.finishHandshake(false);
    }));
}

void LiveCommerceSession::installHandshakeListeners(
    const std::shared_ptr<core::SocketManager>& socket) {
    if (contains(handshakeSockets_, socket)) return;
    handshakeSockets_.push_back(socket);
    const std::weak_ptr<LiveCommerceSession> weak = weak_from_this();
    const core::ListenerOwner owner(socketListeners_);
    socket->on(core::ClientEvent::ping,
               weakly(weak,
                      [](LiveCommerceSession& self, const core::ClientEventData&) {
                          self.pingStart_ = platform::Scheduler::main().now();
                      }),
               owner);
    socket->on(core::ClientEvent::pong,
               weakly(weak,
                      [](LiveCommerceSession& self, const core::ClientEventData&) {
                          if (!self.pingStart_) return;
                          // The scheduler's clock never goes back, so the time is never negative.
                          const double ms =
                              (platform::Scheduler::main().now() - *self.pingStart_) * 1000.0;
                          self.latency_ = QString::number(static_cast<qint64>(std::floor(ms))) +
                                          QStringLiteral(" ms");
                      }),
               owner);
    socket->on(QStringLiteral("connection"),
               weakly(weak, [](LiveCommerceSession& self,
                               const core::SocketEvent& event) { self.onConnection(event); }),
               owner);
    socket->on(QStringLiteral("registration_ack"),
               weakly(weak, [](LiveCommerceSession& self,
                               const core::SocketEvent&) { self.onRegistrationAck(); }),
               owner);
    // A connection that ends for good (refused, ended by the server, retries given up) is known
    // once the client has decided whether to try again: on the next pass.
    const auto lost = weakly(weak, [](LiveCommerceSession& self, const core::ClientEventData&) {
        platform::Scheduler::main().nextPass([&self] { self.onConnectionLost(); }, &self);
    });
    socket->on(core::ClientEvent::disconnect, lost, owner);
    socket->on(core::ClientEvent::error, lost, owner);
    // Why the connection failed, while the socket step waits: known before the connection's
    // completion runs. The socket's own refusal is a warning of the socket already.
    const std::weak_ptr<core::SocketManager> weakSocket = socket;
    socket->on(core::ClientEvent::error,
               weakly(weak,
                      [weakSocket](LiveCommerceSession& self, const core::ClientEventData& data) {
                          const auto socket = weakSocket.lock();
                          if (!socket || !self.handshake_ || !self.handshake_->completion) return;
                          self.handshake_->cause =
                              FailureCause{socketFailure(self.coreSDK_->environment().socketBaseURL,
                                                         data, socket->options().connectTimeout),
                                           data.failure == core::SocketFailure::refused};
                      }),
               owner);
}

void LiveCommerceSession::endSocketSession() {
    socketListeners_.renew();
    liveStateSockets_.clear();
    for (const auto& weak : std::exchange(handshakeSockets_, {})) {
        if (auto socket = weak.lock()) socket->disconnect();
    }
}

void LiveCommerceSession::onConnection(const core::SocketEvent& event) {
    const QJsonObject registration{{QStringLiteral("userId"), userSettings_->userId},
                                   {QStringLiteral("language"), sdkSettings_.language},
                                   {QStringLiteral("appId"), sdkSettings_.appId}};
    const QJsonValue result = event.object().value(QLatin1String("result"));
    if (result.isString() && result.toString() == QLatin1String("success")) {
        if (auto socket = coreSDK_->socketManager()) {
            socket->emit(QStringLiteral("registration"), registration);
            if (handshake_) handshake_->registered = true;
        }
        return;
    }
    if (handshake_ && handshake_->completion) {
        const QString address = shown(coreSDK_->environment().socketBaseURL);
        const QString said =
            !event.hasObject()     ? QStringLiteral("a \"connection\" event that is not an object")
            : result.isUndefined() ? QStringLiteral("a \"connection\" event without a \"result\"")
            : result.isString()
                ? QStringLiteral("the \"connection\" result ") + quoted(result.toString())
                : QStringLiteral("a \"connection\" result that is not a text");
        handshake_->cause = FailureCause{
            QStringLiteral("the socket server at \"%1\" did not take the connection (%2)")
                .arg(address, said)};
        finishHandshake(false);
        return;
    }
    // Refused while the show runs: the show stays, and the user learns the connection is gone.
    showConnectionLost();
}

void LiveCommerceSession::onRegistrationAck() {
    if (auto socket = coreSDK_->socketManager()) listenSocket(socket);
    if (handshake_ && handshake_->completion) {
        finishHandshake(true);
        return;
    }
    if (!showPresented_) return;
    // Registered again after the connection came back, in a new session: what the socket said
    // before is no longer known to be current, and what it said in between is lost. The counts
    // wait for the next ones the socket brings; the rest comes again from the show's answers.
    likesFrame_.waiting.reset();
    viewersFrame_.waiting.reset();
    setLiveStateLikesCount(std::nullopt);
    setLiveStateOnlineCount(std::nullopt);
    refreshShow();
}

void LiveCommerceSession::onConnectionLost() {
    const std::shared_ptr<core::SocketManager> socket = coreSDK_->socketManager();
    if (!socket || socket->isConnectionWanted()) return;
    if (handshake_ && handshake_->completion) {
        if (!handshake_->cause) {
            handshake_->cause = FailureCause{
                QStringLiteral("the socket server at \"%1\" ended the connection before it "
                               "acknowledged the registration")
                    .arg(shown(coreSDK_->environment().socketBaseURL))};
        }
        finishHandshake(false);
        return;
    }
    showConnectionLost();
}

void LiveCommerceSession::handshakeTimedOut() {
    if (!handshake_ || !handshake_->completion) return;
    const std::shared_ptr<core::SocketManager> socket = coreSDK_->socketManager();
    const QString address = shown(coreSDK_->environment().socketBaseURL);
    const QString limit = seconds(kHandshakeTimeout);
    // The socket still trying to connect says why its last attempt failed.
    if (!handshake_->cause) {
        if (handshake_->registered) {
            handshake_->cause = FailureCause{
                QStringLiteral("the socket server at \"%1\" did not answer \"registration\" with "
                               "\"registration_ack\" within %2")
                    .arg(address, limit)};
        } else if (socket && socket->status() == core::SocketStatus::connected) {
            handshake_->cause =
                FailureCause{QStringLiteral("the socket server at \"%1\" sent no \"connection\" "
                                            "event within %2")
                                 .arg(address, limit)};
        } else {
            handshake_->cause = FailureCause{
                QStringLiteral("the socket address \"%1\" could not be reached (no connection "
                               "within %2)")
                    .arg(address, limit)};
        }
    }
    finishHandshake(false);
}

void LiveCommerceSession::finishHandshake(bool registered) {
    if (!handshake_ || !handshake_->completion) return;
    const SocketStepCompletion completion = std::move(handshake_->completion);
    handshake_->completion = nullptr;
    const std::optional<FailureCause> cause =
        registered ? std::nullopt : std::exchange(handshake_->cause, std::nullopt);
    handshake_->deadline.cancel();
    if (!registered) {
        // Nothing is going to use this connection: the chain ends here.
        if (auto socket = coreSDK_->socketManager()) socket->disconnect();
    }
    completion(registered, cause);
}

void LiveCommerceSession::finishStartup(const std::shared_ptr<ProfileResponse>& profile,
                                        const std::shared_ptr<UpcomingResponse>& answer) {
    if (presentation_ != Presentation::presented) return;  // dismissed meanwhile
    const std::shared_ptr<core::SocketManager> socket = coreSDK_->socketManager();
    if (!socket) {
        reportFailure(QStringLiteral("prepareSocket"), std::nullopt,
                      {QStringLiteral("the core library has no socket any more")});
        return;
    }
    showPresented_ = true;
    core::DefaultSocketServiceFactory::setSocketManager(socket);
    LiveShowController::setSocketManager(socket);
    const std::shared_ptr<LiveShow> show = answer ? answer->show : nullptr;
    prepareViews(show);

    const auto close = weakly(weak_from_this(), [](LiveCommerceSession& self) { self.dismiss(); });
    const std::optional<QDateTime> showAt = show ? show->showAt() : std::nullopt;
    const std::optional<QDateTime> serverTime = show ? show->serverTime() : std::nullopt;
    if (!showAt || !serverTime) {
        presentNoLiveShow(close, close);
        return;
    }
    setProfile(profile);
    setLiveShow(show);
    // The backend's clock says how long the countdown lasts; the device's only anchors it.
    const qint64 left = serverTime->msecsTo(*showAt);
    std::optional<QDateTime> start;
    if (left > 0) start = platform::Scheduler::main().currentDate().addMSecs(left);
    presentLiveShow(start, show->videoURL(), close);
}

void LiveCommerceSession::prepareViews(const std::shared_ptr<LiveShow>& show) {
    const std::shared_ptr<core::SocketManager> socket = coreSDK_->socketManager();
    std::optional<QString> pinned;
    if (show && show->pinMessage) pinned = show->pinMessage->message();
    auto factory = std::make_shared<DefaultGetChatPinnedMessageFactory>(socket, pinned);
    ChatController::setGetChatPinnedMessageFactory(factory);
    LiveShowController::setGetChatPinnedMessageFactory(factory);
    LiveShowController::setTriggerQuestionTarsioAPI(
        std::make_shared<TriggerQuestionTarsioAPI>(socket));
    // The screen's voucher features, from the voucher feature's own types: the show's list, the
    // promo-code list and the won-voucher cards over the screen's popup queue.
    LiveShowController::fetchAllShowVouchersFactory() = [] {
        return std::make_unique<FetchAllShowVouchers>();
    };
    LiveShowController::promoCodeListFactory() = []() -> PromoCodeListing* {
        return PromoCodeViewController::instantiate();
    };
    LiveShowController::voucherPopupControllerFactory() =
        [](std::shared_ptr<PopupControlling> queue) -> std::unique_ptr<WonVoucherPopups> {
        return std::make_unique<VoucherPopupController>(std::move(queue));
    };
}

void LiveCommerceSession::refreshShow() {
    const std::shared_ptr<core::APIManager> api = coreSDK_->apiManager();
    if (refreshing_ || !screens_->liveShow || !api) return;
    refreshing_ = true;
    const std::weak_ptr<LiveCommerceSession> weak = weak_from_this();
    const std::weak_ptr<core::APIManager> weakApi = api;
    // A step that fails leaves the show as it is: it keeps playing on what it has.
    const auto give = [weak](const char* step) {
        auto self = weak.lock();
        if (!self) return;
        self->refreshing_ = false;
        if (self->verbose_) qCInfo(lcShow).noquote() << "API refresh error" << step;
    };
    loadProfile(*api, [weak, weakApi, give](std::shared_ptr<ProfileResponse> profile) {
        auto api = weakApi.lock();
        if (!profile || !api) return give("loadProfile");
        loadUpcoming(*api, [weak, weakApi, give,
                            profile](std::shared_ptr<UpcomingResponse> upcoming) {
            auto api = weakApi.lock();
            if (!upcoming || !api) return give("loadUpcoming");
            const auto apply = [weak, profile](const std::shared_ptr<UpcomingResponse>& answer) {
                if (auto self = weak.lock()) self->applyRefresh(profile, answer);
            };
            if (!upcoming->show || upcoming->show->id.isEmpty()) return apply(upcoming);
            join(*api, upcoming->show->id,
                 [apply, upcoming](std::shared_ptr<UpcomingResponse> joined) {
                     // A show that ended while the socket was away can no longer be joined; the
                     // upcoming answer tells whether it is over.
                     apply(joined ? joined : upcoming);
                 });
        });
    });
}

void LiveCommerceSession::applyRefresh(const std::shared_ptr<ProfileResponse>& profile,
                                       const std::shared_ptr<UpcomingResponse>& answer) {
    refreshing_ = false;
    if (presentation_ != Presentation::presented) return;  // dismissed meanwhile
    const std::shared_ptr<LiveShow> show = answer ? answer->show : nullptr;
    if (!show || show->isDone) {
        // The show ended while the socket was away, and its "finish_show" with it.
        finishShow();
        return;
    }
    const std::optional<QUrl> previousVideo = liveShow_ ? liveShow_->videoURL() : std::nullopt;
    setProfile(profile);
    setLiveShow(show);
    setHasProductItem(hasProducts(collection_));
    if (const auto pinned = LiveShowController::getChatPinnedMessageFactory()) {
        pinned->restatePinnedMessage(show->pinMessage ? std::optional(show->pinMessage->message())
                                                      : std::nullopt);
    }
    LiveShowController* screen = screens_->liveShow;
    if (!screen) return;
    screen->setTitle(show->name);
    if (screen->showId() != std::optional<QString>(show->id)) screen->setShowId(show->id);
    const std::optional<QUrl> video = show->videoURL();
    if (video && video != previousVideo && isLive(*screen)) screen->play(*video);
}

}  // namespace tarsio
