#pragma once

// HTTP requests and the adapter that sends them.
//
// The adapter's contract, whichever adapter it is: `send` returns at once, and the completion runs
// exactly once, later, on the main thread, with the response or the error. A status outside
// 200...299 is a failure that still carries the status and the body.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "tarsio/core/json.h"

namespace tarsio::core {

enum class HTTPMethod { get, post };

QString httpMethodName(HTTPMethod method);

using HTTPHeaders = QMap<QString, QString>;

struct HTTPRequest {
    HTTPMethod method = HTTPMethod::get;
    QUrl url;
    HTTPHeaders headers;
    std::optional<QByteArray> body;

    HTTPRequest() = default;
    HTTPRequest(HTTPMethod method, QUrl url, HTTPHeaders headers = {},
                std::optional<QByteArray> body = std::nullopt)
        : method(method), url(std::move(url)), headers(std::move(headers)), body(std::move(body)) {}

    bool operator==(const HTTPRequest&) const = default;
};

struct HTTPResponse {
    int status = 0;
    // Header names as the server sent them; look them up with header(), which ignores case.
    HTTPHeaders headers;
    // Absent when the answer had no body bytes.
    std::optional<QByteArray> body;

    std::optional<QString> header(QStringView name) const;
    bool operator==(const HTTPResponse&) const = default;
};

// Why a request failed. `unknown` keeps the cause it wraps.
class HTTPAdapterError {
public:
    enum class Kind {
        unknown,         // anything else; cause() holds the lower error's text
        invalidRequest,  // the request could not be sent (bad address, unsupported scheme)
        transport,       // no answer: host not found, connection refused, TLS failure, cancelled
        timeout,         // no answer within the connect or transfer time limit
        status,          // an answer with a status outside 200...299
        tooLarge,        // an answer whose body is larger than the adapter takes
    };
    enum class TimeoutPhase { connect, transfer };
    // How far a request came before it failed: whether the server was reached at all.
    enum class Progress {
        none,            // nothing of the request is known to have reached the server
        requestWritten,  // the request was written to the server, which had not begun an answer
        answerStarted,   // the server had begun its answer
    };

    static HTTPAdapterError unknown(QString cause);
    static HTTPAdapterError invalidRequest(QString reason);
    // `code` is the transport layer's own error number (QNetworkReply::NetworkError for the
    // default adapter), 0 when there is none.
    static HTTPAdapterError transport(QString message, int code = 0,
                                      Progress progress = Progress::none);
    static HTTPAdapterError timeout(TimeoutPhase phase);
    static HTTPAdapterError status(int status, std::optional<QByteArray> body,
                                   HTTPHeaders headers = {});
    // `limit`: the largest body the adapter takes, in bytes.
    static HTTPAdapterError tooLarge(qint64 limit);

    Kind kind() const { return kind_; }
    // The wrapped cause or transport message; empty for timeouts, status and size errors.
    const QString& cause() const { return cause_; }
    int transportCode() const { return code_; }
    std::optional<TimeoutPhase> timeoutPhase() const { return phase_; }
    // Of a transport error; a transfer timeout came after the request was written.
    Progress progress() const { return progress_; }
    // The status and body of a status error.
    int statusCode() const { return kind_ == Kind::status ? code_ : 0; }
    const std::optional<QByteArray>& body() const { return body_; }
    const HTTPHeaders& headers() const { return headers_; }

    // One line for logs; never holds the body (it may carry personal data).
    QString description() const;

    bool operator==(const HTTPAdapterError&) const = default;

private:
    HTTPAdapterError(Kind kind) : kind_(kind) {}
    Kind kind_;
    QString cause_;
    int code_ = 0;
    std::optional<TimeoutPhase> phase_;
    Progress progress_ = Progress::none;
    qint64 limit_ = 0;
    std::optional<QByteArray> body_;
    HTTPHeaders headers_;
};

// "HTTP 503 Service Unavailable": the status with its standard reason phrase, for log lines;
// "HTTP 599" for a status without one.
QString describeHTTPStatus(int status);

using HTTPResult = std::expected<HTTPResponse, HTTPAdapterError>;
using HTTPCompletion = std::function<void(HTTPResult)>;

class HTTPAdapter {
public:
    virtual ~HTTPAdapter() = default;
    // Returns at once; `completion` runs exactly once, later, on the main thread.
    virtual void send(const HTTPRequest& request, HTTPCompletion completion) = 0;
};

// The default adapter, over QNetworkAccessManager. https is verified against the system's trust
// store; redirects that would lower the security are refused, and a request with an
// Authorization header follows redirects only within its own origin. A 2xx answer cut short
// (the connection ended before the whole body came) is a transport error, as is a connection the
// server ends without answering; either says how far the request came (Progress). Each request has
// a connect limit (from send until the request is written to the server: name lookup, TCP and TLS)
// and a transfer limit (from then until the whole answer is in), both timed on the main scheduler.
// A body larger than `maxBodyBytes` (announced or received) ends the request with a tooLarge error,
// so that no answer can fill the memory. When the adapter is destroyed, requests still under way
// complete with a transport error.
class NetworkHTTPAdapter : public HTTPAdapter {
public:
    struct Timeouts {
        double connect = 15.0;   // seconds
        double transfer = 30.0;  // seconds
    };
    static constexpr qint64 defaultMaxBodyBytes = 10 * 1024 * 1024;

