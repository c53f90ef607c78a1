#include "show_server_impl.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tarsio::showserver {

Q_LOGGING_CATEGORY(lcShowServer, "tarsio.showserver", QtWarningMsg)

using platform::Scheduler;

namespace {

HttpReply json(int status, const QJsonObject& body) {
    HttpReply reply;
    reply.status = status;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return reply;
}

HttpReply data(const QJsonValue& value) {
    return json(200, QJsonObject{{QStringLiteral("data"), value}});
}

HttpReply failure(int status, const QString& message) {
    return errorReply(status, message);
}

HttpReply unauthorized() { return failure(401, QStringLiteral("Missing or invalid access token.")); }

// Compares without stopping at the first difference, so the time taken tells nothing about
// how much of a signature was right.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool matches(const QStringList& segments, std::initializer_list<const char*> pattern) {
    if (segments.size() != static_cast<qsizetype>(pattern.size())) return false;
    qsizetype i = 0;
    for (const char* part : pattern) {
        if (part[0] != '*' && segments[i] != QLatin1String(part)) return false;
        ++i;
    }
    return true;
}

QString isoDate(const QDateTime& date) { return date.toUTC().toString(Qt::ISODateWithMs); }

// The user settings of a login body, under the backend's snake_case keys; camelCase keys are
// read too, as the settings object names them. `sentAs` maps each key to the one it was read
// from, so that a refusal names the field as the client sent it.
QJsonObject userSettings(const QJsonObject& body, QHash<QString, QString>& sentAs) {
    QJsonObject settings;
    const auto take = [&](const char* key, const char* alias) {
        QLatin1String from(key);
        QJsonValue v = body.value(from);
        if (!v.isString()) {
            from = QLatin1String(alias);
            v = body.value(from);
        }
        settings.insert(QLatin1String(key), v.isString() ? v.toString() : QString());
        sentAs.insert(QLatin1String(key), from);
    };
    take("user_id", "userId");
    take("name", "name");
    take("email", "email");
    take("currency", "currency");
    take("mobile_number", "mobile");
    take("profile_url", "profileURL");
    take("gender", "gender");
    return settings;
}

// About what a signed-in user's token and record take.
qint64 sessionBytes(const QString& token, const UserSession& user) {
    qint64 units = token.size() + user.userId.size() + user.backendId.size();
    for (auto it = user.settings.begin(); it != user.settings.end(); ++it)
        units += it.key().size() + it.value().toString().size();
    return static_cast<qint64>(sizeof(UserSession)) + units * 2;
}

QByteArray mimeType(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("mp4") || suffix == QLatin1String("m4v")) return "video/mp4";
    if (suffix == QLatin1String("png")) return "image/png";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "image/jpeg";
    if (suffix == QLatin1String("svg")) return "image/svg+xml";
    if (suffix == QLatin1String("json")) return "application/json";
    return "application/octet-stream";
}

// Files (and byte ranges) up to this size are sent from memory; larger ones are streamed.
constexpr qint64 kMaxInMemoryFile = 8 * 1024 * 1024;

