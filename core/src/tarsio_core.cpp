/*
 * Signs the application's API calls with an HMAC-SHA256 of its ID and a timestamp, validates the
 * application, signs users in, fetches the application logo and hands out one shared socket
 * manager. Every signed call goes through sendSigned, which, once per call, corrects a device
 * clock that is off by using the Date header of a refused answer. Sign-ins after a lost token are
 * coalesced: signInAgain gathers completions and runs a single sign-in for all of them, which the
 * tracker, the socket and renewRefusedToken all use. Each asynchronous callback first checks a
 * watch on lifetime_, so an answer arriving after destruction touches no member.
 */
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/platform/notification_center.h>
#include <tarsio/platform/scheduler.h>

#include "src/logging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QThreadPool>

#include <cstdlib>

namespace tarsio::core {

namespace {

// The validation answer under "data".
struct ValidationAnswer {
    bool valid = false;
    std::optional<QString> logoURL;
    std::optional<QString> shareText;
    std::optional<ErrorResponse> error;

    // Names the JSON key that mapObject reads into each member.
    static constexpr auto fields = tarsio::core::fields(
        field("valid", &ValidationAnswer::valid), field("logo_url", &ValidationAnswer::logoURL),
        field("share_text", &ValidationAnswer::shareText),
        field("error", &ValidationAnswer::error));
};

// An empty accessToken is treated by signIn as a failed sign-in.
struct LoginAnswer {
    QString accessToken;
    std::optional<ErrorResponse> error;
    static constexpr auto fields = tarsio::core::fields(
        field("access_token", &LoginAnswer::accessToken), field("error", &LoginAnswer::error));
};

// A signed call refused while the server's clock is further than this from the device's is taken
// as refused for its timestamp. Well above the few seconds a Date header and a slow answer blur.
constexpr qint64 kClockSkewTolerance = 30;  // seconds

// The server's time from an HTTP Date header ("Sun, 06 Nov 1994 08:49:37 GMT").
std::optional<QDateTime> httpDate(const QString& text) {
    // The C locale makes the English day and month names parse whatever the device's locale is.
    const QDateTime parsed =
        QLocale::c().toDateTime(text.trimmed(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!parsed.isValid()) return std::nullopt;
    // Rebuilt in UTC because the header's time is GMT, not local time.
    return QDateTime(parsed.date(), parsed.time(), Qt::UTC);
}

// How far the server's clock is ahead of the device's, when a refusal shows that the two
// disagree by more than the tolerance.
std::optional<qint64> clockOffsetOfRefusal(const APIError& error) {
    // Only 4xx server answers that carry HTTP details are considered. Any other failure never
    // leads to signing again.
    if (error.kind() != APIError::Kind::server || error.status() < 400 || error.status() > 499 ||
        !error.httpError())
        return std::nullopt;
    const HTTPHeaders& headers = error.httpError()->headers();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        // Header names are compared without case, and the first Date header found decides the
        // result.
        if (it.key().compare(QLatin1String("Date"), Qt::CaseInsensitive) != 0) continue;
        const auto date = httpDate(it.value());
        if (!date) return std::nullopt;
        // A positive offset means the server is ahead. With the server at 1000 s and the device at
        // 940 s, the offset is 60, above the tolerance, so it is returned. An offset of 20 gives
        // nullopt.
        const qint64 offset =
            date->toSecsSinceEpoch() - platform::Scheduler::main().currentDate().toSecsSinceEpoch();
        if (std::llabs(offset) <= kClockSkewTolerance) return std::nullopt;
        return offset;
    }
    return std::nullopt;
}

}  // namespace

TarsioCore::TarsioCore(QString appID, QString appSecret, QString sdkVersion,
                       std::shared_ptr<const UserSettings> userSettings, bool verbose,
                       std::shared_ptr<HTTPAdapter> adapter,
                       std::optional<CoreEnvironment> environment,
                       SocketTransportFactory socketTransport)
    : appID_(std::move(appID)),
      appSecret_(std::move(appSecret)),
      sdkVersion_(std::move(sdkVersion)),
      userSettings_(std::move(userSettings)),
      verbose_(verbose),
      environment_(environment ? *environment : CoreEnvironment::current()),
      adapter_(adapter ? std::move(adapter) : std::make_shared<NetworkHTTPAdapter>()),
      api_(std::make_shared<APIManager>(adapter_, environment_.apiBaseURL, verbose)),
      tracker_(std::make_shared<EventTracker>(api_, appID_)),
      socketTransport_(std::move(socketTransport)) {
    // The tracker may ask for renewal after this object is gone. The watch then answers false
    // without touching members.
    const platform::Lifetime::Watch life = lifetime_.watch();
    tracker_->setTokenRenewal(
        [this, life](std::function<void(bool)> done) {
            if (life.ended()) return done(false);
            signInAgain(std::move(done));
        },
        renewalPause_);
}

TarsioCore::~TarsioCore() {
    // A sign-in under way is not coming back (its answer is ignored from now on): whoever waits
    // for it, a socket that outlives this object among them, is answered now.
    for (auto& waiting : std::exchange(signingInAgain_, {})) {
        if (waiting) waiting(false);
    }
}

QString TarsioCore::signature(const QString& appID, const QString& appSecret,
                              const QString& timestamp) {
    // The message is the app ID, a newline and the timestamp, keyed with the secret. The digest is
    // returned as hex text.
    const QByteArray message = appID.toUtf8() + '\n' + timestamp.toUtf8();
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, appSecret.toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

HTTPHeaders TarsioCore::signedHeaders() const {
    // clockOffset_ is 0 until a refusal sets it. After that, every signature uses the server's
    // estimated time.
    const QString timestamp = QString::number(
        platform::Scheduler::main().currentDate().toSecsSinceEpoch() + clockOffset_);
    return {{QStringLiteral("X-App-Id"), appID_},
            {QStringLiteral("X-Timestamp"), timestamp},
            {QStringLiteral("X-Signature"), signature(appID_, appSecret_, timestamp)},
            {QStringLiteral("X-SDK-Version"), sdkVersion_}};
}

void TarsioCore::sendSigned(APIRequest request, std::function<void(const QJsonObject&)> onData,
                            APIErrorCallback onError, bool retried) {
    const HTTPHeaders signature = signedHeaders();
    // insert replaces headers of the same name, so a retried request carries fresh signature
    // headers instead of its stale ones.
    for (auto it = signature.cbegin(); it != signature.cend(); ++it)
        request.headers.insert(it.key(), it.value());
    const platform::Lifetime::Watch life = lifetime_.watch();
    api_->requestJSONObject(
        request, QStringLiteral("data"), onData,
        [this, life, request, onData, onError, retried](const APIError& error) {
            if (life.ended()) return;
            // A device whose clock is off signs with a timestamp the server refuses; once, the
            // call goes again signed with the server's time, which later calls keep using.
            if (const auto offset = clockOffsetOfRefusal(error); offset && !retried) {
                clockOffset_ = *offset;
                // The logged figure is the negative of the offset, that is, how far the device is
                // ahead of the server.
                log(QStringLiteral("device clock is %1 s off the server's; signing again")
                        .arg(-*offset));
                sendSigned(request, onData, onError, true);
                return;
            }
            if (onError) onError(error);
        });
}

void TarsioCore::log(const QString& line) const {
    if (verbose_) qCInfo(lcCore).noquote() << "[TarsioCore]" << line;
}

void TarsioCore::validateApplication(ValidationSuccess success, ValidationFailure failure) {
    const platform::Lifetime::Watch life = lifetime_.watch();
    sendSigned(
        APIRequest(HTTPMethod::post, QString::fromLatin1(validateEndpoint)),
        [this, life, success = std::move(success)](const QJsonObject& data) {
            if (life.ended()) return;
            const auto answer = mapObject<ValidationAnswer>(data);
            // The refusal reason is kept only for a negative answer. A valid answer clears it.
            validationRefusal_ = answer.valid ? std::nullopt : answer.error;
            log(QStringLiteral("validate: %1").arg(answer.valid ? "valid" : "not valid"));
            if (answer.valid) {
                // An answer without share text leaves the earlier text in place.
                if (answer.shareText) shareText_ = answer.shareText;
                // StrictMode makes a malformed address fail the isValid check in fetchLogo.
                if (answer.logoURL) fetchLogo(QUrl(*answer.logoURL, QUrl::StrictMode));
            }
            if (success) success(answer.valid);
        },
        [this, life, failure = std::move(failure)](const APIError& error) {
            if (life.ended()) return;
            log(QStringLiteral("validate failed: %1").arg(error.message()));
            if (failure) failure(QStringLiteral("validate"), error);
        });
}

void TarsioCore::fetchLogo(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // Only http and https addresses are fetched. Anything else is logged and dropped.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        log(QStringLiteral("logo address not usable"));
        return;
    }
    const platform::Lifetime::Watch life = lifetime_.watch();
    // Each fetch gets a new number, and only the newest fetch's image is applied.
    const quint64 generation = ++logoGeneration_;
    // A plain request: the logo host is not the API and gets no token.
    adapter_->send(HTTPRequest(HTTPMethod::get, url), [this, life, generation](HTTPResult result) {
        if (life.ended()) return;
        if (!result || !result->body) {
            log(QStringLiteral("logo not fetched"));
            return;
        }
        // Decoding a picture of any size takes long; it is done off the main thread, and the
        // result comes back to it. A later validation's logo wins over an earlier one.
        QThreadPool::globalInstance()->start([this, life, generation, bytes = *result->body] {
            QImage image = QImage::fromData(bytes);
            QCoreApplication* app = QCoreApplication::instance();
            // Without an application instance there is no thread to return to, and the image is
            // dropped.
            if (app == nullptr) return;
            QMetaObject::invokeMethod(
                app,
                [this, life, generation, image = std::move(image)] {
                    // If two fetches overlap and the first finishes last, its generation 1 no
                    // longer equals 2, and it is ignored.
                    if (life.ended() || generation != logoGeneration_) return;
                    if (image.isNull()) {
                        log(QStringLiteral("logo is not an image"));
                        return;
                    }
                    appLogo_ = image;
                    platform::NotificationCenter::defaultCenter().post(
                        QString::fromLatin1(appLogoNotification),
                        {{QStringLiteral("image"), image}});
                },
                Qt::QueuedConnection);
        });
    });
}

void TarsioCore::login(const UserSettings& userSettings, std::function<void(bool)> completion) {
    signIn(userSettings.toJSON(), std::move(completion));
}

void TarsioCore::signInAgain(std::function<void(bool)> completion) {
    // Without an earlier successful sign-in there is no user to sign in again, so the answer is
    // false at once.
    if (!signedInAs_) {
        if (completion) completion(false);
        return;
    }
    // Completions gather here, and only the first one starts a sign-in.
    signingInAgain_.push_back(std::move(completion));
    if (signingInAgain_.size() > 1) return;  // the sign-in under way answers it too
    log(QStringLiteral("the backend no longer knows the token; signing in again"));
    signIn(*signedInAs_, [this](bool signedIn) {
        // The list is emptied before the calls, so a completion that calls signInAgain starts a
        // new sign-in rather than joining the finished one.
        for (auto& waiting : std::exchange(signingInAgain_, {})) {
            if (waiting) waiting(signedIn);
        }
    });
}

void TarsioCore::renewRefusedToken(std::function<void(bool)> completion) {
    // A sign-in already under way is joined without using up the pause. Otherwise a new one starts
    // only if renewalPause_ grants it for the current time.
    if (signingInAgain_.empty() && !renewalPause_->take(platform::Scheduler::main().now())) {
        log(QStringLiteral(
            "the backend refused the token again; no sign-in before the pause ends"));
        if (completion) completion(false);
        return;
    }
    signInAgain(std::move(completion));
}

void TarsioCore::signIn(const QJsonObject& user, std::function<void(bool)> completion) {
    APIRequest request(HTTPMethod::post, QString::fromLatin1(loginEndpoint));
    request.parameters = user;
    const platform::Lifetime::Watch life = lifetime_.watch();
    // Held by shared pointer so that the success and failure handlers share one completion.
    auto done = std::make_shared<std::function<void(bool)>>(std::move(completion));
    // Signed like the validation, so that only the application holding the secret can sign its
    // users in.
    sendSigned(
        std::move(request),
        [this, life, done, user](const QJsonObject& data) {
            if (life.ended()) return;
            const auto answer = mapObject<LoginAnswer>(data);
            // An answer that parses but carries no token counts as a failure.
            const bool ok = !answer.accessToken.isEmpty();
            if (ok) {
                // The user is remembered so that signInAgain can repeat this sign-in.
                signedInAs_ = user;
                token_ = answer.accessToken;
                api_->setAccessToken(token_);
                // A socket that already exists gets the new token, and a socket made later gets it
                // in socketManager.
                if (socket_) socket_->setAuthToken(answer.accessToken);
                loginFailure_.reset();
            } else {
                // loginFailure_ holds either the server's error from the answer or the request's
                // APIError, never both.
                loginFailure_ = LoginFailure{std::nullopt, answer.error};
            }
            log(ok ? QStringLiteral("login: signed in") : QStringLiteral("login: no token"));
            if (*done) (*done)(ok);
        },
        [this, life, done](const APIError& error) {
            if (life.ended()) return;
            log(QStringLiteral("login failed: %1").arg(error.message()));
            loginFailure_ = LoginFailure{error, std::nullopt};
            if (*done) (*done)(false);
        });
}

std::shared_ptr<SocketManager> TarsioCore::socketManager() {
    // Created once; every later call returns the same manager.
    if (socket_) return socket_;
    const QUrl& base = environment_.socketBaseURL;
    const QString scheme = base.scheme().toLower();
    const bool usable = base.isValid() && !base.host().isEmpty() &&
                        (scheme == QLatin1String("wss") || scheme == QLatin1String("ws") ||
                         scheme == QLatin1String("https") || scheme == QLatin1String("http"));
    if (!usable) {
        log(QStringLiteral("no usable socket address"));
        // Nothing is cached on failure, so each later call checks the address again.
        return nullptr;
    }
    SocketOptions options;
    options.url = base;
    options.transportFactory = socketTransport_;
    // The socket may outlive this object (screens keep it): the renewal checks that it is here.
    const platform::Lifetime::Watch life = lifetime_.watch();
    options.renewToken = [this, life](std::function<void(std::optional<QString>)> done) {
        // A socket that outlives this object gets no token.
        if (life.ended()) return done(std::nullopt);
        signInAgain([this, life, done = std::move(done)](bool signedIn) {
            // token_ was set by the successful sign-in this callback follows.
            if (signedIn && !life.ended()) return done(token_);
            done(std::nullopt);
        });
    };
    socket_ = SocketManager::create(std::move(options));
    // A token from an earlier login is handed to the new socket at once.
    if (!token_.isEmpty()) socket_->setAuthToken(token_);
    return socket_;
}

}  // namespace tarsio::core
