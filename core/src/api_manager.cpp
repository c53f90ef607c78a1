/*
 * Builds HTTP requests from APIRequests against one base address, sends them through the HTTP
 * adapter and reports outcomes as APIError values. url() keeps every endpoint below the base.
 * makeHTTPRequest() adds Accept, the bearer token and the parameters (a query for GET, a JSON body
 * otherwise), then the caller's headers. send() drops any answer that arrives after the manager is
 * gone, and turns a status error into a server error carrying the body's "error" object.
 * requestObject() adds decoding on top of send() and hands the object at a key path to a handler.
 */
#include <tarsio/core/api_manager.h>

#include "src/logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

namespace tarsio::core {

APIError APIError::invalidRequest(QString detail) {
    APIError e(Kind::invalidRequest);
    e.detail_ = std::move(detail);
    return e;
}

APIError APIError::network(HTTPAdapterError error) {
    APIError e(Kind::network);
    e.detail_ = error.description();
    e.httpError_ = std::move(error);
    return e;
}

// Only a status error carries a status code here; network errors leave status_ unset.
APIError APIError::server(HTTPAdapterError error, std::optional<ErrorResponse> response) {
    APIError e(Kind::server);
    e.status_ = error.statusCode();
    e.detail_ = error.description();
    e.httpError_ = std::move(error);
    e.response_ = std::move(response);
    return e;
}

APIError APIError::decoding(QString detail, int status, Decoding decoding) {
    APIError e(Kind::decoding);
    e.detail_ = std::move(detail);
    e.status_ = status;
    e.decoding_ = decoding;
    return e;
}

// Prefers the backend's own message from the parsed "error" object, falling back to the adapter's
// or decoder's description.
QString APIError::message() const {
    if (response_ && response_->message) return *response_->message;
    return detail_;
}

APIManager::APIManager(std::shared_ptr<HTTPAdapter> adapter, QUrl baseURL, bool verbose)
    : adapter_(std::move(adapter)), baseURL_(std::move(baseURL)), verbose_(verbose) {}

APIManager::~APIManager() = default;

namespace {

// Whether a relative path stays below the base: no scheme, no leading slash or backslash, no
// "." or ".." segment (plain or percent-encoded).
bool staysBelowBase(const QString& endpoint) {
    // Anything starting with a slash or backslash is refused.
    if (endpoint.startsWith(u'/') || endpoint.startsWith(u'\\')) return false;
    // The path ends at the first '?' or '#', whichever comes first: "a/b?x#y" gives "a/b", so dots
    // or colons in a query are not checked.
    const qsizetype end = [&] {
        const qsizetype q = endpoint.indexOf(u'?');
        const qsizetype h = endpoint.indexOf(u'#');
        if (q < 0) return h < 0 ? endpoint.size() : h;
        return h < 0 ? q : std::min(q, h);
    }();
    const QString path = endpoint.left(end);
    if (path.contains(u':') && !QUrl(path).isRelative()) return false;
    // Splits on both slash kinds and decodes each segment: "v1/%2e%2e/x" decodes to "..", which is
    // refused like plain "..".
    for (const QString& segment : path.split(QRegularExpression(QStringLiteral(R"([/\\])")))) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (decoded == QLatin1String(".") || decoded == QLatin1String("..")) return false;
    }
    return true;
}

// Whether a body that did not read as JSON was meant to be JSON: it begins as a JSON value does.
// An HTML page, a plain text or nothing at all was not.
bool beginsAsJSON(const QByteArray& body) {
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    // Drops a UTF-8 byte order mark, then surrounding whitespace, before looking at the first
    // byte: "<html>" gives notJSON, while a truncated "{\"a\":" gives invalidJSON.
    const QByteArray data = (body.startsWith(kByteOrderMark) ? body.mid(3) : body).trimmed();
    if (data.isEmpty()) return false;
    const char first = data.front();
    return QByteArrayView("{[\"-0123456789tfn").contains(first);
}

QString queryText(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            // Seventeen significant digits keep a double's exact value, so 0.1 is sent as
            // "0.10000000000000001". Null and undefined fall to the empty default.
            return QString::number(value.toDouble(), 'g', 17);
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        default:
            return {};
    }
}

}  // namespace

std::optional<QUrl> APIManager::url(const APIRequest& request) const {
    if (!baseURL_.isValid() || baseURL_.host().isEmpty()) return std::nullopt;
    if (!staysBelowBase(request.endpoint)) return std::nullopt;
    QString base = baseURL_.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!base.endsWith(u'/')) base += u'/';
    QUrl url(base + request.endpoint);
    // The joined address is checked again, so an endpoint that still moves it to another scheme,
    // host or port is refused.
    if (!url.isValid() || url.scheme() != baseURL_.scheme() || url.host() != baseURL_.host() ||
        url.port() != baseURL_.port())
        return std::nullopt;
    return url;
}

std::expected<HTTPRequest, APIError> APIManager::makeHTTPRequest(const APIRequest& request) const {
    auto address = url(request);
    if (!address) {
        return std::unexpected(APIError::invalidRequest(
            baseURL_.isValid()
                ? QStringLiteral("path leaves the API base: %1").arg(request.endpoint)
                : QStringLiteral("no API base address")));
    }
    HTTPRequest http(request.method, *address);
    http.headers.insert(QStringLiteral("Accept"), QStringLiteral("application/json"));
    // An empty token sends no Authorization header, as before any login.
    if (!token_.isEmpty())
        http.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token_);
    if (request.parameters) {
        if (request.method == HTTPMethod::get) {
            // The query starts from the address, so a query written in the endpoint is kept and
            // the parameters are appended to it.
            QUrlQuery query(*address);
            for (auto it = request.parameters->constBegin(); it != request.parameters->constEnd();
                 ++it)
                query.addQueryItem(it.key(), queryText(it.value()));
            http.url.setQuery(query);
        } else {
            http.headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
            http.body = QJsonDocument(*request.parameters).toJson(QJsonDocument::Compact);
        }
    }
    // The request's own headers are inserted after the defaults above.
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        http.headers.insert(it.key(), it.value());
    return http;
}

