// The show server's REST side, driven over loopback with a plain HTTP client.
#include "show_server_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tarsio::showserver::test {
namespace {

// Each test in this fixture gets a fresh server with default options from SetUp. It then drives
// that server through the fixture's request(), authed() and login() helpers. The manual `clock`
// member is moved only by the test itself.
class RestTest : public ShowServerFixture {
protected:
    // startServer asserts that the server started and got a nonzero port. A fatal failure in SetUp
    // makes gtest skip the test body, so no request goes to a server that is not listening.
    void SetUp() override { startServer(); }
};

// These are the same three headers appSignature() builds: the demo app id, the current second as
// timestamp, and the HMAC-SHA256 over "appId\ntimestamp" keyed with the demo secret.
TEST_F(RestTest, ValidationAcceptsTheRightSignatureAndAnswersTheAppSettings) {
    const HttpAnswer answer =
        request("POST", QStringLiteral("v1/app/validate"), {},
                signedHeaders(QStringLiteral("tarsio-demo"), QStringLiteral("tarsio-demo-secret"),
                              QDateTime::currentSecsSinceEpoch()));
    // ASSERT rather than EXPECT, so the field checks below never run on an error body. The
    // streamed body shows the server's error message when this fails.
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const QJsonObject data = answer.data().toObject();
    EXPECT_EQ(data.value(QStringLiteral("valid")), QJsonValue(true));
    // The demo's logo is one of the server's own files, so it comes back on the server's address.
    EXPECT_EQ(data.value(QStringLiteral("logo_url")).toString(),
              server->baseUrl().toString() + QStringLiteral("media/logo.png"));
    // Only the presence of a share text is checked, not its wording.
    EXPECT_FALSE(data.value(QStringLiteral("share_text")).toString().isEmpty());
}

// Table-driven: every case sends one header set to the validation route and expects 401 with the
// exact error message. SCOPED_TRACE names the case that failed.
TEST_F(RestTest, ValidationRefusesWrongSignaturesWithTheErrorBody) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString app = QStringLiteral("tarsio-demo");
    const QString secret = QStringLiteral("tarsio-demo-secret");
    struct Case {
        const char* name;
        QList<QPair<QByteArray, QByteArray>> headers;
        const char* message;
    };
    auto tampered = signedHeaders(app, secret, now);
    // signedHeaders returns X-App-Id, X-Timestamp, X-Signature in that order, so index 1 is the
    // timestamp. The signature still covers `now`, so the server's HMAC over now+1 no longer
    // matches it.
    tampered[1].second = QByteArray::number(now + 1);  // timestamp changed after signing
    // The right signature with one hex digit changed, at either end, or one short: every byte
    // counts, the first and the last as much as the others.
    const auto digitChanged = [&](qsizetype at) {
        // Index 2 is X-Signature: 64 lowercase hex digits, the 32-byte SHA-256 MAC in hex.
        auto headers = signedHeaders(app, secret, now);
        // A negative `at` counts from the end: at = -1 gives 64 - 1 = 63, the last digit.
        char& digit = headers[2].second[at < 0 ? headers[2].second.size() + at : at];
        // '0' becomes '1' and any other digit becomes '0', so the chosen digit always changes.
        digit = digit == '0' ? '1' : '0';
        return headers;
    };
    auto oneShort = signedHeaders(app, secret, now);
    // Leaves 63 hex digits, a correct prefix of the right signature.
    oneShort[2].second.chop(1);
    // The two stale cases are one hour off in each direction; the exact tolerance window is not
    // checked here. "timestamp not a number" carries a correct HMAC over the text "soon", so the
    // timestamp's format is the only fault left.
    const Case cases[] = {
        {"wrong secret", signedHeaders(app, QStringLiteral("not-the-secret"), now), "Invalid signature."},
        {"timestamp changed after signing", tampered, "Invalid signature."},
        {"first digit wrong", digitChanged(0), "Invalid signature."},
        {"last digit wrong", digitChanged(-1), "Invalid signature."},
        {"one digit short", oneShort, "Invalid signature."},
        {"other application", signedHeaders(QStringLiteral("other-app"), secret, now), "Unknown application."},
        {"stale timestamp", signedHeaders(app, secret, now - 3600), "Stale timestamp."},
        {"timestamp far ahead", signedHeaders(app, secret, now + 3600), "Stale timestamp."},
        {"no signature", {{"X-App-Id", "tarsio-demo"}, {"X-Timestamp", QByteArray::number(now)}},
         "Missing application signature."},
        {"timestamp not a number",
         {{"X-App-Id", "tarsio-demo"}, {"X-Timestamp", "soon"}, {"X-Signature", signature(app, "soon", secret)}},
         "Invalid timestamp."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the case's headers are sent, with no body and no bearer token.
        const HttpAnswer answer = request("POST", QStringLiteral("v1/app/validate"), {}, c.headers);
        EXPECT_EQ(answer.status, 401);
        EXPECT_EQ(answer.errorMessage(), QString::fromLatin1(c.message));
    }
    // The recorded request never holds the secret.
    for (const RecordedRequest& r : server->requests()) {
        // The requests of all ten cases are recorded on the server. Each body and every header
        // value of each one is searched for the secret's UTF-8 bytes.
        EXPECT_FALSE(r.body.contains(secret.toUtf8()));
        for (const auto& h : r.headers) EXPECT_FALSE(h.second.contains(secret.toUtf8()));
    }
}

// login() posts the fixture's settings for host-user-7 and keeps the returned access token in
// `token`. `first` holds that token for the comparison after the second login.
TEST_F(RestTest, LoginIssuesAFreshTokenAndTheProfileEchoesTheSettings) {
    login();
    const QString first = token;
    const HttpAnswer profile = authed("GET", QStringLiteral("v1/user/profile"));
    ASSERT_EQ(profile.status, 200) << profile.body.toStdString();
    const QJsonObject p = profile.data().toObject();
    // The profile carries the host's own user id as client_user_id, plus a separate, non-empty id
    // issued by the server.
    EXPECT_EQ(p.value(QStringLiteral("client_user_id")).toString(), QStringLiteral("host-user-7"));
    EXPECT_FALSE(p.value(QStringLiteral("id")).toString().isEmpty());
    EXPECT_NE(p.value(QStringLiteral("id")).toString(), QStringLiteral("host-user-7"));
    EXPECT_EQ(p.value(QStringLiteral("name")).toString(), QStringLiteral("Anong"));
    EXPECT_EQ(p.value(QStringLiteral("email")).toString(), QStringLiteral("anong@example.com"));
    EXPECT_EQ(p.value(QStringLiteral("currency")).toString(), QStringLiteral("THB"));
    EXPECT_EQ(p.value(QStringLiteral("mobile_number")).toString(), QStringLiteral("+66 81 234 5678"));
    EXPECT_EQ(p.value(QStringLiteral("profile_url")).toString(), QStringLiteral("https://example.com/a.png"));
    EXPECT_EQ(p.value(QStringLiteral("gender")).toString(), QStringLiteral("female"));

    login();
    // Each login issues a new token, even for the same user.
    EXPECT_NE(token, first);
    // The same user keeps the backend's id across logins.
    EXPECT_EQ(authed("GET", QStringLiteral("v1/user/profile")).data().toObject().value(QStringLiteral("id")),
              p.value(QStringLiteral("id")));
    // The recorded Authorization header does not keep the token.
    EXPECT_EQ(server->requests().last().header("Authorization"), QByteArray("Bearer ***"));
}

// The first table checks the signature gate: every refusal posts a valid user body, so only the
// headers are at fault and the answer is 401. The second table sends the correct signature with
// bad bodies and expects 400.
TEST_F(RestTest, LoginRefusesABodyWithoutAUserOrApplication) {
    const QByteArray user = R"({"user_id":"u"})";
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Login is signed like the validation: the app id alone, another application or a wrong
    // secret signs nobody in.
    const struct {
        QList<QPair<QByteArray, QByteArray>> headers;
        const char* message;
    } refusals[] = {
        {{}, "Missing application signature."},
        {{{"X-App-Id", "tarsio-demo"}}, "Missing application signature."},
        {signedHeaders(QStringLiteral("other-app"), QStringLiteral("tarsio-demo-secret"), now), "Unknown application."},
        {signedHeaders(QStringLiteral("tarsio-demo"), QStringLiteral("not-the-secret"), now), "Invalid signature."},
        {signedHeaders(QStringLiteral("tarsio-demo"), QStringLiteral("tarsio-demo-secret"), now - 3600), "Stale timestamp."},
    };
    for (const auto& r : refusals) {
        // The trace is the message itself, so the first two rows, both "Missing application
        // signature.", share one label.
        SCOPED_TRACE(r.message);
        const HttpAnswer answer = request("POST", QStringLiteral("v1/user/login"), user, r.headers);
        EXPECT_EQ(answer.status, 401);
        EXPECT_EQ(answer.errorMessage(), QString::fromLatin1(r.message));
    }
    // An empty body and a JSON array fail the object check. An object without user_id, or with a
    // numeric one, fails the user check, so user_id has to be a JSON string.
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"", "The body must be a JSON object."},
        {"[1]", "The body must be a JSON object."},
        {"{\"name\":\"x\"}", "A user id is required."},
        {"{\"user_id\":7}", "A user id is required."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const HttpAnswer answer = request("POST", QStringLiteral("v1/user/login"), c.body, appSignature());
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.errorMessage(), QString::fromLatin1(c.message));
    }
}

