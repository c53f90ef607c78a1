#pragma once

// The core library's entry: validates the host application, signs the user in, and hands out the
// REST manager, the socket and the analytics tracker.

#include <tarsio/core/api_manager.h>
#include <tarsio/core/environment.h>
#include <tarsio/core/event_tracker.h>
#include <tarsio/core/http.h>
#include <tarsio/core/sign_in_pause.h>
#include <tarsio/core/socket_transport.h>
#include <tarsio/core/user_settings.h>
#include <tarsio/platform/lifetime.h>

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarsio::core {

class SocketManager;

// One per entry object. Everything it calls back runs on the main thread; callbacks do nothing
// once the TarsioCore is destroyed. The app secret is used only to sign the validation and login
// requests: it never travels and is never logged, and neither is the access token, verbose or
// not. A signed call refused (4xx) while the answer's Date header shows the device clock more
// than 30 seconds off the server's is sent once more, signed with the server's time; later signed
// calls keep that offset.
class TarsioCore {
public:
    // Posted on platform::NotificationCenter::defaultCenter() when a new logo arrived; the
    // QImage is under "image".
    static constexpr const char* appLogoNotification = "TarsioCoreAppLogoNotification";
    static constexpr const char* validateEndpoint = "v1/app/validate";
    static constexpr const char* loginEndpoint = "v1/user/login";

    // `adapter` defaults to a NetworkHTTPAdapter; `environment` to CoreEnvironment::current();
    // `socketTransport` (the socket's wire, see SocketOptions) to a WebSocket.
    TarsioCore(QString appID, QString appSecret, QString sdkVersion,
               std::shared_ptr<const UserSettings> userSettings, bool verbose,
               std::shared_ptr<HTTPAdapter> adapter = nullptr,
               std::optional<CoreEnvironment> environment = std::nullopt,
               SocketTransportFactory socketTransport = {});
    ~TarsioCore();
    TarsioCore(const TarsioCore&) = delete;
    TarsioCore& operator=(const TarsioCore&) = delete;

    using ValidationSuccess = std::function<void(bool valid)>;
    using ValidationFailure = std::function<void(const QString& step, const APIError& error)>;

    // POST v1/app/validate, signed (see signature()). An answer {"data":{"valid":..}} calls
    // `success` with the flag, after taking "share_text" and starting the fetch of "logo_url"
    // (decoded off the main thread; appLogoNotification tells when it is there);
    // no answer, an error status or an answer without a "data" object calls `failure` with the
    // step "validate" and the error (its message() is the backend's message or a description).
    // An answer whose "data" carries an "error" object instead is not valid; validationRefusal()
    // then holds what it said.
    void validateApplication(ValidationSuccess success, ValidationFailure failure);
    // The "error" object of the last validation's answer; none when it carried none.
    const std::optional<ErrorResponse>& validationRefusal() const { return validationRefusal_; }

    // POST v1/user/login with the user settings. True when the answer carried a non-empty
    // "data.access_token"; from then on REST calls and the socket's connect packet carry it.
    // False otherwise, and loginFailure() says why.
    void login(const UserSettings& userSettings, std::function<void(bool)> completion);
    // Why the last login (or sign-in again) failed; none once one has succeeded.
    struct LoginFailure {
        // The call's error; none when the backend answered without a token.
        std::optional<APIError> error;
        // The "error" object the answer carried under "data" in place of a token, when it did.
        std::optional<ErrorResponse> refusal;
    };
    const std::optional<LoginFailure>& loginFailure() const { return loginFailure_; }
    // Signs in again as the last login did, for a new token when the backend no longer knows the
    // one it gave (evicted or expired): the socket asks when its connection is refused (once, see
    // SocketOptions::renewToken), the analytics (within renewalPause()) when a batch is refused
    // with 401. Callers asking while a sign-in is under way share its outcome. False when nobody
    // signed in yet or the login failed; callers still waiting when this object is destroyed get
    // false then.
    void signInAgain(std::function<void(bool)> completion);
    // signInAgain() for a REST call refused with 401 (a like), within the pause the analytics
    // share: while it lasts, no sign-in is had and `completion` gets false at once, unless a
    // sign-in is under way, whose outcome it shares. A call that goes through after its sign-in
    // tells renewalPause() that it helped.
    void renewRefusedToken(std::function<void(bool)> completion);
    const std::shared_ptr<SignInPause>& renewalPause() const { return renewalPause_; }

    std::shared_ptr<APIManager> apiManager() const { return api_; }
    std::shared_ptr<EventTracker> eventTracker() const { return tracker_; }
    // The socket to the environment's socket base, made on the first read and the same object
    // afterwards; none when the socket base is not a usable address.
    std::shared_ptr<SocketManager> socketManager();

    // The logo from the last validation, once fetched.
    const std::optional<QImage>& appLogo() const { return appLogo_; }
    const std::optional<QString>& shareText() const { return shareText_; }

    const QString& appID() const { return appID_; }
    const QString& sdkVersion() const { return sdkVersion_; }
    const std::shared_ptr<const UserSettings>& userSettings() const { return userSettings_; }
    bool verbose() const { return verbose_; }
    const CoreEnvironment& environment() const { return environment_; }

    // Lower-case hex HMAC-SHA256, keyed by the secret, over appId + "\n" + timestamp.
    static QString signature(const QString& appID, const QString& appSecret,
                             const QString& timestamp);

private:
    void fetchLogo(const QUrl& url);
    void log(const QString& line) const;
    void signIn(const QJsonObject& user, std::function<void(bool)> completion);
    // X-App-Id, X-Timestamp (the device clock plus the learned offset), X-Signature (see
    // signature()) and X-SDK-Version.
    HTTPHeaders signedHeaders() const;
    // Sends a signed call and maps its "data" object; see the clock note above.
    void sendSigned(APIRequest request, std::function<void(const QJsonObject&)> onData,
                    APIErrorCallback onError, bool retried = false);

    QString appID_;
    QString appSecret_;
    QString sdkVersion_;
    std::shared_ptr<const UserSettings> userSettings_;
    bool verbose_;
    CoreEnvironment environment_;
    std::shared_ptr<HTTPAdapter> adapter_;
    std::shared_ptr<APIManager> api_;
    std::shared_ptr<EventTracker> tracker_;
    std::shared_ptr<SocketManager> socket_;
    SocketTransportFactory socketTransport_;
    QString token_;
    std::optional<QJsonObject> signedInAs_;  // the body of the last successful login
    std::vector<std::function<void(bool)>> signingInAgain_;  // waiting for the sign-in under way
    std::shared_ptr<SignInPause> renewalPause_ = std::make_shared<SignInPause>();
    std::optional<LoginFailure> loginFailure_;
    std::optional<ErrorResponse> validationRefusal_;
    qint64 clockOffset_ = 0;  // seconds the server's clock is ahead of the device's
    std::optional<QImage> appLogo_;
    quint64 logoGeneration_ = 0;  // of the latest logo fetch
    std::optional<QString> shareText_;
    platform::Lifetime lifetime_;
};

}  // namespace tarsio::core
