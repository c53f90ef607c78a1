// The start-up chain: validate, login, prepareSocket, loadProfile, loadUpcoming, join; and the
// socket handshake, which also brings the show up to date when the socket registers again.

#include "entry_state.h"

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

using Step = StartupFailure::Step;
using Cause = StartupFailure::Cause;

// An address as a failure holds it (and a log may show it): no user name, password, query or
// fragment.
QUrl shown(const QUrl& address) {
    return address.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// Where a REST step of the chain went.
struct Call {
    Step step;
    QUrl api;
    QString endpoint;
};

StartupFailure failureOf(const Call& call, Cause cause) {
    StartupFailure failure;
    failure.step = call.step;
    failure.cause = cause;
    failure.address = shown(call.api);
    failure.endpoint = call.endpoint;
    return failure;
}

// The socket step's failure.
StartupFailure socketStepFailure(const QUrl& socket, Cause cause,
                                 std::optional<double> timeLimit = std::nullopt) {
    StartupFailure failure;
    failure.step = Step::prepareSocket;
    failure.cause = cause;
    failure.address = shown(socket);
    failure.timeLimit = timeLimit;
    return failure;
}

// No answer: the address leads nowhere, the backend there ended the connection before it
// answered, or did not answer in time. Whether it was reached is what the HTTP layer saw of the
// request, never its words.
StartupFailure noAnswerFailure(const Call& call, const core::APIError& error) {
    using Transport = core::HTTPAdapterError::Kind;
    using Progress = core::HTTPAdapterError::Progress;
    const std::optional<core::HTTPAdapterError>& http = error.httpError();
    const Transport kind = http ? http->kind() : Transport::unknown;
    const auto with = [&](Cause cause, const QString& detail) {
        StartupFailure failure = failureOf(call, cause);
        failure.detail = detail;
        return failure;
    };
    switch (kind) {
        case Transport::invalidRequest:
            return with(Cause::addressUnusable, http->cause());
        case Transport::transport:
            return with(
                http->progress() == Progress::none ? Cause::unreachable : Cause::connectionEnded,
                http->cause());
        case Transport::timeout:
            return with(http->timeoutPhase() == core::HTTPAdapterError::TimeoutPhase::connect
                            ? Cause::noConnectionInTime
                            : Cause::noAnswerInTime,
                        QString());
        case Transport::unknown:
        case Transport::status:
        case Transport::tooLarge:
            break;
    }
    return with(Cause::noAnswer, error.message());
}

// An answer with an error status: the backend refused the call or failed it, or the address is
// not the backend's.
StartupFailure statusFailure(const Call& call, const core::APIError& error) {
    const int status = error.status();
    const bool refusesTheApplication =
        call.step == Step::validate && (status == 401 || status == 403);
    const Cause cause = refusesTheApplication            ? Cause::applicationRefused
                        : status == 404 || status == 405 ? Cause::notTheBackend
                        : status >= 500                  ? Cause::failed
                                                         : Cause::refused;
    StartupFailure failure = failureOf(call, cause);
    failure.status = status;
    if (error.response()) failure.message = error.response()->message;
    return failure;
}

// A success status whose answer did not read. The first call tells whether the address leads to
// the backend at all; later ones reached it already.
StartupFailure unreadAnswerFailure(const Call& call, const core::APIError& error) {
    if (call.step == Step::validate) return failureOf(call, Cause::notTheBackend);
    if (error.decodingFailure() == core::APIError::Decoding::notJSON)
        return failureOf(call, Cause::notJSON);
    StartupFailure failure = failureOf(call, Cause::unreadable);
    failure.detail = error.message();
    return failure;
}

// Why a request of the chain failed.
StartupFailure requestFailure(const Call& call, const core::APIError& error) {
    switch (error.kind()) {
        case core::APIError::Kind::invalidRequest: {
            StartupFailure failure = failureOf(call, Cause::addressUnusable);
            failure.detail = error.message();
            return failure;
        }
        case core::APIError::Kind::network:
            return noAnswerFailure(call, error);
        case core::APIError::Kind::server:
            return statusFailure(call, error);
        case core::APIError::Kind::decoding:
            return unreadAnswerFailure(call, error);
    }
    return noAnswerFailure(call, error);
}

// Why a REST step of the chain gave none: the call failed, or the backend answered with an
// "error" object.
StartupFailure requestFailure(const Call& call, const RequestFailure& failure) {
    if (const auto* error = std::get_if<core::APIError>(&failure))
        return requestFailure(call, *error);
    StartupFailure answered = failureOf(call, Cause::errorAnswer);
    answered.message = std::get<core::ErrorResponse>(failure).message;
    return answered;
}

// Why the sign-in failed: the call, the backend's "error" object, or an answer without a token.
StartupFailure loginFailure(const Call& call,
                            const std::optional<core::TarsioCore::LoginFailure>& login) {
    if (login && login->error) return requestFailure(call, *login->error);
    if (login && login->refusal) return requestFailure(call, *login->refusal);
    return failureOf(call, Cause::noAccessToken);
}

// Why the socket could not be opened: nobody listens at its address, the server there refused
// the WebSocket with a status, it is no socket server at all, or it did not answer within the
// connect time limit (`limit`).
StartupFailure socketFailure(const QUrl& socket, const core::ClientEventData& error, double limit) {
    using Failure = core::SocketFailure;
    const auto with = [&](Cause cause) { return socketStepFailure(socket, cause); };
    switch (error.failure) {
        case Failure::upgradeRefused: {
            const int status = error.httpStatus;
            // A socket server turns a WebSocket away with one of these (400: a standard
            // Socket.IO server that does not take the request); any other status is the answer of
            // a server that speaks no WebSocket there.
            const bool refused =
                status == 400 || status == 401 || status == 403 || status == 429 || status >= 500;
            StartupFailure failure = with(refused ? Cause::refused : Cause::notTheBackend);
            failure.status = status;
            return failure;
        }
        case Failure::notWebSocket:
            return with(Cause::notTheBackend);
        case Failure::closedBeforeUpgrade:
            return with(Cause::connectionEnded);
        case Failure::timedOut:
            return socketStepFailure(socket, Cause::noConnectionInTime, limit);
        case Failure::upgradeUnanswered:
            return socketStepFailure(socket, Cause::noAnswerInTime, limit);
        case Failure::handshakeUnanswered:
            return socketStepFailure(socket, Cause::socketIOUnanswered, limit);
        case Failure::handshakeInvalid:
            return with(Cause::notSocketIOServer);
        case Failure::refused: {
            StartupFailure failure = with(Cause::refused);
            failure.message = error.message;
            return failure;
        }
        case Failure::tls: {
            StartupFailure failure = with(Cause::tlsRefused);
            failure.detail = error.message;
            return failure;
        }
        case Failure::invalidAddress:
            return with(Cause::addressUnusable);
        case Failure::connectionRefused:
        case Failure::hostNotFound:
        case Failure::networkUnreachable:
        case Failure::none:
            break;
    }
    StartupFailure failure = with(Cause::unreachable);
    failure.detail = error.message;
    return failure;
}

// Why the socket server did not take the connection: its "connection" event.
StartupFailure connectionRefusal(const QUrl& socket, const core::SocketEvent& event) {
    const QJsonValue result = event.object().value(QLatin1String("result"));
    if (!event.hasObject() || result.isUndefined())
        return socketStepFailure(socket, Cause::connectionWithoutResult);
    StartupFailure failure = socketStepFailure(socket, Cause::connectionNotTaken);
    if (result.isString()) failure.message = result.toString();
    return failure;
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
    screens_->hostDestroyed =
        connect(from, &QObject::destroyed, this, [this] { hostScreenDestroyed(); });
    presentAfterDismissal(from, 0);
    return presentation_ != Presentation::dismissed;
}

QString LiveCommerceSession::presentRefusal(platform::ViewController* from) const {
    if (presentation_ != Presentation::none) {
        return QStringLiteral(
            "this entry object was presented already; one object runs one "
            "session, create another for the next");
    }
    if (from == nullptr) return QStringLiteral("no host screen was given");
    const platform::Window* window = from->containingWindow();
    if (window == nullptr) {
        return QStringLiteral(
            "the host screen is not inside a platform::Window, so nothing the "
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
        return QStringLiteral(
                   "the host screen already presents another screen (%1); one "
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

void LiveCommerceSession::reportFailure(const FailureCause& cause,
                                        const std::optional<QString>& message) {
    if (std::exchange(startupFailed_, true)) return;
    startupFailure_ = cause.failure;
    if (presentation_ != Presentation::presented) {
        // Dismissed before the chain ended: nobody is waiting for an answer any more.
        endSocketSession();
        return;
    }
    const QString step = stepName(cause.failure.step);
    // The user only learns that no show is on; a host developer must be able to tell a wrong
    // setting from a backend's fault without turning `verbose` on.
    if (!cause.logged) {
        qCWarning(lcShow).noquote()
            << "API initialization error" << step + u':' << describeStartupFailure(cause.failure);
    }
    // A step after the socket registered may fail: the show is not coming, so the socket must not
    // go on hearing it (its end would close the error screen) nor stay connected.
    endSocketSession();
    auto close = weakly(weak_from_this(), [](LiveCommerceSession& self) { self.dismiss(); });
    presentNoLiveShow(close, close);
    track(Event::initializationError(
        showId(), message.value_or(QStringLiteral("API Initialization.") + step), latency_));
}

// The start-up chain: each step starts the next from its completion, or reports why it failed.
// The chain holds the session weakly (a step that answers once it is gone does nothing) and keeps
// what the steps found for the ones after them.
class LiveCommerceSession::StartupChain : public std::enable_shared_from_this<StartupChain> {
public:
    StartupChain(const std::shared_ptr<LiveCommerceSession>& session, PrepareCompletion completion)
        : session_(session), completion_(std::move(completion)) {}

    // 1. "validate": the backend takes the application.
    void validate() {
        auto session = session_.lock();
        if (!session) return;
        session->coreSDK_->validateApplication(
            [chain = shared_from_this()](bool valid) {
                valid ? chain->login() : chain->applicationNotValid();
            },
            [chain = shared_from_this()](const QString&, const core::APIError& error) {
                chain->validationFailed(error);
            });
    }

    // 2. "login": the user is signed in.
    void login() {
        auto session = session_.lock();
        if (!session) return;
        session->coreSDK_->login(*session->userSettings_,
                                 [chain = shared_from_this()](bool signedIn) {
                                     signedIn ? chain->prepareSocket() : chain->loginFailed();
                                 });
    }

    // 3. "prepareSocket": the socket connects and registers.
    void prepareSocket() {
        auto session = session_.lock();
        if (!session) return;
        session->prepareSocket(
            [chain = shared_from_this()](const std::expected<void, FailureCause>& registered) {
                registered ? chain->loadProfile() : chain->fail(registered.error());
            });
    }

    // 4. "loadProfile", on the API manager the core library has: a step whose manager went
    // meanwhile (the session with it) reports nothing.
    void loadProfile() {
        auto session = session_.lock();
        if (!session) return;
        api_ = session->coreSDK_->apiManager();
        const auto api = api_.lock();
        if (!api) return fail({socketFailureOf(*session, Cause::coreIncomplete)});
        tarsio::loadProfile(*api, [chain = shared_from_this()](ProfileResult profile) {
            if (!profile) {
                return chain->requestFailed(Step::loadProfile, QStringLiteral("v1/user/profile"),
                                            profile.error());
            }
            chain->profile_ = *profile;
            chain->loadUpcoming();
        });
    }

    // 5. "loadUpcoming": the show; without one (or without its id) the chain ends here.
    void loadUpcoming() {
        const auto api = api_.lock();
        if (!api) return;
        tarsio::loadUpcoming(*api, [chain = shared_from_this()](UpcomingResult upcoming) {
            if (!upcoming) {
                return chain->requestFailed(Step::loadUpcoming, QStringLiteral("v1/shows/upcoming"),
                                            upcoming.error());
            }
            const std::shared_ptr<UpcomingResponse>& answer = *upcoming;
            if (!answer->show || answer->show->id.isEmpty()) return chain->finish(answer);
            chain->join(answer->show->id);
        });
    }

    // 6. "join": the show joined, whose answer the chain ends with.
    void join(const QString& showId) {
        const auto api = api_.lock();
        if (!api) return;
        tarsio::join(*api, showId, [chain = shared_from_this(), showId](UpcomingResult joined) {
            if (!joined) return chain->requestFailed(Step::join, joinPath(showId), joined.error());
            chain->finish(*joined);
        });
    }

private:
    void finish(const std::shared_ptr<UpcomingResponse>& answer) {
        if (completion_) completion_(profile_, answer);
    }

    void fail(const FailureCause& cause, const std::optional<QString>& message = std::nullopt) {
        if (auto session = session_.lock()) session->reportFailure(cause, message);
    }

    Call callOf(Step step, const QString& endpoint) const {
        auto session = session_.lock();
        return Call{step, session ? session->coreSDK_->environment().apiBaseURL : QUrl(), endpoint};
    }

    static StartupFailure socketFailureOf(const LiveCommerceSession& session, Cause cause) {
        return socketStepFailure(session.coreSDK_->environment().socketBaseURL, cause);
    }

    void applicationNotValid() {
        StartupFailure failure = failureOf(
            callOf(Step::validate, QString::fromLatin1(core::TarsioCore::validateEndpoint)),
            Cause::applicationRefused);
        if (auto session = session_.lock()) {
            if (const auto& refusal = session->coreSDK_->validationRefusal())
                failure.message = refusal->message;
        }
        fail({failure});
    }

    void validationFailed(const core::APIError& error) {
        auto session = session_.lock();
        if (!session) return;
        // The address leads to no backend: the start-up's warning says so, and the analytics
        // posted to it, refused the same way, add none of their own.
        if (error.kind() == core::APIError::Kind::server &&
            (error.status() == 404 || error.status() == 405)) {
            session->coreSDK_->eventTracker()->setRefusalReported(error.status());
        }
        const Call call =
            callOf(Step::validate, QString::fromLatin1(core::TarsioCore::validateEndpoint));
        fail({requestFailure(call, error)}, error.message());
    }

    void loginFailed() {
        auto session = session_.lock();
        if (!session) return;
        const Call call = callOf(Step::login, QString::fromLatin1(core::TarsioCore::loginEndpoint));
        fail({loginFailure(call, session->coreSDK_->loginFailure())});
    }

    void requestFailed(Step step, const QString& endpoint, const RequestFailure& failure) {
        fail({requestFailure(callOf(step, endpoint), failure)});
    }

    std::weak_ptr<LiveCommerceSession> session_;
    PrepareCompletion completion_;
    std::weak_ptr<core::APIManager> api_;
    std::shared_ptr<ProfileResponse> profile_;
};

void LiveCommerceSession::prepare(PrepareCompletion completion) {
    startupFailed_ = false;
    startupFailure_.reset();
    std::make_shared<StartupChain>(shared_from_this(), std::move(completion))->validate();
}

void LiveCommerceSession::prepareSocket(SocketStepCompletion completion) {
    const QUrl& address = coreSDK_->environment().socketBaseURL;
    if (presentation_ != Presentation::presented) {
        // Dismissed while the user signed in: no socket is opened for a show nobody sees.
        if (completion)
            completion(std::unexpected(FailureCause{socketStepFailure(address, Cause::dismissed)}));
        return;
    }
    const std::shared_ptr<core::SocketManager> socket = coreSDK_->socketManager();
    if (!socket) {
        if (completion) {
            completion(
                std::unexpected(FailureCause{socketStepFailure(address, Cause::addressUnusable)}));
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
        handshake_->cause =
            FailureCause{connectionRefusal(coreSDK_->environment().socketBaseURL, event)};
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
                socketStepFailure(coreSDK_->environment().socketBaseURL, Cause::notRegistered)};
        }
        finishHandshake(false);
        return;
    }
    showConnectionLost();
}

void LiveCommerceSession::handshakeTimedOut() {
    if (!handshake_ || !handshake_->completion) return;
    const std::shared_ptr<core::SocketManager> socket = coreSDK_->socketManager();
    // The socket still trying to connect says why its last attempt failed; else how far the
    // handshake came does.
    if (!handshake_->cause) {
        const Cause cause = handshake_->registered ? Cause::notRegistered
                            : socket && socket->status() == core::SocketStatus::connected
                                ? Cause::noConnectionEvent
                                : Cause::noConnectionInTime;
        handshake_->cause = FailureCause{
            socketStepFailure(coreSDK_->environment().socketBaseURL, cause, kHandshakeTimeout)};
    }
    finishHandshake(false);
}

void LiveCommerceSession::finishHandshake(bool registered) {
    if (!handshake_ || !handshake_->completion) return;
    const SocketStepCompletion completion = std::move(handshake_->completion);
    handshake_->completion = nullptr;
    const std::optional<FailureCause> cause = std::exchange(handshake_->cause, std::nullopt);
    handshake_->deadline.cancel();
    if (registered) return completion({});
    // Nothing is going to use this connection: the chain ends here.
    if (auto socket = coreSDK_->socketManager()) socket->disconnect();
    completion(std::unexpected(cause.value_or(FailureCause{
        socketStepFailure(coreSDK_->environment().socketBaseURL, Cause::notRegistered)})));
}

void LiveCommerceSession::finishStartup(const std::shared_ptr<ProfileResponse>& profile,
                                        const std::shared_ptr<UpcomingResponse>& answer) {
    if (presentation_ != Presentation::presented) return;  // dismissed meanwhile
    const std::shared_ptr<core::SocketManager> socket = coreSDK_->socketManager();
    if (!socket) {
        reportFailure(
            {socketStepFailure(coreSDK_->environment().socketBaseURL, Cause::coreIncomplete)});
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
    loadProfile(*api, [weak, weakApi, give](ProfileResult profile) {
        auto api = weakApi.lock();
        if (!profile || !api) return give("loadProfile");
        loadUpcoming(*api, [weak, weakApi, give, profile = *profile](UpcomingResult upcoming) {
            auto api = weakApi.lock();
            if (!upcoming || !api) return give("loadUpcoming");
            const auto apply = [weak, profile](const std::shared_ptr<UpcomingResponse>& answer) {
                if (auto self = weak.lock()) self->applyRefresh(profile, answer);
            };
            const std::shared_ptr<UpcomingResponse> answer = *upcoming;
            if (!answer->show || answer->show->id.isEmpty()) return apply(answer);
            join(*api, answer->show->id, [apply, answer](UpcomingResult joined) {
                // A show that ended while the socket was away can no longer be joined; the
                // upcoming answer tells whether it is over.
                apply(joined ? *joined : answer);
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