// Each path gets three requests. With no Authorization header it must answer 401 with the token
// message. A bearer that was never issued gets 401. The token from login gets 200 with a "data"
// field.
TEST_F(RestTest, EveryLibraryPathRefusesAMissingOrWrongToken) {
    login();
    // A complete chat body from the logged-in sender, so the right-token request to the message
    // route can succeed.
    const QByteArray chat = R"({"show_id":"demo-show","sender_id":"host-user-7","profile_url":"","name":"Anong","message":"hi"})";
    const struct {
        const char* method;
        const char* path;
        QByteArray body;
    } paths[] = {
        {"GET", "v1/user/profile", {}},
        {"GET", "v1/shows/upcoming", {}},
        {"POST", "v1/shows/demo-show/join", {}},
        {"POST", "v1/shows/demo-show/like", {}},
        {"POST", "v1/shows/broadcast/message", chat},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        const QString path = QString::fromLatin1(p.path);
        const HttpAnswer none = request(p.method, path, p.body);
        EXPECT_EQ(none.status, 401);
        EXPECT_EQ(none.errorMessage(), QStringLiteral("Missing or invalid access token."));
        const HttpAnswer wrong = request(p.method, path, p.body, {{"Authorization", "Bearer not-a-token"}});
        EXPECT_EQ(wrong.status, 401);
        const HttpAnswer right = authed(p.method, path, p.body);
        EXPECT_EQ(right.status, 200) << right.body.toStdString();
        EXPECT_TRUE(right.json().contains(QStringLiteral("data")));
    }
}