    explicit NetworkHTTPAdapter(Timeouts timeouts, qint64 maxBodyBytes = defaultMaxBodyBytes);
    NetworkHTTPAdapter();
    ~NetworkHTTPAdapter() override;
    NetworkHTTPAdapter(const NetworkHTTPAdapter&) = delete;
    NetworkHTTPAdapter& operator=(const NetworkHTTPAdapter&) = delete;

    void send(const HTTPRequest& request, HTTPCompletion completion) override;
    const Timeouts& timeouts() const { return timeouts_; }
    qint64 maxBodyBytes() const { return maxBodyBytes_; }

private:
    struct Impl;
    Timeouts timeouts_;
    qint64 maxBodyBytes_;
    std::shared_ptr<Impl> d_;
};

class HTTPAdapterFactory {
public:
    virtual ~HTTPAdapterFactory() = default;
    virtual std::shared_ptr<HTTPAdapter> make() const = 0;
};

// Makes a new NetworkHTTPAdapter with the default limits on every call.
class DefaultHTTPAdapterFactory : public HTTPAdapterFactory {
public:
    std::shared_ptr<HTTPAdapter> make() const override;
};

// Why data did not decode.
struct JSONDecodingError {
    enum class Kind {
        invalidJSON,   // not JSON at all (or empty)
        typeMismatch,  // JSON, but not the kind asked for (e.g. an array where an object is due)
        refused,       // an object that the model does not accept (a required field is missing)
    };
    Kind kind = Kind::invalidJSON;
    QString message;
    bool operator==(const JSONDecodingError&) const = default;
};

// Reads JSON data. Any top-level value is allowed; `maxDepth` bounds nesting so that hostile
// data cannot exhaust the stack.
class JSONDecoder {
public:
    int maxDepth = 256;

    std::expected<QJsonValue, JSONDecodingError> decode(const QByteArray& data) const;
    std::expected<QJsonObject, JSONDecodingError> decodeObject(const QByteArray& data) const;
    std::expected<QJsonArray, JSONDecodingError> decodeArray(const QByteArray& data) const;

    // Data holding one JSON object, mapped into a model (see json.h).
    template <MappableModel M>
    std::expected<M, JSONDecodingError> decode(const QByteArray& data) const {
        auto object = decodeObject(data);
        if (!object) return std::unexpected(object.error());
        auto model = tarsio::core::decodeObject<M>(*object);
        if (!model)
            return std::unexpected(JSONDecodingError{JSONDecodingError::Kind::refused,
                                                     QStringLiteral("object not accepted")});
        return std::move(*model);
    }
};

// Writes JSON data: compact by default, keys in sorted order (as QJsonObject keeps them).
class JSONEncoder {
public:
    QJsonDocument::JsonFormat format = QJsonDocument::Compact;

    QByteArray encode(const QJsonObject& object) const;
    QByteArray encode(const QJsonArray& array) const;
};

class JSONDecoderFactory {
public:
    virtual ~JSONDecoderFactory() = default;
    virtual std::shared_ptr<JSONDecoder> make() const = 0;
};

class JSONEncoderFactory {
public:
    virtual ~JSONEncoderFactory() = default;
    virtual std::shared_ptr<JSONEncoder> make() const = 0;
};

class DefaultJSONDecoderFactory : public JSONDecoderFactory {
public:
    std::shared_ptr<JSONDecoder> make() const override;
};

class DefaultJSONEncoderFactory : public JSONEncoderFactory {
public:
    std::shared_ptr<JSONEncoder> make() const override;
};

}  // namespace tarsio::core