// A byte range of a file, read from its first byte on: what a large ranged answer streams. The
// whole range goes out, however large: a player that asked for "bytes=N-" reads on to the end
// and does not ask again for a remainder cut off.
class FileRange : public QIODevice {
public:
    FileRange(std::unique_ptr<QFile> file, qint64 first, qint64 length)
        : file_(std::move(file)), length_(length), left_(length) {
        file_->seek(first);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 size() const override { return length_; }
    qint64 bytesAvailable() const override { return left_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 read = file_->read(data, std::min(maxSize, left_));
        if (read > 0) left_ -= read;
        return read;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QFile> file_;
    const qint64 length_;
    qint64 left_;
};
// A request body is kept in the record up to this size; the rest is left out.
constexpr qsizetype kRecordedBodyBytes = 64 * 1024;

}  // namespace

HttpReply ShowServer::Impl::handleHttp(const HttpRequest& request) {
    RecordedRequest rec;
    rec.method = QString::fromLatin1(request.method);
    const QUrl& url = request.url;
    rec.path = url.path(QUrl::FullyDecoded);
    rec.query = url.query(QUrl::FullyDecoded);
    qint64 size = 0;
    for (const auto& [key, value] : request.headers) {
        const bool secret = key.compare("authorization", Qt::CaseInsensitive) == 0;
        rec.headers.append({key, secret ? QByteArray("Bearer ***") : value});
        size += key.size() + value.size();
    }
    rec.body = request.body.left(kRecordedBodyBytes);
    size += rec.body.size();

    // Split the encoded path, then decode each segment, so that an id holding "%2F" stays one
    // segment.
    QStringList segments;
    const QString encodedPath = url.path(QUrl::FullyEncoded);
    for (const QString& part : encodedPath.split(u'/')) {
        segments << QUrl::fromPercentEncoding(part.toUtf8());
    }
    if (!segments.isEmpty() && segments.first().isEmpty()) segments.removeFirst();

    std::optional<HttpReply> faulted = faultReply(request, segments);
    HttpReply reply = faulted ? std::move(*faulted) : route(request, segments);
    rec.status = reply.status;
    // One line per request, without headers or bodies: they carry tokens and personal data.
    qCInfo(lcShowServer).noquote() << rec.method << rec.path << "->" << reply.status;
    record(std::move(rec), size);
    return reply;
}

HttpReply ShowServer::Impl::route(const HttpRequest& request, const QStringList& s) {
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    const auto wrongMethod = [] { return failure(405, QStringLiteral("Method not allowed.")); };

    if (matches(s, {"v1", "app", "validate"})) return post ? validate(request) : wrongMethod();
    if (matches(s, {"v1", "user", "login"})) return post ? login(request) : wrongMethod();
    if (matches(s, {"v1", "analytics", "events"})) return post ? analytics(request) : wrongMethod();
    if (matches(s, {"v1", "quiz", "select-answer", "*"})) {
        return post ? selectAnswer(request, s[3]) : wrongMethod();
    }
    if (matches(s, {"v1", "show", "*", "vouchers"})) {
        // The feature backend's voucher request carries no credentials, not even a Socket-Id:
        // these are the promo codes a show hands to every viewer.
        return get ? vouchers(s[2]) : wrongMethod();
    }
    if (!s.isEmpty() && s.first() == QLatin1String("media")) {
        if (!get) return wrongMethod();
        if (s.size() != 2) return failure(404, QStringLiteral("Not found."));
        return media(request, s[1]);
    }
    if (!s.isEmpty() && s.first() == QLatin1String("socket.io")) {
        // Only the WebSocket transport is spoken; an upgrade never reaches this point.
        return failure(400, QStringLiteral("Transport unknown."));
    }

    const bool known = matches(s, {"v1", "user", "profile"}) || matches(s, {"v1", "shows", "upcoming"}) ||
                       matches(s, {"v1", "shows", "*", "join"}) ||
                       matches(s, {"v1", "shows", "*", "like"}) ||
                       matches(s, {"v1", "shows", "broadcast", "message"});
    if (!known) return failure(404, QStringLiteral("Not found."));

    const UserSession* user = bearer(request);
    if (!user) return unauthorized();
    if (matches(s, {"v1", "user", "profile"})) return get ? profile(*user) : wrongMethod();
    if (matches(s, {"v1", "shows", "upcoming"})) return get ? upcoming() : wrongMethod();
    if (matches(s, {"v1", "shows", "broadcast", "message"})) return post ? chatMessage(request, *user) : wrongMethod();
    if (matches(s, {"v1", "shows", "*", "join"})) return post ? join(s[2]) : wrongMethod();
    return post ? like(s[2]) : wrongMethod();
}

const UserSession* ShowServer::Impl::session(const QString& token) const {
    const auto it = sessions.constFind(token);
    if (it == sessions.constEnd() || it->expiresAt <= Scheduler::main().now()) return nullptr;
    return &it.value();
}

const UserSession* ShowServer::Impl::bearer(const HttpRequest& request) const {
    const QByteArray value = request.header("Authorization");
    static const QByteArray prefix("Bearer ");
    if (!value.startsWith(prefix)) return nullptr;
    return session(QString::fromLatin1(value.mid(prefix.size()).trimmed()));
}

std::optional<HttpReply> ShowServer::Impl::refuseUnsigned(const HttpRequest& request) const {
    const QByteArray appId = request.header("X-App-Id");
    const QByteArray timestamp = request.header("X-Timestamp");
    const QByteArray signature = request.header("X-Signature").toLower();
    if (appId.isEmpty() || timestamp.isEmpty() || signature.isEmpty()) {
        return failure(401, QStringLiteral("Missing application signature."));
    }
    if (QString::fromUtf8(appId) != options.appId) return failure(401, QStringLiteral("Unknown application."));
    bool ok = false;
    const qint64 seconds = timestamp.toLongLong(&ok);
    if (!ok || seconds < 0) return failure(401, QStringLiteral("Invalid timestamp."));
    const qint64 now = wallClock().toSecsSinceEpoch();
    if (std::llabs(now - seconds) > options.signatureWindowSeconds) {
        return failure(401, QStringLiteral("Stale timestamp."));
    }
    const QByteArray expected =
        QMessageAuthenticationCode::hash(appId + '\n' + timestamp, options.appSecret.toUtf8(),
                                         QCryptographicHash::Sha256)
            .toHex();
    if (!sameBytes(signature, expected)) return failure(401, QStringLiteral("Invalid signature."));
    return std::nullopt;
}

HttpReply ShowServer::Impl::validate(const HttpRequest& request) {
    if (auto refusal = refuseUnsigned(request)) return std::move(*refusal);
    QJsonObject answer = withLinks(timeline.app).toObject();
    answer.insert(QStringLiteral("valid"), true);
    return data(answer);
}

HttpReply ShowServer::Impl::login(const HttpRequest& request) {
    // Signed like the validation: without the application's secret nobody can sign a user in.
    if (auto refusal = refuseUnsigned(request)) return std::move(*refusal);
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject()) return failure(400, QStringLiteral("The body must be a JSON object."));
    QHash<QString, QString> sentAs;
    const QJsonObject settings = userSettings(doc.object(), sentAs);
    const QString userId = settings.value(QLatin1String("user_id")).toString();
    if (userId.isEmpty()) return failure(400, QStringLiteral("A user id is required."));
    if (userId.size() > options.maxUserIdLength) {
        return failure(400, QStringLiteral("The user id is longer than %1 characters.")
                                .arg(options.maxUserIdLength));
    }
    // Each field is kept for the token's life: none may be larger than a user's details are.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (it.key() == QLatin1String("user_id") ||
            it.value().toString().size() <= options.maxLoginFieldLength)
            continue;
        return failure(400, QStringLiteral("\"%1\" is longer than %2 characters.")
                                .arg(sentAs.value(it.key()))
                                .arg(options.maxLoginFieldLength));
    }

    forgetExpiredSessions();
    const double now = Scheduler::main().now();
    QString& backendId = backendIds[userId];
    if (backendId.isEmpty()) backendId = QStringLiteral("user-%1").arg(++lastBackendId);
    // The fixed prefix lets a scan of logs and output find any token the server issued.
    const QString token = QStringLiteral("tarsio-at-") + randomHex(32);
    UserSession user{backendId, userId, settings, now + options.sessionLifetime,
                     ++lastTokenNumber};
    user.bytes = sessionBytes(token, user);
    tokenBytes += user.bytes;
    sessions.insert(token, std::move(user));
    tokensByAge.emplace(lastTokenNumber, token);
    std::deque<QString>& own = userTokens[userId];
    own.push_back(token);
    // Past either cap the oldest token goes, never the one just issued.
    while (own.size() > static_cast<std::size_t>(std::max(1, options.maxAccessTokensPerUser)))
        forgetToken(own.front());
    while (sessions.size() > std::max(1, options.maxAccessTokens))
        forgetToken(tokensByAge.begin()->second);
    if (!tokenExpiry.isActive()) forgetExpiredSessions();
    return data(QJsonObject{{QStringLiteral("access_token"), token}});
}

