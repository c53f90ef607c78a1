/*
 * Sends HTTP requests through QNetworkAccessManager, and defines the typed adapter error, status
 * phrases and JSON decoding and encoding. NetworkHTTPAdapter hands each send to a shared Impl on
 * the main thread. Impl starts a reply, files it in a pending map under a growing id, and arms a
 * connect timer. Once the request is written or the answer begins, a transfer timer replaces it.
 * The first of reply finish, timeout, size limit or teardown to take the id from the map completes
 * the request; any later one finds nothing. JSONDecoder checks nesting depth before parsing and
 * wraps a lone scalar in an array so Qt accepts it.
 */
#include <tarsio/core/http.h>
#include <tarsio/platform/scheduler.h>

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThread>

#include <map>

namespace tarsio::core {

using platform::Scheduler;
using platform::TimerHandle;

QString httpMethodName(HTTPMethod method) {
    switch (method) {
        case HTTPMethod::get:
            return QStringLiteral("GET");
        case HTTPMethod::post:
            return QStringLiteral("POST");
    }
    // Reached only for a value outside the two enumerators, which is then sent as GET.
    return QStringLiteral("GET");
}

// A linear scan lets a name match in any case, so "content-type" finds "Content-Type"; if several
// keys differ only in case, the first in iteration order wins.
std::optional<QString> HTTPResponse::header(QStringView name) const {
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    }
    return std::nullopt;
}

// Each factory fills only the fields its kind uses, and description reads only those fields.
HTTPAdapterError HTTPAdapterError::unknown(QString cause) {
    HTTPAdapterError e(Kind::unknown);
    e.cause_ = std::move(cause);
    return e;
}

HTTPAdapterError HTTPAdapterError::invalidRequest(QString reason) {
    HTTPAdapterError e(Kind::invalidRequest);
    e.cause_ = std::move(reason);
    return e;
}

HTTPAdapterError HTTPAdapterError::transport(QString message, int code, Progress progress) {
    HTTPAdapterError e(Kind::transport);
    e.cause_ = std::move(message);
    e.code_ = code;
    e.progress_ = progress;
    return e;
}

HTTPAdapterError HTTPAdapterError::timeout(TimeoutPhase phase) {
    HTTPAdapterError e(Kind::timeout);
    e.phase_ = phase;
    return e;
}

HTTPAdapterError HTTPAdapterError::status(int status, std::optional<QByteArray> body,
                                          HTTPHeaders headers) {
    HTTPAdapterError e(Kind::status);
    e.code_ = status;
    e.body_ = std::move(body);
    e.headers_ = std::move(headers);
    return e;
}

HTTPAdapterError HTTPAdapterError::tooLarge(qint64 limit) {
    HTTPAdapterError e(Kind::tooLarge);
    e.limit_ = limit;
    return e;
}