// The same show is read three times: from upcoming before the timeline runs, from join six clock
// seconds later, and from upcoming again 20 seconds after that.
TEST_F(RestTest, UpcomingAndJoinDescribeTheShowWithItsCountdown) {
    login();
    const HttpAnswer upcoming = authed("GET", QStringLiteral("v1/shows/upcoming"));
    ASSERT_EQ(upcoming.status, 200);
    const QJsonObject show = upcoming.data().toObject().value(QStringLiteral("show")).toObject();
    EXPECT_EQ(show.value(QStringLiteral("id")).toString(), QStringLiteral("demo-show"));
    EXPECT_FALSE(show.value(QStringLiteral("name")).toString().isEmpty());
    EXPECT_EQ(show.value(QStringLiteral("is_done")), QJsonValue(false));
    EXPECT_EQ(show.value(QStringLiteral("live_url")).toString(),
              server->baseUrl().toString() + QStringLiteral("media/demo.mp4"));
    EXPECT_TRUE(show.value(QStringLiteral("pin_message")).toObject().value(QStringLiteral("message")).isString());
    const QJsonObject collection = show.value(QStringLiteral("active_collection")).toObject();
    EXPECT_FALSE(collection.value(QStringLiteral("id")).toString().isEmpty());
    const QJsonArray products = collection.value(QStringLiteral("products")).toArray();
    ASSERT_FALSE(products.isEmpty());
    for (const QJsonValue& v : products) {
        const QJsonObject product = v.toObject();
        // Every product must give these fields as JSON strings.
        for (const char* key : {"id", "title", "client_product_id", "description", "symbol", "image"}) {
            EXPECT_TRUE(product.value(QLatin1String(key)).isString()) << key;
        }
        // isDouble holds for any JSON number, integer prices included.
        EXPECT_TRUE(product.value(QStringLiteral("price")).isDouble());
        EXPECT_TRUE(product.value(QStringLiteral("discount")).isDouble());
    }

    // Parses show_at and server_time as ISO dates with milliseconds and requires show_at in UTC.
    // Returns their difference in seconds, positive while the show is still ahead.
    const auto secondsToStart = [](const QJsonObject& s) {
        const QDateTime at = QDateTime::fromString(s.value(QStringLiteral("show_at")).toString(), Qt::ISODateWithMs);
        const QDateTime now = QDateTime::fromString(s.value(QStringLiteral("server_time")).toString(), Qt::ISODateWithMs);
        EXPECT_TRUE(at.isValid() && now.isValid());
        EXPECT_EQ(at.timeSpec(), Qt::UTC);
        return now.msecsTo(at) / 1000.0;
    };
    // Before the timeline runs the countdown is the show's full lead time; the timeline's clock
    // (the manual one here) then brings the start closer.
    EXPECT_DOUBLE_EQ(secondsToStart(show), 15.0);
    server->startTimeline();
    clock.advance(6.0);
    const HttpAnswer joined = authed("POST", QStringLiteral("v1/shows/demo-show/join"));
    ASSERT_EQ(joined.status, 200);
    const QJsonObject joinedShow = joined.data().toObject().value(QStringLiteral("show")).toObject();
    EXPECT_EQ(joinedShow.value(QStringLiteral("id")).toString(), QStringLiteral("demo-show"));
    // 15 s lead minus the 6 s advanced = 9.0.
    EXPECT_DOUBLE_EQ(secondsToStart(joinedShow), 9.0);
    // 9 - 20 = -11: the countdown goes negative after the start instead of stopping at zero.
    clock.advance(20.0);
    EXPECT_DOUBLE_EQ(secondsToStart(authed("GET", QStringLiteral("v1/shows/upcoming"))
                                        .data().toObject().value(QStringLiteral("show")).toObject()),
                     -11.0);
}

