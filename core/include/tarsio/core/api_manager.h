#pragma once

// REST access to the live-commerce backend: base address, bearer token, JSON bodies, and the
// mapping of answers into models (json.h).

#include <tarsio/core/http.h>
#include <tarsio/core/json.h>
#include <tarsio/platform/lifetime.h>

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tarsio::core {

// One REST call: a method and a path relative to the API base ("v1/user/profile", no leading
// slash). `parameters` is the JSON body (for GET it becomes the query).
struct APIRequest {
    APIRequest(HTTPMethod method, QString endpoint)
        : method(method), endpoint(std::move(endpoint)) {}

    HTTPMethod method;
    QString endpoint;
    std::optional<QJsonObject> parameters;
    // Extra headers; they are sent after the manager's own and replace them on a clash.
    HTTPHeaders headers;
};

// The backend's description of a failure: the object under "error".
struct ErrorResponse {
    std::optional<QString> message;

    static constexpr auto fields = tarsio::core::fields(field("message", &ErrorResponse::message));
    bool operator==(const ErrorResponse&) const = default;
};

// Why a REST call failed.
class APIError {
public:
    enum class Kind {
        invalidRequest,  // not sent: the path leaves the API base, or no base is set
        network,         // no answer (transport failure or time limit); see httpError()
        server,          // an answer with a status outside 200...299; see status(), response()
        decoding,        // a 2xx answer that is not JSON, or has no object under the key path
    };
    // What of a 2xx answer did not read (Kind::decoding).
    enum class Decoding {
        notJSON,      // the body is empty, or does not begin as JSON does (an HTML page)
        invalidJSON,  // it begins as JSON, but breaks off or breaks JSON's rules
        unexpected,   // JSON, without the object the call maps (under its key path), or refused
    };

    static APIError invalidRequest(QString detail);
    static APIError network(HTTPAdapterError error);
    static APIError server(HTTPAdapterError error, std::optional<ErrorResponse> response);
    static APIError decoding(QString detail, int status = 0,
                             Decoding decoding = Decoding::unexpected);

    Kind kind() const { return kind_; }
    // Of a decoding error.
    std::optional<Decoding> decodingFailure() const { return decoding_; }
    int status() const { return status_; }
    // The backend's error body {"error":{"message":..}}, when it sent one.
    const std::optional<ErrorResponse>& response() const { return response_; }
    const std::optional<HTTPAdapterError>& httpError() const { return httpError_; }
    // The backend's message when there is one, else a short description.
    QString message() const;

private:
    explicit APIError(Kind kind) : kind_(kind) {}
    Kind kind_;
    int status_ = 0;
    QString detail_;
    std::optional<ErrorResponse> response_;
    std::optional<HTTPAdapterError> httpError_;
    std::optional<Decoding> decoding_;
};

using APIErrorCallback = std::function<void(const APIError&)>;

// Sends REST calls to the API base with "Accept: application/json", a JSON body
// ("Content-Type: application/json") and, once a token is set, "Authorization: Bearer <token>".
// Exactly one of the two callbacks runs per call, on the main thread, unless the manager is
// destroyed first (then neither runs). Paths that would leave the API base (an absolute address,
// a leading slash, "." or ".." segments) are refused without sending anything. With `verbose`,
// each call's method, path and outcome are logged; headers, bodies and the token never are.
class APIManager {
public:
    APIManager(std::shared_ptr<HTTPAdapter> adapter, QUrl baseURL, bool verbose = false);
    ~APIManager();
    APIManager(const APIManager&) = delete;
    APIManager& operator=(const APIManager&) = delete;

    const QUrl& baseURL() const { return baseURL_; }
    void setBaseURL(QUrl baseURL) { baseURL_ = std::move(baseURL); }

    void setAccessToken(const QString& token) { token_ = token; }
    void clearAccessToken() { token_.clear(); }
    bool hasAccessToken() const { return !token_.isEmpty(); }

    const std::shared_ptr<HTTPAdapter>& adapter() const { return adapter_; }

    // The address a request goes to, or nothing when its path would leave the API base.
    std::optional<QUrl> url(const APIRequest& request) const;
    // The HTTP request a call sends (address, headers, body).
    std::expected<HTTPRequest, APIError> makeHTTPRequest(const APIRequest& request) const;

    // Maps the JSON object under `keyPath` ("data", "data.show"; empty: the whole answer) of a
    // 2xx answer into M with the mapping rules of json.h. A missing or non-object value under the
    // key path, or an object the model refuses, is a decoding error.
    template <MappableModel M>
    void requestJSONObject(const APIRequest& request, const QString& keyPath,
                           std::function<void(std::shared_ptr<M>)> onSuccess,
                           APIErrorCallback onError) {
        requestObject(
            request, keyPath,
            [onSuccess =
                 std::move(onSuccess)](const QJsonObject& object) -> std::optional<APIError> {
                auto model = decodeObject<M>(object);
                if (!model) return APIError::decoding(QStringLiteral("object refused"));
                if (onSuccess) onSuccess(std::make_shared<M>(std::move(*model)));
                return std::nullopt;
            },
            std::move(onError));
    }

    // The object under `keyPath`, unmapped.
    void requestJSONObject(const APIRequest& request, const QString& keyPath,
                           std::function<void(const QJsonObject&)> onSuccess,
                           APIErrorCallback onError);

    // Reports only success (any 2xx, the body is not read) or the error.
    void sendRequest(const APIRequest& request, std::function<void()> onSuccess,
                     APIErrorCallback onError);

    // The raw answer of a 2xx call.
    void send(const APIRequest& request, std::function<void(const HTTPResponse&)> onSuccess,
              APIErrorCallback onError);

    // The error body {"error":{"message":..}} of an answer, when it holds one.
    static std::optional<ErrorResponse> errorResponse(const std::optional<QByteArray>& body);

private:
    // `handle` returns an error to report instead of success, or nothing when it succeeded.
    void requestObject(const APIRequest& request, const QString& keyPath,
                       std::function<std::optional<APIError>(const QJsonObject&)> handle,
                       APIErrorCallback onError);

    std::shared_ptr<HTTPAdapter> adapter_;
    QUrl baseURL_;
    QString token_;
    bool verbose_;
    // Callbacks hold this weakly, so that none runs after the manager is gone.
    platform::Lifetime lifetime_;
};

}  // namespace tarsio::core