// Unlisted codes keep only the number, so 418 gives "HTTP 418" while 404 gives "HTTP 404 Not
// Found".
QString describeHTTPStatus(int status) {
    static const QHash<int, const char*> phrases{
        {200, "OK"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {410, "Gone"},
        {413, "Content Too Large"},
        {426, "Upgrade Required"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    const QString code = QStringLiteral("HTTP %1").arg(status);
    // QHash::value returns a default nullptr for an absent key, which selects the bare form below.
    const char* phrase = phrases.value(status);
    return phrase ? code + u' ' + QLatin1String(phrase) : code;
}

QString HTTPAdapterError::description() const {
    switch (kind_) {
        case Kind::unknown:
            return QStringLiteral("unknown error: %1").arg(cause_);
        case Kind::invalidRequest:
            return QStringLiteral("invalid request: %1").arg(cause_);
        case Kind::transport:
            return QStringLiteral("transport error: %1").arg(cause_);
        case Kind::timeout:
            return phase_ == TimeoutPhase::connect
                       ? QStringLiteral("timed out while connecting")
                       : QStringLiteral("timed out waiting for the answer");
        case Kind::status:
            return QStringLiteral("HTTP status %1").arg(code_);
        case Kind::tooLarge:
            return QStringLiteral("answer larger than %1 bytes").arg(limit_);
    }
    // Reached only when kind_ holds a value outside the enumerators.
    return {};
}

namespace {

// False before a QCoreApplication exists and on every other thread; callers then post the work to
// the main loop instead.
bool onMainThread() {
    auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Runs `work` on the main thread in a later pass of its event loop.
void later(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

// Shared state of one adapter, used on the main thread. It is held by shared_ptr so that signal
// slots and timers can keep a weak_ptr and do nothing once it is gone.
struct NetworkHTTPAdapter::Impl : std::enable_shared_from_this<NetworkHTTPAdapter::Impl> {
    // One in-flight request. The QPointer reads null if the reply was deleted elsewhere, at most
    // one of the two timers runs at a time, and progress is the furthest stage reached, which is
    // reported in transport and cancellation errors.
    struct Pending {
        QPointer<QNetworkReply> reply;
        HTTPCompletion completion;
        TimerHandle connectTimer;
        TimerHandle transferTimer;
        HTTPAdapterError::Progress progress = HTTPAdapterError::Progress::none;
    };

    Timeouts timeouts;
    qint64 maxBodyBytes = defaultMaxBodyBytes;
    std::unique_ptr<QNetworkAccessManager> manager;
    std::map<quint64, Pending> pending;
    // Ids start at 1 and only grow, so a late signal or timer for an ended request can never match
    // a newer one.
    quint64 nextId = 1;

    // Created lazily by the first request, so it is made on the main thread where start runs.
    // NoLessSafeRedirectPolicy follows redirects but never from https to http.
    QNetworkAccessManager& network() {
        if (!manager) {
            manager = std::make_unique<QNetworkAccessManager>();
            manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        }
        return *manager;
    }

    // Takes the request's entry out, so that whichever of finish, timeout or teardown comes
    // first is the only one to complete it.
    std::optional<Pending> take(quint64 id) {
        auto it = pending.find(id);
        if (it == pending.end()) return std::nullopt;
        Pending p = std::move(it->second);
        pending.erase(it);
        p.connectTimer.cancel();
        p.transferTimer.cancel();
        return p;
    }

    // Disconnecting first keeps the finished signal from abort from calling finish again.
    // deleteLater is used because this can run inside one of the reply's own signal handlers.
    static void discard(QNetworkReply* reply) {
        if (reply == nullptr) return;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        if (reply->isRunning()) reply->abort();
        reply->deleteLater();
    }

    void start(const HTTPRequest& request, HTTPCompletion completion) {
        const QUrl& url = request.url;
        const QString scheme = url.scheme().toLower();
        // Only http and https addresses with a host are sent; anything else fails with
        // invalidRequest and never reaches the network.
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
            // User info and query are stripped so that credentials or tokens in the address do not
            // end up in the error text.
            const QString reason =
                QStringLiteral("unsupported address %1")
                    .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
            // Reported on a later loop pass, so a completion never runs before send has returned
            // to its caller.
            later([completion = std::move(completion), reason] {
                completion(std::unexpected(HTTPAdapterError::invalidRequest(reason)));
            });
            return;
        }

        QNetworkRequest networkRequest(url);
        bool credentials = false;
        for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
            networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
            credentials = credentials || it.key().compare(QLatin1String("Authorization"),
                                                          Qt::CaseInsensitive) == 0;
        }
        // A request carrying credentials follows redirects only within its own origin, so that
        // a redirect can never hand the token to another host.
        if (credentials)
            networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                        QNetworkRequest::SameOriginRedirectPolicy);
        if (scheme == QLatin1String("https")) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            // With VerifyPeer, a certificate that fails verification ends the request with a
            // transport error.
            tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
            networkRequest.setSslConfiguration(tls);
        }

        QNetworkAccessManager& nam = network();
        QNetworkReply* reply = nullptr;
        switch (request.method) {
            case HTTPMethod::get:
                // get() takes no body, so a GET that carries one goes through sendCustomRequest
                // with the same verb.
                reply = request.body ? nam.sendCustomRequest(networkRequest, "GET", *request.body)
                                     : nam.get(networkRequest);
                break;
            case HTTPMethod::post:
                if (request.body && !request.body->isEmpty()) {
                    reply = nam.post(networkRequest, *request.body);
                } else {
                    // The same request on the wire, but sent without an upload device: Qt only
                    // reports an empty body's request as written (requestSent) this way.
                    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, 0);
                    reply = nam.sendCustomRequest(networkRequest, "POST");
                }
                break;
        }

        // The connect limit starts as soon as the reply exists. The entry is filed under its id
        // before any signal handler is connected.
        const quint64 id = nextId++;
        std::weak_ptr<Impl> weak = weak_from_this();
        Pending p;
        p.reply = reply;
        p.completion = std::move(completion);
        p.connectTimer = timeLimit(id, HTTPAdapterError::TimeoutPhase::connect, reply);
        pending.emplace(id, std::move(p));

        // Connected: the request is written, or (should Qt not say so) the answer has begun.
        const auto reached = [weak, id, reply](HTTPAdapterError::Progress progress) {
            if (auto self = weak.lock()) self->startTransfer(id, reply, progress);
        };
        QObject::connect(reply, &QNetworkReply::requestSent, reply,
                         [reached] { reached(HTTPAdapterError::Progress::requestWritten); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                         [reached] { reached(HTTPAdapterError::Progress::answerStarted); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [weak, id] {
            if (auto self = weak.lock()) self->finish(id);
        });
        // The body stays in the reply until it is finished; past the limit the request ends, and
        // the reply stops reading from the network once it holds one byte more than that.
        reply->setReadBufferSize(maxBodyBytes + 1);
        // Checks both the buffered bytes and the announced Content-Length, so an oversize answer
        // can fail as soon as its headers arrive. With a limit of 1000, a Content-Length of 1001
        // or 1001 buffered bytes fails with tooLarge, while exactly 1000 passes.
        const auto checkSize = [weak, id, reply] {
            auto self = weak.lock();
            if (!self) return;
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (reply->bytesAvailable() > self->maxBodyBytes ||
                (announced.isValid() && announced.toLongLong() > self->maxBodyBytes))
                self->fail(id, HTTPAdapterError::tooLarge(self->maxBodyBytes));
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, checkSize);
    }

    // The connect limit is over for the request: from now on the transfer limit bounds it.
    void startTransfer(quint64 id, QNetworkReply* reply, HTTPAdapterError::Progress progress) {
        auto it = pending.find(id);
        if (it == pending.end()) return;
        // std::max keeps whichever enumerator compares higher, so a later signal never lowers the
        // recorded progress.
        it->second.progress = std::max(it->second.progress, progress);
        // A transfer timer that is already set means the switch has happened; the transfer limit
        // is not restarted by a second signal.
        if (it->second.transferTimer) return;
        it->second.connectTimer.cancel();
        it->second.transferTimer = timeLimit(id, HTTPAdapterError::TimeoutPhase::transfer, reply);
    }

    // Fails the request with a timeout once the phase's limit has passed.
    TimerHandle timeLimit(quint64 id, HTTPAdapterError::TimeoutPhase phase, QNetworkReply* reply) {
        const double seconds =
            phase == HTTPAdapterError::TimeoutPhase::connect ? timeouts.connect : timeouts.transfer;
        return Scheduler::main().after(
            seconds,
            [weak = weak_from_this(), id, phase] {
                // After the request has ended by another path, fail finds no entry and the timeout
                // is dropped.
                if (auto self = weak.lock()) self->fail(id, HTTPAdapterError::timeout(phase));
            },
            reply);
    }

    // Common failure path: it takes the entry, stops and schedules deletion of the reply, then
    // hands the error to the completion.
    void fail(quint64 id, HTTPAdapterError error) {
        auto p = take(id);
        if (!p) return;
        discard(p->reply);
        p->completion(std::unexpected(std::move(error)));
    }

    void finish(quint64 id) {
        auto p = take(id);
        if (!p) return;
        QNetworkReply* reply = p->reply;
        // The QPointer is null if the reply object was destroyed before its finished handler ran.
        if (reply == nullptr) {
            p->completion(std::unexpected(HTTPAdapterError::unknown(QStringLiteral("reply lost"))));
            return;
        }
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError networkError = reply->error();
        const QString errorText = reply->errorString();
        HTTPResult result = std::unexpected(HTTPAdapterError::unknown(QString()));
        // A status code means the server answered. A non-2xx code, such as a 404 with a body,
        // becomes a status error carrying that body and the headers.
        if (statusAttribute.isValid() && statusAttribute.toInt() > 0) {
            HTTPResponse response;
            response.status = statusAttribute.toInt();
            for (const auto& [name, value] : reply->rawHeaderPairs())
                response.headers.insert(QString::fromUtf8(name), QString::fromUtf8(value));
            const QByteArray body = reply->readAll();
            // An empty body stays unset rather than becoming an empty array, so a 204 answer has
            // no body value.
            if (!body.isEmpty()) response.body = body;
            if (response.status >= 200 && response.status <= 299) {
                // A success status with a transport error is an answer cut short.
                if (networkError != QNetworkReply::NoError)
                    result = std::unexpected(
                        HTTPAdapterError::transport(errorText, static_cast<int>(networkError),
                                                    HTTPAdapterError::Progress::answerStarted));
                else
                    result = std::move(response);
            } else {
                result = std::unexpected(HTTPAdapterError::status(
                    response.status, std::move(response.body), std::move(response.headers)));
            }
        } else if (networkError != QNetworkReply::NoError) {
            result = std::unexpected(HTTPAdapterError::transport(
                errorText, static_cast<int>(networkError), p->progress));
        } else {
            result = std::unexpected(
                HTTPAdapterError::unknown(QStringLiteral("answer without a status")));
        }
        // The reply is discarded before the completion runs, so the completion cannot reach a live
        // reply.
        discard(reply);
        p->completion(std::move(result));
    }

    // Cancels every outstanding request. The map is moved out first so that a take during the loop
    // finds nothing. Each completion is posted as "cancelled" to a later loop pass, so none runs
    // inside the destructor. The manager is destroyed last.
    void teardown() {
        auto remaining = std::move(pending);
        pending.clear();
        for (auto& [id, p] : remaining) {
            p.connectTimer.cancel();
            p.transferTimer.cancel();
            discard(p.reply);
            later([completion = std::move(p.completion), progress = p.progress] {
                completion(std::unexpected(HTTPAdapterError::transport(
                    QStringLiteral("cancelled"),
                    static_cast<int>(QNetworkReply::OperationCanceledError), progress)));
            });
        }
        manager.reset();
    }
};

// A negative limit becomes 0, after which any non-empty body or positive Content-Length fails as
// too large.
NetworkHTTPAdapter::NetworkHTTPAdapter(Timeouts timeouts, qint64 maxBodyBytes)
    : timeouts_(timeouts),
      maxBodyBytes_(std::max<qint64>(0, maxBodyBytes)),
      d_(std::make_shared<Impl>()) {
    d_->timeouts = timeouts;
    d_->maxBodyBytes = maxBodyBytes_;
}

NetworkHTTPAdapter::NetworkHTTPAdapter() : NetworkHTTPAdapter(Timeouts{}) {}

// Off the main thread, the posted lambda holds a strong copy of d_, which keeps Impl alive until
// teardown has run there.
NetworkHTTPAdapter::~NetworkHTTPAdapter() {
    if (onMainThread()) {
        d_->teardown();
    } else {
        // The network objects belong to the main thread; end them there.
        later([d = d_] { d->teardown(); });
    }
}

void NetworkHTTPAdapter::send(const HTTPRequest& request, HTTPCompletion completion) {
    // A missing completion is replaced by a no-op, so no later path needs to check it.
    if (!completion) completion = [](HTTPResult) {};
    if (onMainThread()) {
        d_->start(request, std::move(completion));
        return;
    }
    // Network objects live on the main thread, and so do completions.
    std::weak_ptr<Impl> weak = d_;
    // The request is captured by value, because the caller's reference may be gone by the time
    // this runs.
    later([weak, request, completion = std::move(completion)]() mutable {
        if (auto self = weak.lock()) {
            self->start(request, std::move(completion));
        } else {
            completion(std::unexpected(HTTPAdapterError::transport(
                QStringLiteral("cancelled"),
                static_cast<int>(QNetworkReply::OperationCanceledError))));
        }
    });
}

std::shared_ptr<HTTPAdapter> DefaultHTTPAdapterFactory::make() const {
    return std::make_shared<NetworkHTTPAdapter>();
}

namespace {

// Measures the deepest bracket nesting without parsing. It skips everything inside strings,
// including escaped quotes, so "a[b" adds no depth; {"a":[[1]]} gives 3. Unbalanced closers can
// push the running depth below zero but never lower the result.
int nestingDepth(const QByteArray& data) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : data) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                deepest = std::max(deepest, ++depth);
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

}  // namespace

std::expected<QJsonValue, JSONDecodingError> JSONDecoder::decode(const QByteArray& body) const {
    using Kind = JSONDecodingError::Kind;
    // Some servers put a UTF-8 byte-order mark before the body; it is no part of the JSON.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    // kByteOrderMark is a string literal, so startsWith compares its three bytes, stopping at the
    // terminating null.
    const QByteArray data = body.startsWith(kByteOrderMark) ? body.mid(3) : body;
    if (data.trimmed().isEmpty())
        return std::unexpected(JSONDecodingError{Kind::invalidJSON, QStringLiteral("empty data")});
    // The depth is checked on the raw bytes before QJsonDocument sees them, and too much depth is
    // reported as invalidJSON like other parse errors.
    if (nestingDepth(data) > maxDepth)
        return std::unexpected(
            JSONDecodingError{Kind::invalidJSON, QStringLiteral("nested too deeply")});
    const QByteArray trimmed = data.trimmed();
    // The container test is made on the trimmed text, but the untrimmed data is what gets parsed.
    const bool container = trimmed.startsWith('{') || trimmed.startsWith('[');
    // QJsonDocument reads only objects and arrays at the top; a lone value is read as the only
    // element of an array.
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(container ? data : QByteArray("[" + data + "]"), &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(JSONDecodingError{
            Kind::invalidJSON,
            QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset)});
    if (!container) {
        const QJsonArray wrapper = document.array();
        if (wrapper.size() != 1)
            return std::unexpected(
                JSONDecodingError{Kind::invalidJSON, QStringLiteral("more than one value")});
        return wrapper.at(0);
    }
    // A container document is either an object or an array, so no third case is needed.
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Keeps decode's errors and adds typeMismatch when the top value is valid JSON of another type, so
// "[1]" fails here with typeMismatch, not invalidJSON.
std::expected<QJsonObject, JSONDecodingError> JSONDecoder::decodeObject(
    const QByteArray& data) const {
    auto value = decode(data);
    if (!value) return std::unexpected(value.error());
    if (!value->isObject())
        return std::unexpected(JSONDecodingError{JSONDecodingError::Kind::typeMismatch,
                                                 QStringLiteral("expected a JSON object")});
    return value->toObject();
}

std::expected<QJsonArray, JSONDecodingError> JSONDecoder::decodeArray(
    const QByteArray& data) const {
    auto value = decode(data);
    if (!value) return std::unexpected(value.error());
    if (!value->isArray())
        return std::unexpected(JSONDecodingError{JSONDecodingError::Kind::typeMismatch,
                                                 QStringLiteral("expected a JSON array")});
    return value->toArray();
}

// The output is compact or indented according to the encoder's format field.
QByteArray JSONEncoder::encode(const QJsonObject& object) const {
    return QJsonDocument(object).toJson(format);
}

QByteArray JSONEncoder::encode(const QJsonArray& array) const {
    return QJsonDocument(array).toJson(format);
}

std::shared_ptr<JSONDecoder> DefaultJSONDecoderFactory::make() const {
    return std::make_shared<JSONDecoder>();
}

std::shared_ptr<JSONEncoder> DefaultJSONEncoderFactory::make() const {
    return std::make_shared<JSONEncoder>();
}

}  // namespace tarsio::core