// Every case uses the valid token, so a refusal comes from the route and not from authentication.
// An empty show id counts as an unknown show, not an unknown path. A GET on a POST-only route
// answers 405, and the polling transport of socket.io answers 400.
TEST_F(RestTest, UnknownShowsAndPathsAnswerWithTheErrorBody) {
    login();
    const struct {
        const char* method;
        const char* path;
        int status;
        const char* message;
    } cases[] = {
        {"POST", "v1/shows/nope/join", 404, "Show not found."},
        {"POST", "v1/shows//join", 404, "Show not found."},
        {"POST", "v1/shows/nope/like", 404, "Show not found."},
        {"GET", "v1/show/nope/vouchers", 404, "Show not found."},
        {"GET", "v1/nothing/here", 404, "Not found."},
        {"GET", "v1/shows/demo-show/join", 405, "Method not allowed."},
        {"GET", "v1/user/login", 405, "Method not allowed."},
        {"GET", "socket.io/?EIO=4&transport=polling", 400, "Transport unknown."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpAnswer answer = authed(c.method, QString::fromLatin1(c.path));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.errorMessage(), QString::fromLatin1(c.message));
    }
}

// The good body passes with empty profile_url and name, so those two may be blank. Each case
// changes one key of a copy: a malformed field answers 400, an unknown show 404, and a sender
// other than the logged-in user 403.
TEST_F(RestTest, ChatMessagesNeedTheFiveTextsOfAKnownShow) {
    login();
    const QJsonObject good{{QStringLiteral("show_id"), QStringLiteral("demo-show")},
                           {QStringLiteral("sender_id"), QStringLiteral("host-user-7")},
                           {QStringLiteral("profile_url"), QString()},
                           {QStringLiteral("name"), QString()},
                           {QStringLiteral("message"), QStringLiteral("Is the Runner Lite true to size?")}};
    EXPECT_EQ(authed("POST", QStringLiteral("v1/shows/broadcast/message"), QJsonDocument(good).toJson()).status, 200);

    const struct {
        const char* name;
        const char* key;
        QJsonValue value;
        int status;
    } cases[] = {
        {"missing message", "message", QJsonValue(QJsonValue::Undefined), 400},
        {"numeric sender", "sender_id", QJsonValue(7), 400},
        {"blank message", "message", QJsonValue(QStringLiteral("   ")), 400},
        {"other show", "show_id", QJsonValue(QStringLiteral("other")), 404},
        {"another viewer's sender id", "sender_id", QJsonValue(QStringLiteral("viewer-mali")), 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case, so each case differs from the good body by exactly one key.
        QJsonObject body = good;
        // Undefined marks a key to remove rather than replace.
        if (c.value.isUndefined()) {
            body.remove(QLatin1String(c.key));
        } else {
            body.insert(QLatin1String(c.key), c.value);
        }
        const HttpAnswer answer = authed("POST", QStringLiteral("v1/shows/broadcast/message"), QJsonDocument(body).toJson());
        EXPECT_EQ(answer.status, c.status);
        // Only the presence of an error message is checked, not its text.
        EXPECT_FALSE(answer.errorMessage().isEmpty());
    }
}

// Analytics accepts a batch with no token, and answers with the number of events it received (2
// here). A bearer that was never issued is still refused with 401. An "events" field that is an
// object rather than an array answers 400.
TEST_F(RestTest, AnalyticsTakesEventBatchesBeforeAndAfterLogin) {
    const QByteArray batch = R"({"events":[{"name":"sessionStart"},{"name":"screenShown"}]})";
    const HttpAnswer anonymous = request("POST", QStringLiteral("v1/analytics/events"), batch);
    EXPECT_EQ(anonymous.status, 200);
    EXPECT_EQ(anonymous.data().toObject().value(QStringLiteral("received")).toInt(), 2);
    login();
    EXPECT_EQ(authed("POST", QStringLiteral("v1/analytics/events"), batch).status, 200);
    EXPECT_EQ(request("POST", QStringLiteral("v1/analytics/events"), batch,
                      {{"Authorization", "Bearer not-a-token"}}).status,
              401);
    EXPECT_EQ(authed("POST", QStringLiteral("v1/analytics/events"), R"({"events":{}})").status, 400);
    ASSERT_FALSE(server->requests().isEmpty());
    // The server is new for this test, so the first recorded request is the anonymous batch, with
    // its two events.
    EXPECT_EQ(server->requests().first().jsonBody().value(QStringLiteral("events")).toArray().size(), 2);
}

// The vouchers route answers without a token. send() adds a Content-Type only with a body, so the
// header here is passed by hand.
TEST_F(RestTest, VouchersListTheShowsPromoCodes) {
    const HttpAnswer answer = request("GET", QStringLiteral("v1/show/demo-show/vouchers"), {},
                                      {{"Content-Type", "application/json"}});
    ASSERT_EQ(answer.status, 200);
    const QJsonArray vouchers = answer.data().toArray();
    ASSERT_EQ(vouchers.size(), 2);
    for (const QJsonValue& v : vouchers) {
        for (const char* key : {"id", "code", "title", "description"}) {
            EXPECT_TRUE(v.toObject().value(QLatin1String(key)).isString()) << key;
        }
    }
}

TEST(ShowServerMedia, ServesFilesOfTheMediaFolderWithByteRanges) {
    platform::ManualClock clock;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkdir(QStringLiteral("media"));
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i) bytes.append(static_cast<char>(i % 251));
    {
        QFile f(root.filePath(QStringLiteral("media/demo.mp4")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        QFile secret(root.filePath(QStringLiteral("secret.txt")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("private");
    }
    ShowServerOptions options;
    options.mediaDir = root.filePath(QStringLiteral("media"));
    ShowServer server(options);
    ASSERT_TRUE(server.start());
    core::NetworkHTTPAdapter http;
    // Adds a Range header only when one is given; the base URL is joined to the path as plain
    // text.
    const auto get = [&](const QString& path, const QByteArray& range = {}) {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!range.isEmpty()) headers.append({"Range", range});
        return send(http, "GET", QUrl(server.baseUrl().toString() + path), {}, headers);
    };

    const HttpAnswer whole = get(QStringLiteral("media/demo.mp4"));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, bytes);
    EXPECT_EQ(whole.header("Content-Type"), QByteArray("video/mp4"));
    EXPECT_EQ(whole.header("Accept-Ranges"), QByteArray("bytes"));

    const struct {
        const char* range;
        qint64 first;
        qint64 last;
    } ranges[] = {{"bytes=100-199", 100, 199}, {"bytes=900-", 900, 999}, {"bytes=-10", 990, 999},
                  {"bytes=990-5000", 990, 999}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.range);
        const HttpAnswer part = get(QStringLiteral("media/demo.mp4"), r.range);
        EXPECT_EQ(part.status, 206);
        EXPECT_EQ(part.body, bytes.mid(r.first, r.last - r.first + 1));
        EXPECT_EQ(part.header("Content-Range"),
                  QStringLiteral("bytes %1-%2/1000").arg(r.first).arg(r.last).toLatin1());
    }
    // A start at the file size (1000 of 0..999), or a start after the end, is unsatisfiable: 416.
    EXPECT_EQ(get(QStringLiteral("media/demo.mp4"), "bytes=1000-").status, 416);
    EXPECT_EQ(get(QStringLiteral("media/demo.mp4"), "bytes=5-2").status, 416);

    // A file too large to hold in memory goes out in pieces, whole and in order.
    QByteArray large(8 * 1024 * 1024 + 4096, Qt::Uninitialized);
    // 8 MiB + 4096 = 8392704 bytes, with a pattern that repeats every 253.
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 7) % 253);
    {
        QFile f(root.filePath(QStringLiteral("media/large.mp4")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(large);
    }
    const HttpAnswer streamed = get(QStringLiteral("media/large.mp4"));
    EXPECT_EQ(streamed.status, 200);
    // Comparing with EXPECT_TRUE on == reports a mismatch without printing both 8 MiB buffers, as
    // EXPECT_EQ would.
    EXPECT_EQ(streamed.body.size(), large.size());
    EXPECT_TRUE(streamed.body == large);
    // A range of it, open-ended as players ask for the stream, goes out whole to the file's end:
    // a player does not come back for a remainder cut off, and its picture would freeze there.
    const HttpAnswer rest = get(QStringLiteral("media/large.mp4"), "bytes=100-");
    EXPECT_EQ(rest.status, 206);
    // For this file that is "bytes 100-8392703/8392704".
    EXPECT_EQ(rest.header("Content-Range"),
              QStringLiteral("bytes 100-%1/%2").arg(large.size() - 1).arg(large.size()).toLatin1());
    EXPECT_TRUE(rest.body == large.mid(100));

    // Nothing outside the media folder, and nothing that is not there.
    for (const char* path : {"media/..%2Fsecret.txt", "media/%2E%2E%2Fsecret.txt", "media/missing.mp4",
                             "media/.hidden", "media/", "media"}) {
        SCOPED_TRACE(path);
        const HttpAnswer a = get(QString::fromLatin1(path));
        EXPECT_EQ(a.status, 404);
        EXPECT_FALSE(a.body.contains("private"));
    }
}

}  // namespace
}  // namespace tarsio::showserver::test
