#include <tarsio/core/socket_manager.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/platform/notification_center.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QMessageAuthenticationCode>
#include <QThreadPool>

namespace tarsio::core {

namespace {

// The validation answer under "data".
struct ValidationAnswer {
    bool valid = false;
    std::optional<QString> logoURL;
    std::optional<QString> shareText;

    static constexpr auto fields = tarsio::core::fields(
        field("valid", &ValidationAnswer::valid), field("logo_url", &ValidationAnswer::logoURL),
        field("share_text", &ValidationAnswer::shareText));
};

struct LoginAnswer {
    QString accessToken;
    static constexpr auto fields =
        tarsio::core::fields(field("access_token", &LoginAnswer::accessToken));
};

}  // namespace

TarsioCore::TarsioCore(QString appID, QString appSecret, QString sdkVersion,
                       std::shared_ptr<const UserSettings> userSettings, bool verbose,
                       std::shared_ptr<HTTPAdapter> adapter,
                       std::optional<CoreEnvironment> environment)
    : appID_(std::move(appID)),
      appSecret_(std::move(appSecret)),
      sdkVersion_(std::move(sdkVersion)),
      userSettings_(std::move(userSettings)),
      verbose_(verbose),
      environment_(environment ? *environment : CoreEnvironment::current()),
      adapter_(adapter ? std::move(adapter) : std::make_shared<NetworkHTTPAdapter>()),
      api_(std::make_shared<APIManager>(adapter_, environment_.apiBaseURL, verbose)),
      tracker_(std::make_shared<EventTracker>(api_, appID_)) {}

TarsioCore::~TarsioCore() = default;

QString TarsioCore::signature(const QString& appID, const QString& appSecret,
                              const QString& timestamp) {
    const QByteArray message = appID.toUtf8() + '\n' + timestamp.toUtf8();
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, appSecret.toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

HTTPHeaders TarsioCore::signedHeaders() const {
    const QString timestamp = QString::number(QDateTime::currentSecsSinceEpoch());
    return {{QStringLiteral("X-App-Id"), appID_},
            {QStringLiteral("X-Timestamp"), timestamp},
            {QStringLiteral("X-Signature"), signature(appID_, appSecret_, timestamp)},
            {QStringLiteral("X-SDK-Version"), sdkVersion_}};
}

void TarsioCore::log(const QString& line) const {
    if (verbose_) qInfo().noquote() << "[TarsioCore]" << line;
}

void TarsioCore::validateApplication(ValidationSuccess success, ValidationFailure failure) {
    APIRequest request(HTTPMethod::post, QString::fromLatin1(validateEndpoint));
    request.headers = signedHeaders();
    std::weak_ptr<bool> alive = alive_;
    api_->requestJSONObject(
        request, QStringLiteral("data"),
        [this, alive, success = std::move(success)](const QJsonObject& data) {
            if (alive.expired()) return;
            const auto answer = mapObject<ValidationAnswer>(data);
            log(QStringLiteral("validate: %1").arg(answer.valid ? "valid" : "not valid"));
            if (answer.valid) {
                if (answer.shareText) shareText_ = answer.shareText;
                if (answer.logoURL) fetchLogo(QUrl(*answer.logoURL, QUrl::StrictMode));
            }
            if (success) success(answer.valid);
        },
        [this, alive, failure = std::move(failure)](const APIError& error) {
            if (alive.expired()) return;
            log(QStringLiteral("validate failed: %1").arg(error.message()));
            if (failure) failure(QStringLiteral("validate"), error.message());
        });
}

void TarsioCore::fetchLogo(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        log(QStringLiteral("logo address not usable"));
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    const quint64 generation = ++logoGeneration_;
    // A plain request: the logo host is not the API and gets no token.
    adapter_->send(HTTPRequest(HTTPMethod::get, url), [this, alive, generation](HTTPResult result) {
        if (alive.expired()) return;
        if (!result || !result->body) {
            log(QStringLiteral("logo not fetched"));
            return;
        }
        // Decoding a picture of any size takes long; it is done off the main thread, and the
        // result comes back to it. A later validation's logo wins over an earlier one.
        QThreadPool::globalInstance()->start([this, alive, generation, bytes = *result->body] {
            QImage image = QImage::fromData(bytes);
            QCoreApplication* app = QCoreApplication::instance();
            if (app == nullptr) return;
            QMetaObject::invokeMethod(
                app,
                [this, alive, generation, image = std::move(image)] {
                    if (alive.expired() || generation != logoGeneration_) return;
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
    APIRequest request(HTTPMethod::post, QString::fromLatin1(loginEndpoint));
    request.parameters = userSettings.toJSON();
    // Signed like the validation, so that only the application holding the secret can sign its
    // users in.
    request.headers = signedHeaders();
    std::weak_ptr<bool> alive = alive_;
    auto done = std::make_shared<std::function<void(bool)>>(std::move(completion));
    api_->requestJSONObject(
        request, QStringLiteral("data"),
        [this, alive, done](const QJsonObject& data) {
            if (alive.expired()) return;
            const auto answer = mapObject<LoginAnswer>(data);
            const bool ok = !answer.accessToken.isEmpty();
            if (ok) {
                token_ = answer.accessToken;
                api_->setAccessToken(token_);
                if (socket_) socket_->setAuthToken(answer.accessToken);
            }
            log(ok ? QStringLiteral("login: signed in") : QStringLiteral("login: no token"));
            if (*done) (*done)(ok);
        },
        [this, alive, done](const APIError& error) {
            if (alive.expired()) return;
            log(QStringLiteral("login failed: %1").arg(error.message()));
            if (*done) (*done)(false);
        });
}

std::shared_ptr<SocketManager> TarsioCore::socketManager() {
    if (socket_) return socket_;
    const QUrl& base = environment_.socketBaseURL;
    const QString scheme = base.scheme().toLower();
    const bool usable = base.isValid() && !base.host().isEmpty() &&
                        (scheme == QLatin1String("wss") || scheme == QLatin1String("ws") ||
                         scheme == QLatin1String("https") || scheme == QLatin1String("http"));
    if (!usable) {
        log(QStringLiteral("no usable socket address"));
        return nullptr;
    }
    SocketOptions options;
    options.url = base;
    socket_ = SocketManager::create(std::move(options));
    if (!token_.isEmpty()) socket_->setAuthToken(token_);
    return socket_;
}

}  // namespace tarsio::core
