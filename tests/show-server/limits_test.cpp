// What the show server does with requests that are malformed, oversized, slow or idle, with
// tokens that ran out and with a record that would grow: a bare TCP client writes the bytes by
// hand, and the manual clock runs the time limits.
#include "raw_client.h"
#include "show_server_fixture.h"

#include <QLocale>

namespace tarsio::showserver::test {
namespace {

class LimitsTest : public ShowServerFixture {
protected:
    static constexpr qint64 kMaxBody = 1000;
    // Below the default, so that the option is what refuses the head.
    static constexpr qint64 kMaxHead = 4096;

    void SetUp() override {
        ShowServerOptions options;
        options.maxHeadBytes = kMaxHead;
        options.maxBodySize = kMaxBody;
        options.requestTimeout = 10;
        options.idleTimeout = 15;
        startServer(options);
    }
};

TEST_F(LimitsTest, MalformedAndOversizedRequestsGetTheErrorBodyAndTheConnectionCloses) {
    const struct {
        const char* name;
        QByteArray request;
        int status;
        const char* message;
    } cases[] = {
        {"garbage", "GARBAGE\r\n\r\n", 400, "Malformed request line."},
        {"garbage before the head is whole", "HELLO THERE\r\n", 400, "Malformed request line."},
        {"header line without a colon", "GET /v1/shows/upcoming HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n",
         400, "Malformed header line."},
        {"folded header line", "GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", 400,
         "Malformed header line."},
        {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", 505, "HTTP version not supported."},
        {"head too large", "GET / HTTP/1.1\r\nX-Big: " + QByteArray(kMaxHead, 'a') + "\r\n\r\n",
         431, "The request head is too large."},
        {"chunked body",
         "POST /v1/analytics/events HTTP/1.1\r\nTransfer-Encoding: "
         "chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         411, "A request body needs a Content-Length."},
        {"unreadable length", "POST /v1/analytics/events HTTP/1.1\r\nContent-Length: 12x\r\n\r\n",
         400, "Invalid Content-Length."},
        {"two lengths",
         "POST /v1/analytics/events HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         400, "Invalid Content-Length."},
        {"no length, then one",
         "POST /v1/analytics/events HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 4\r\n\r\nabcd",
         400, "Invalid Content-Length."},
        {"body past the limit", post("/v1/analytics/events", QByteArray(kMaxBody + 1, 'x')), 413,
         "The request body is larger than 1000 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server->port());
        client.send(c.request);
        ASSERT_TRUE(waitUntil([&] { return client.closed(); }));
        const QList<RawAnswer> answers = client.answers();
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].status, c.status);
        EXPECT_EQ(answers[0].errorMessage(), QString::fromLatin1(c.message));
        EXPECT_EQ(answers[0].headers.value("connection"), "close");
    }
    // None of them reached a route.
    EXPECT_TRUE(server->requests().isEmpty());
}

// The core library's own client, which sends the whole body before it reads: it still gets the
// refusal, not a broken connection.
TEST_F(LimitsTest, AClientSendingABodyPastTheLimitReadsThe413) {
    const QByteArray within = R"({"events":[")" + QByteArray(kMaxBody - 15, 'e') + R"("]})";
    ASSERT_EQ(within.size(), kMaxBody);
    EXPECT_EQ(request("POST", QStringLiteral("v1/analytics/events"), within).status, 200);
    const HttpAnswer refused =
        request("POST", QStringLiteral("v1/analytics/events"), QByteArray(200'000, 'x'));
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.errorMessage(),
              QStringLiteral("The request body is larger than 1000 bytes."));
    EXPECT_EQ(server->requests().size(), 1);
}

TEST_F(LimitsTest, ARequestNotWholeInTimeGets408) {
    const struct {
        const char* name;
        QByteArray part;
    } cases[] = {
        {"half a head", "GET /v1/shows/upcoming HTTP/1.1\r\nHost: 127.0.0.1\r\n"},
        {"half a body", post("/v1/analytics/events", R"({"events":[]})").chopped(5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server->port());
        client.send(c.part);
        const double took = advanceUntil([&] { return client.closed(); });
        EXPECT_GE(took, 10.0);
        EXPECT_LE(took, 11.0);
        const QList<RawAnswer> answers = client.answers();
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].status, 408);
        EXPECT_EQ(answers[0].errorMessage(), QStringLiteral("The request did not arrive in time."));
    }
}

TEST_F(LimitsTest, AnIdleConnectionIsClosedWithoutAnAnswer) {
    RawClient silent(server->port());
    RawClient kept(server->port());
    kept.send("GET /v1/show/demo-show/vouchers HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return kept.answers().size() == 1; }));
    EXPECT_EQ(kept.answers()[0].headers.value("connection"), "keep-alive");

    const double took = advanceUntil([&] { return silent.closed() && kept.closed(); });
    EXPECT_GE(took, 15.0);
    EXPECT_LE(took, 16.0);
    EXPECT_TRUE(silent.answers().isEmpty());
    EXPECT_EQ(kept.answers().size(), 1);
}

TEST_F(LimitsTest, OneConnectionCarriesRequestsInOrderUntilItIsToldToClose) {
    RawClient client(server->port());
    const QByteArray vouchers =
        "GET /v1/show/demo-show/vouchers HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Three requests in one write (a target that looks like another host is a path here), then
    // one that waits for "100 Continue", then the last.
    client.send(vouchers + "GET /v1/nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" +
                "GET //elsewhere/v1/show/demo-show/vouchers HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.answers().size() == 3; }));
    client.send(
        "POST /v1/analytics/events HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
        "Content-Length: 13\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.answers().size() == 4; }));
    client.send(R"({"events":[]})");
    client.send(
        "GET /v1/show/demo-show/vouchers HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return client.closed(); }));

    const QList<RawAnswer> answers = client.answers();
    QList<int> statuses;
    for (const RawAnswer& a : answers) statuses << a.status;
    EXPECT_EQ(statuses, (QList<int>{200, 404, 404, 100, 200, 200}));
    EXPECT_EQ(answers.last().headers.value("connection"), "close");
    // Every answer says when, by the server's clock.
    const QDateTime date =
        QLocale::c().toDateTime(QString::fromLatin1(answers[0].headers.value("date")),
                                QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    ASSERT_TRUE(date.isValid());
    EXPECT_NEAR(QDateTime(date.date(), date.time(), Qt::UTC).toSecsSinceEpoch(),
                QDateTime::currentSecsSinceEpoch(), 5);

    // HTTP/1.0 closes after one answer unless it asks to keep the connection.
    RawClient old(server->port());
    old.send("GET /v1/show/demo-show/vouchers HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return old.closed(); }));
    EXPECT_EQ(old.answers().size(), 1);
}

TEST_F(LimitsTest, AccessTokensRunOut) {
    server.reset();
    ShowServerOptions options;
    options.sessionLifetime = 60;
    startServer(options);
    login();
    clock.advance(59);
    EXPECT_EQ(authed("GET", QStringLiteral("v1/user/profile")).status, 200);
    clock.advance(2);
    const HttpAnswer expired = authed("GET", QStringLiteral("v1/user/profile"));
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.errorMessage(), QStringLiteral("Missing or invalid access token."));

    RawSocket socket(socketAddress());
    ASSERT_TRUE(socket.waitOpen());
    socket.send(QStringLiteral("40{\"token\":\"%1\"}").arg(token));
    EXPECT_TRUE(socket.waitFrameStartingWith(QStringLiteral("44{\"message\":\"Not authorized\"")));
}

// The record keeps the latest requests within its number of entries and of bytes, and a large
// body only in part.
TEST(ShowServerRecord, KeepsOnlyTheLatestRequests) {
    platform::ManualClock clock;
    ShowServerOptions options;
    options.recordLimit = 3;
    options.recordBytes = 140'000;
    options.maxBodySize = 200'000;
    ShowServer server(options);
    ASSERT_TRUE(server.start());
    core::NetworkHTTPAdapter http;
    const auto events = [&](const QByteArray& padding) {
        const QByteArray body = R"({"events":[],"pad":")" + padding + R"("})";
        return send(http, "POST",
                    server.baseUrl().resolved(QUrl(QStringLiteral("v1/analytics/events"))), body)
            .status;
    };
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(events(QByteArray::number(i)), 200);
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests().first().jsonBody().value(QStringLiteral("pad")),
              QStringLiteral("3"));

    // Bodies of 100 KB are kept to their first 64 KiB; three of those are more bytes than allowed.
    for (char c : {'a', 'b', 'c'}) ASSERT_EQ(events(QByteArray(100'000, c)), 200);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].body.size(), 64 * 1024);
    EXPECT_TRUE(server.requests()[0].body.endsWith('b'));
    EXPECT_TRUE(server.requests()[1].body.endsWith('c'));
}

}  // namespace
}  // namespace tarsio::showserver::test