void ShowServer::Impl::forgetExpiredSessions() {
    const double now = Scheduler::main().now();
    // Every token lives as long: the oldest runs out first.
    while (!tokensByAge.empty()) {
        const QString token = tokensByAge.begin()->second;
        if (sessions.value(token).expiresAt > now) break;
        forgetToken(token);
    }
    tokenExpiry.cancel();
    if (tokensByAge.empty()) return;
    const double next = sessions.value(tokensByAge.begin()->second).expiresAt;
    tokenExpiry =
        Scheduler::main().after(std::max(0.0, next - now), [this] { forgetExpiredSessions(); }, q);
}

void ShowServer::Impl::forgetToken(QString token) {
    const auto found = sessions.constFind(token);
    if (found == sessions.constEnd()) return;
    const QString userId = found->userId;
    tokensByAge.erase(found->number);
    tokenBytes -= found->bytes;
    sessions.erase(found);
    const auto own = userTokens.find(userId);
    if (own == userTokens.end()) return;
    std::erase(*own, token);
    if (!own->empty()) return;
    userTokens.erase(own);
    backendIds.remove(userId);
}

HttpReply ShowServer::Impl::analytics(const HttpRequest& request) {
    // Events are sent from the first screen on, before the user is signed in, so a token is not
    // required; a token that is sent must be valid.
    if (!request.header("Authorization").isEmpty() && !bearer(request)) return unauthorized();
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject() || !doc.object().value(QLatin1String("events")).isArray()) {
        return failure(400, QStringLiteral("The body must hold an \"events\" array."));
    }
    const qsizetype count = doc.object().value(QLatin1String("events")).toArray().size();
    return data(QJsonObject{{QStringLiteral("received"), static_cast<qint64>(count)}});
}