// Any missing step yields none: no body, a body that is not a JSON object, or no "error" object.
std::optional<ErrorResponse> APIManager::errorResponse(const std::optional<QByteArray>& body) {
    if (!body) return std::nullopt;
    const auto object = JSONDecoder().decodeObject(*body);
    if (!object) return std::nullopt;
    const auto error = json::object(*object, u"error");
    if (!error) return std::nullopt;
    return mapObject<ErrorResponse>(*error);
}

void APIManager::send(const APIRequest& request, std::function<void(const HTTPResponse&)> onSuccess,
                      APIErrorCallback onError) {
    const QString label = httpMethodName(request.method) + u' ' + request.endpoint;
    auto http = makeHTTPRequest(request);
    // The watch is taken once and captured by both the failure path and the adapter callback.
    const platform::Lifetime::Watch life = lifetime_.watch();
    if (!http) {
        if (verbose_)
            qCInfo(lcCore).noquote()
                << "[TarsioCore]" << label << "not sent:" << http.error().message();
        // Reported in a later pass, like every other answer.
        const APIError error = http.error();
        // A request that could not be built is reported from the event loop, so onError never runs
        // inside send() itself; it is dropped if the manager is destroyed first.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [life, error, onError] {
                if (!life.ended() && onError) onError(error);
            },
            Qt::QueuedConnection);
        return;
    }
    // Copied so that the callback never reads the manager.
    const bool verbose = verbose_;
    adapter_->send(*http, [life, label, verbose, onSuccess = std::move(onSuccess),
                           onError = std::move(onError)](HTTPResult result) {
        if (life.ended()) return;
        if (result) {
            if (verbose)
                qCInfo(lcCore).noquote() << "[TarsioCore]" << label << "->" << result->status;
            if (onSuccess) onSuccess(*result);
            return;
        }
        const HTTPAdapterError& error = result.error();
        if (verbose)
            qCInfo(lcCore).noquote() << "[TarsioCore]" << label << "failed:" << error.description();
        if (!onError) return;
        // Only a status answer is a server error with the parsed error body; every other adapter
        // failure is a network error.
        if (error.kind() == HTTPAdapterError::Kind::status) {
            onError(APIError::server(error, errorResponse(error.body())));
        } else {
            onError(APIError::network(error));
        }
    });
}

void APIManager::sendRequest(const APIRequest& request, std::function<void()> onSuccess,
                             APIErrorCallback onError) {
    send(
        request,
        [onSuccess = std::move(onSuccess)](const HTTPResponse&) {
            if (onSuccess) onSuccess();
        },
        std::move(onError));
}

void APIManager::requestObject(const APIRequest& request, const QString& keyPath,
                               std::function<std::optional<APIError>(const QJsonObject&)> handle,
                               APIErrorCallback onError) {
    const QString label = httpMethodName(request.method) + u' ' + request.endpoint;
    send(
        request,
        [keyPath, handle = std::move(handle), onError, label,
         verbose = verbose_](const HTTPResponse& response) {
            const auto fail = [&](const APIError& error) {
                // What did not read, never the body.
                if (verbose)
                    qCInfo(lcCore).noquote()
                        << "[TarsioCore]" << label << "answer not read:" << error.message();
                if (onError) onError(error);
            };
            // A missing body is decoded as an empty one.
            const QByteArray bytes = response.body.value_or(QByteArray());
            const auto body = JSONDecoder().decodeObject(bytes);
            if (!body) {
                using Decoding = APIError::Decoding;
                // Decoding that failed for a reason other than invalid JSON is unexpected; invalid
                // JSON is split by beginsAsJSON(), so an HTML error page counts as notJSON.
                const Decoding decoding = body.error().kind != JSONDecodingError::Kind::invalidJSON
                                              ? Decoding::unexpected
                                          : beginsAsJSON(bytes) ? Decoding::invalidJSON
                                                                : Decoding::notJSON;
                return fail(APIError::decoding(body.error().message, response.status, decoding));
            }
            // A key path that is missing or does not hold an object is a decoding error carrying
            // the response status.
            const auto value = json::valueAt(*body, keyPath);
            if (!value || !value->isObject())
                return fail(APIError::decoding(
                    QStringLiteral("no object under \"%1\"").arg(keyPath), response.status));
            // An error returned by the handler goes through the same logging and onError path as a
            // decoding failure.
            if (auto error = handle(value->toObject())) fail(*error);
        },
        onError);
}

void APIManager::requestJSONObject(const APIRequest& request, const QString& keyPath,
                                   std::function<void(const QJsonObject&)> onSuccess,
                                   APIErrorCallback onError) {
    requestObject(
        request, keyPath,
        [onSuccess = std::move(onSuccess)](const QJsonObject& object) -> std::optional<APIError> {
            if (onSuccess) onSuccess(object);
            return std::nullopt;
        },
        std::move(onError));
}

}  // namespace tarsio::core