HttpReply ShowServer::Impl::profile(const UserSession& user) {
    QJsonObject p{{QStringLiteral("id"), user.backendId},
                  {QStringLiteral("client_user_id"), user.userId}};
    for (const char* key : {"name", "email", "currency", "mobile_number", "profile_url", "gender"}) {
        p.insert(QLatin1String(key), user.settings.value(QLatin1String(key)).toString());
    }
    return data(p);
}

QJsonObject ShowServer::Impl::showRecord() const {
    QJsonObject record = withLinks(show).toObject();
    // The countdown runs on the scheduler, so the manual clock moves it in tests; the dates are
    // anchored to the wall clock, which is what the client compares them with.
    const double elapsed = timelineStart ? Scheduler::main().now() - *timelineStart : 0.0;
    const qint64 untilStartMs = static_cast<qint64>(std::llround((timeline.startsIn - elapsed) * 1000.0));
    const QDateTime serverTime = wallClock();
    record.insert(QStringLiteral("server_time"), isoDate(serverTime));
    record.insert(QStringLiteral("show_at"), isoDate(serverTime.addMSecs(untilStartMs)));
    record.insert(QStringLiteral("is_done"), finished);
    return record;
}

HttpReply ShowServer::Impl::upcoming() {
    if (finished) return data(QJsonObject{});
    return data(QJsonObject{{QStringLiteral("show"), showRecord()}});
}

HttpReply ShowServer::Impl::join(const QString& showId) {
    if (showId != show.value(QLatin1String("id")).toString()) return failure(404, QStringLiteral("Show not found."));
    if (finished) return failure(410, QStringLiteral("The show has ended."));
    return data(QJsonObject{{QStringLiteral("show"), showRecord()}});
}

HttpReply ShowServer::Impl::like(const QString& showId) {
    if (showId != show.value(QLatin1String("id")).toString()) return failure(404, QStringLiteral("Show not found."));
    if (finished) return failure(410, QStringLiteral("The show has ended."));
    ++viewerLikes;
    const QJsonObject payload{{QStringLiteral("like_count"), scriptedLikes + viewerLikes}};
    sendToUsers(QStringLiteral("like_count"), payload, {});
    return data(payload);
}

HttpReply ShowServer::Impl::chatMessage(const HttpRequest& request, const UserSession& user) {
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject()) return failure(400, QStringLiteral("The body must be a JSON object."));
    const QJsonObject body = doc.object();
    for (const char* key : {"show_id", "sender_id", "profile_url", "name", "message"}) {
        if (!body.value(QLatin1String(key)).isString()) {
            return failure(400, QStringLiteral("\"%1\" must be a text.").arg(QLatin1String(key)));
        }
    }
    if (body.value(QLatin1String("show_id")).toString() != show.value(QLatin1String("id")).toString()) {
        return failure(404, QStringLiteral("Show not found."));
    }
    if (body.value(QLatin1String("message")).toString().trimmed().isEmpty()) {
        return failure(400, QStringLiteral("The message is empty."));
    }
    // Viewers recognise their own lines by the sender id, so a line may only go out under the
    // id of the user who signed in with this token.
    if (body.value(QLatin1String("sender_id")).toString() != user.userId) {
        return failure(403, QStringLiteral("The sender is not the signed-in user."));
    }
    const QJsonObject line{{QStringLiteral("show_id"), body.value(QLatin1String("show_id"))},
                           {QStringLiteral("sender_id"), body.value(QLatin1String("sender_id"))},
                           {QStringLiteral("name"), body.value(QLatin1String("name"))},
                           {QStringLiteral("profile_url"), body.value(QLatin1String("profile_url"))},
                           {QStringLiteral("message"), body.value(QLatin1String("message"))}};
    sendToUsers(QStringLiteral("chat_message"), line, {});
    return data(QJsonObject{{QStringLiteral("sent"), true}});
}

HttpReply ShowServer::Impl::selectAnswer(const HttpRequest& request, const QString& answerId) {
    // The report names the viewer by the socket connection, which signed in with a token.
    const QString socketId = QString::fromUtf8(request.header("Socket-Id"));
    if (socketId.isEmpty() || !clientForSocketId(socketId)) {
        return failure(401, QStringLiteral("Unknown socket."));
    }
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    const QJsonValue questionId = doc.object().value(QLatin1String("questionId"));
    if (!doc.isObject() || !questionId.isString()) {
        return failure(400, QStringLiteral("\"questionId\" must be a text."));
    }
    if (answerId.isEmpty()) return failure(404, QStringLiteral("Not found."));
    return data(QJsonObject{{QStringLiteral("question_id"), questionId},
                            {QStringLiteral("answer_id"), answerId}});
}

HttpReply ShowServer::Impl::vouchers(const QString& showId) {
    if (showId != show.value(QLatin1String("id")).toString()) return failure(404, QStringLiteral("Show not found."));
    return data(timeline.vouchers);
}

HttpReply ShowServer::Impl::media(const HttpRequest& request, const QString& name) {
    // One plain file name of the media folder: no folders, no hidden files, nothing outside it.
    if (options.mediaDir.isEmpty() || name.isEmpty() || name.startsWith(u'.') ||
        name.contains(u'/') || name.contains(u'\\')) {
        return failure(404, QStringLiteral("Not found."));
    }
    const QDir dir(options.mediaDir);
    const QFileInfo info(dir.filePath(name));
    if (!info.isFile() || info.canonicalPath() != QFileInfo(dir.absolutePath()).canonicalFilePath()) {
        return failure(404, QStringLiteral("Not found."));
    }
    auto file = std::make_unique<QFile>(info.absoluteFilePath());
    if (!file->open(QIODevice::ReadOnly)) return failure(404, QStringLiteral("Not found."));
    const qint64 size = file->size();

    HttpReply reply;
    reply.contentType = mimeType(name);
    reply.acceptRanges = true;
    const QByteArray header = request.header("Range").trimmed();
    if (header.isEmpty()) {
        if (size > kMaxInMemoryFile) {
            reply.stream = std::move(file);
        } else {
            reply.body = file->readAll();
        }
        return reply;
    }

    // One range of "bytes=first-last", "bytes=first-" or "bytes=-suffix".
    const auto unsatisfiable = [&] {
        HttpReply r = failure(416, QStringLiteral("Range not satisfiable."));
        r.contentRange = "bytes */" + QByteArray::number(size);
        return r;
    };
    if (!header.startsWith("bytes=") || header.contains(',')) return unsatisfiable();
    const QByteArray range = header.mid(6);
    const qsizetype dash = range.indexOf('-');
    if (dash < 0) return unsatisfiable();
    const QByteArray a = range.left(dash).trimmed();
    const QByteArray b = range.mid(dash + 1).trimmed();
    bool okA = true;
    bool okB = true;
    qint64 first = 0;
    qint64 last = size - 1;
    if (a.isEmpty()) {
        const qint64 suffix = b.toLongLong(&okB);
        if (!okB || suffix <= 0) return unsatisfiable();
        first = std::max<qint64>(0, size - suffix);
    } else {
        first = a.toLongLong(&okA);
        if (!b.isEmpty()) last = std::min(last, b.toLongLong(&okB));
    }
    if (!okA || !okB || first < 0 || first >= size || last < first) return unsatisfiable();
    const qint64 length = last - first + 1;
    reply.status = 206;
    if (length > kMaxInMemoryFile) {
        reply.stream = std::make_unique<FileRange>(std::move(file), first, length);
    } else {
        file->seek(first);
        reply.body = file->read(length);
    }
    reply.contentRange = "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
                         QByteArray::number(size);
    return reply;
}

// Addresses of the show's own files are written as "/media/..." in the timeline; clients get
// them on this server's base.
QJsonValue ShowServer::Impl::withLinks(const QJsonValue& value) const {
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray()) out.append(withLinks(v));
        return out;
    }
    if (!value.isObject()) return value;
    QJsonObject out = value.toObject();
    for (auto it = out.begin(); it != out.end(); ++it) {
        const QString key = it.key();
        const bool link = key == QLatin1String("live_url") || key == QLatin1String("image") ||
                          key == QLatin1String("logo_url") || key == QLatin1String("profile_url");
        if (link && it.value().isString() && it.value().toString().startsWith(u'/')) {
            it.value() = QStringLiteral("http://127.0.0.1:%1").arg(port) + it.value().toString();
        } else if (it.value().isObject() || it.value().isArray()) {
            it.value() = withLinks(it.value());
        }
    }
    return out;
}

}  // namespace tarsio::showserver
