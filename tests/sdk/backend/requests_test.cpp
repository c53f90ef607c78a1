/*
 * Drives the backend request functions against a fake HTTP adapter that records each request and
 * answers from a queue of canned responses. Each test first enqueues answers, then calls
 * loadProfile, loadUpcoming, join, like or sendMessage with an APIManager based at /base/, then
 * runs the fake's completions so the callbacks fire. Answers are consumed in the order of the
 * calls. The tests check the method, path and JSON body sent, how an error object or a failed call
 * becomes a failure holding a RequestFailure, how show ids are kept to one path segment, and which
 * failures reach the debug log.
 */
#include <gtest/gtest.h>

#include <tarsio/backend/requests.h>

#include <QCoreApplication>
#include <QLoggingCategory>

#include <QJsonDocument>

#include "support/fake_http_adapter.h"

using namespace tarsio;

namespace {

// Each test gets a fresh fake and an APIManager whose base URL ends in a slash, so relative paths
// such as v1/user/profile resolve under /base/.
class Requests : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeHTTPAdapter> http = std::make_shared<test::FakeHTTPAdapter>();
    core::APIManager api{http, QUrl(QStringLiteral("https://api.test/base/"))};

    // Both helpers read the most recent recorded request and need at least one to exist. lastBody
    // treats a missing body as empty bytes, which parse to an empty object.
    QString lastPath() const { return http->requests().back().url.path(); }
    QJsonObject lastBody() const {
        return QJsonDocument::fromJson(http->requests().back().body.value_or(QByteArray()))
            .object();
    }
};

// The data object of a successful answer becomes the profile, with client_user_id read into
// clientUserId. The callback runs once, and only after runCompletions.
TEST_F(Requests, ProfileMapsTheDataObject) {
    http->enqueueJSON(200, R"({"data": {"id": "u1", "client_user_id": "host-7", "name": "Ploy"}})");
    std::shared_ptr<ProfileResponse> profile;
    int calls = 0;
    loadProfile(api, [&](ProfileResult p) {
        // On success, dereferencing the result gives the shared profile pointer; a failure is
        // stored as null.
        profile = p ? *p : nullptr;
        ++calls;
    });
    http->runCompletions();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->clientUserId, QStringLiteral("host-7"));
    ASSERT_FALSE(http->requests().empty());
    EXPECT_EQ(http->requests().back().method, core::HTTPMethod::get);
    EXPECT_EQ(lastPath(), QStringLiteral("/base/v1/user/profile"));
}

// An empty data object still counts as success and gives a profile whose fields are empty.
TEST_F(Requests, AnEmptyProfileIsStillAProfile) {
    http->enqueueJSON(200, R"({"data": {}})");
    std::shared_ptr<ProfileResponse> profile;
    loadProfile(api, [&](ProfileResult p) { profile = p ? *p : nullptr; });
    http->runCompletions();
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->name.isEmpty());
}

// Four kinds of answer are each tried against three request functions, twelve runs in all: an
// error object inside data, a 401 with an error body, a transport failure, and non-JSON text.
// Every run must call back exactly once, with a failure.
TEST_F(Requests, AnErrorObjectOrAFailureGivesNone) {
    struct Case {
        const char* name;
        std::function<void()> answer;
    };
    const Case cases[] = {
        {"error object",
         [&] { http->enqueueJSON(200, R"({"data": {"error": {"message": "expired"}}})"); }},
        {"error body", [&] { http->enqueueJSON(401, R"({"error": {"message": "bad token"}})"); }},
        {"transport",
         [&] { http->enqueueError(core::HTTPAdapterError::transport(QStringLiteral("refused"))); }},
        {"not json", [&] { http->enqueueJSON(200, "<html>"); }},
    };
    for (const auto& c : cases) {
        // request picks the function (0 profile, 1 upcoming, 2 join). Each run enqueues its own
        // answer just before the call, so answers and calls stay paired.
        for (int request = 0; request < 3; ++request) {
            c.answer();
            int calls = 0;
            bool gotNone = false;
            auto onUpcoming = [&](UpcomingResult r) {
                ++calls;
                gotNone = !r;
            };
            if (request == 0)
                loadProfile(api, [&](ProfileResult r) {
                    ++calls;
                    gotNone = !r;
                });
            if (request == 1) loadUpcoming(api, onUpcoming);
            if (request == 2) join(api, QStringLiteral("s1"), onUpcoming);
            http->runCompletions();
            EXPECT_EQ(calls, 1) << c.name << " " << request;
            EXPECT_TRUE(gotNone) << c.name << " " << request;
        }
    }
}

// The completion's failure says why: the backend's "error" object, or the call's own error.
TEST_F(Requests, AFailureHoldsTheBackendsRefusalOrTheCallsError) {
    // The three answers are consumed in call order: join gets the error object, loadProfile the
    // 401, and like the transport failure.
    http->enqueueJSON(200, R"({"data": {"error": {"message": "expired"}}})");
    http->enqueueJSON(401, R"({"error": {"message": "bad token"}})");
    http->enqueueError(core::HTTPAdapterError::transport(QStringLiteral("refused")));
    std::vector<RequestFailure> failures;
    join(api, QStringLiteral("s1"), [&](UpcomingResult r) { failures.push_back(r.error()); });
    loadProfile(api, [&](ProfileResult r) { failures.push_back(r.error()); });
    like(api, QStringLiteral("s1"), [&](FlagResult r) { failures.push_back(r.error()); });
    http->runCompletions();
    ASSERT_EQ(failures.size(), 3u);
    // An error object inside a successful answer surfaces as core::ErrorResponse with its message.
    // An HTTP error status or a transport failure surfaces as core::APIError: status 401 with the
    // body's message for the first, Kind::network for the second.
    EXPECT_EQ(std::get<core::ErrorResponse>(failures[0]).message, QStringLiteral("expired"));
    const auto& refused = std::get<core::APIError>(failures[1]);
    EXPECT_EQ(refused.status(), 401);
    EXPECT_EQ(refused.message(), QStringLiteral("bad token"));
    EXPECT_EQ(std::get<core::APIError>(failures[2]).kind(), core::APIError::Kind::network);
}

// Each case enqueues a success, makes one call, and checks that exactly one request was recorded,
// with the expected method and path and no query string. GET and the id-only POSTs send no body at
// all, not an empty one. Only sendMessage sends JSON, taking sender_id, profile_url and name from
// the ProfileResponse and show_id from the id.
TEST_F(Requests, EachRequestSendsItsMethodPathAndBody) {
    ProfileResponse user;
    user.clientUserId = QStringLiteral("host-7");
    user.profileURL = QStringLiteral("https://img.test/p.png");
    user.name = QStringLiteral("Ploy");
    const QString id = QStringLiteral("abc");
    struct Case {
        const char* name;
        std::function<void()> call;
        core::HTTPMethod method;
        const char* path;
        QJsonObject body;
    };
    const Case cases[] = {
        {"profile",
         [&] { loadProfile(api, [](auto) {}); },
         core::HTTPMethod::get,
         "/base/v1/user/profile",
         {}},
        {"upcoming",
         [&] { loadUpcoming(api, [](auto) {}); },
         core::HTTPMethod::get,
         "/base/v1/shows/upcoming",
         {}},
        {"join",
         [&] { join(api, id, [](auto) {}); },
         core::HTTPMethod::post,
         "/base/v1/shows/abc/join",
         {}},
        {"like",
         [&] { like(api, id, [](FlagResult) {}); },
         core::HTTPMethod::post,
         "/base/v1/shows/abc/like",
         {}},
        {"message", [&] { sendMessage(api, QStringLiteral("hi"), id, user, [](FlagResult) {}); },
         core::HTTPMethod::post, "/base/v1/shows/broadcast/message",
         QJsonObject{{QStringLiteral("show_id"), id},
                     {QStringLiteral("sender_id"), QStringLiteral("host-7")},
                     {QStringLiteral("profile_url"), QStringLiteral("https://img.test/p.png")},
                     {QStringLiteral("name"), QStringLiteral("Ploy")},
                     {QStringLiteral("message"), QStringLiteral("hi")}}},
    };
    for (const auto& c : cases) {
        http->enqueueJSON(200, R"({"data": {}})");
        const auto before = http->requests().size();
        c.call();
        ASSERT_EQ(http->requests().size(), before + 1) << c.name;
        const core::HTTPRequest& sent = http->requests().back();
        EXPECT_EQ(sent.method, c.method) << c.name;
        EXPECT_EQ(sent.url.path(), QString::fromLatin1(c.path)) << c.name;
        EXPECT_FALSE(sent.url.hasQuery()) << c.name;
        if (c.body.isEmpty()) {
            EXPECT_FALSE(sent.body) << c.name;
        } else {
            EXPECT_EQ(lastBody(), c.body) << c.name;
        }
    }
}

TEST_F(Requests, UpcomingWithoutAShowHasNoShow) {
    // A missing or non-object "show" is an answer without a show, not a failure.
    for (const char* answer : {R"({"data": {"show": "none"}})", R"({"data": {}})",
                               R"({"data": {"show": null, "error": null}})"}) {
        // Even when show and error are both present as null, neither counts as a failure: the
        // result succeeds with both fields empty.
        http->enqueueJSON(200, answer);
        std::shared_ptr<UpcomingResponse> upcoming;
        loadUpcoming(api, [&](UpcomingResult r) { upcoming = r ? *r : nullptr; });
        http->runCompletions();
        ASSERT_TRUE(upcoming) << answer;
        EXPECT_FALSE(upcoming->show) << answer;
        EXPECT_FALSE(upcoming->error) << answer;
        EXPECT_EQ(lastPath(), QStringLiteral("/base/v1/shows/upcoming"));
    }
}

// joinPath and likePath place the id between fixed segments without altering it, so an empty id
// leaves a double slash.
TEST_F(Requests, ShowIdsStayOneSegmentOfTheJoinAndLikePaths) {
    EXPECT_EQ(joinPath(QStringLiteral("abc")), QStringLiteral("v1/shows/abc/join"));
    EXPECT_EQ(likePath(QStringLiteral("abc")), QStringLiteral("v1/shows/abc/like"));
    EXPECT_EQ(joinPath(QString()), QStringLiteral("v1/shows//join"));
    // Ids holding slashes, query or fragment marks, dot-dot sequences, spaces, percent signs or
    // non-Latin text must still be sent as one percent-encoded segment. The host stays api.test,
    // no query or fragment appears, and the encoded path splits into exactly six parts whose fifth
    // decodes back to the id.
    for (const char* raw : {"abc", "a/b", "a?x=1", "a#b", "../../admin", "a b%2F", "ไลฟ์"}) {
        const QString id = QString::fromUtf8(raw);
        const auto before = http->requests().size();
        http->enqueueJSON(200, R"({"data": {}})");
        bool answered = false;
        join(api, id, [&](UpcomingResult r) { answered = r && *r != nullptr; });
        http->runCompletions();
        ASSERT_EQ(http->requests().size(), before + 1) << raw;
        EXPECT_TRUE(answered) << raw;
        const QUrl sent = http->requests().back().url;
        EXPECT_EQ(sent.host(), QStringLiteral("api.test")) << raw;
        EXPECT_FALSE(sent.hasQuery()) << raw;
        EXPECT_FALSE(sent.hasFragment()) << raw;
        const QStringList segments = sent.path(QUrl::FullyEncoded).split(u'/');
        ASSERT_EQ(segments.size(), 6) << raw;  // "", base, v1, shows, <id>, join
        EXPECT_EQ(segments[5], QStringLiteral("join")) << raw;
        EXPECT_EQ(QUrl::fromPercentEncoding(segments[4].toUtf8()), id) << raw;
    }
    // Dot segments would climb out of the show's path: nothing is sent and the answer is none.
    for (const char* raw : {".", ".."}) {
        const auto before = http->requests().size();
        int calls = 0;
        bool gotNone = false;
        join(api, QString::fromLatin1(raw), [&](UpcomingResult r) {
            ++calls;
            gotNone = !r;
        });
        // liked starts true, so the later EXPECT_FALSE also proves the like callback ran and
        // reported a failure.
        bool liked = true;
        like(api, QString::fromLatin1(raw), [&](FlagResult ok) { liked = ok.has_value(); });
        QCoreApplication::processEvents();  // a refusal is reported in a later pass
        // No request is recorded for a dot id, and join's callback runs exactly once, with a
        // failure.
        EXPECT_EQ(http->requests().size(), before) << raw;
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(gotNone);
        EXPECT_FALSE(liked);
    }
}

TEST_F(Requests, LikeAndChatMessageReportAFlag) {
    // Two likes consume, in order, a success with an empty object and then a transport error,
    // giving true then false; a like's answer needs no data key to count as success.
    http->enqueueJSON(200, "{}");
    http->enqueueError(core::HTTPAdapterError::transport(QStringLiteral("offline")));
    std::vector<bool> flags;
    like(api, QStringLiteral("s1"), [&](FlagResult ok) { flags.push_back(ok.has_value()); });
    like(api, QStringLiteral("s1"), [&](FlagResult ok) { flags.push_back(ok.has_value()); });
    http->runCompletions();
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(lastPath(), QStringLiteral("/base/v1/shows/s1/like"));

    ProfileResponse user;  // empty texts are sent as they are
    user.name = QStringLiteral("พลอย");
    http->enqueueJSON(200, "{}");
    // Non-Latin text and an emoji in the message go into the JSON body unchanged.
    sendMessage(api, QStringLiteral("สวัสดีค่ะ 👋"), QStringLiteral("s1"), user,
                [&](FlagResult ok) { flags.push_back(ok.has_value()); });
    http->runCompletions();
    ASSERT_FALSE(flags.empty());
    EXPECT_EQ(flags.back(), true);
    EXPECT_EQ(lastPath(), QStringLiteral("/base/v1/shows/broadcast/message"));
    // The unset clientUserId and profileURL still appear as keys with empty strings; they are not
    // left out.
    EXPECT_EQ(lastBody(), (QJsonObject{{QStringLiteral("show_id"), QStringLiteral("s1")},
                                       {QStringLiteral("sender_id"), QString()},
                                       {QStringLiteral("profile_url"), QString()},
                                       {QStringLiteral("name"), QStringLiteral("พลอย")},
                                       {QStringLiteral("message"), QStringLiteral("สวัสดีค่ะ 👋")}}));
}

// The backend's words about a refused profile are a debug line of "tarsio.backend": a host's log
// hears them only when it turns that category on.
TEST_F(Requests, OnlyAProfileErrorObjectIsLoggedAsADebugLine) {
    // The handler is a captureless lambda so it can serve as a plain function pointer and cannot
    // reach locals. The static list collects the lines instead and is cleared first, so a repeated
    // run starts empty.
    static QStringList lines;
    lines.clear();
    // Enables debug output for the category. The filter rules and the previous handler are
    // restored after the events are processed, so later tests keep their own logging.
    QLoggingCategory::setFilterRules(QStringLiteral("tarsio.backend.debug=true"));
    const auto previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtDebugMsg && qstrcmp(context.category, "tarsio.backend") == 0)
                lines << message;
        });
    // Both profile answers carrying an error object are expected to log, even the empty one, whose
    // line ends with nothing after the prefix.
    http->enqueueJSON(200, R"({"data": {"error": {"message": "session expired"}}})");
    loadProfile(api, [](ProfileResult) {});
    http->enqueueJSON(200, R"({"data": {"error": {}}})");
    loadProfile(api, [](ProfileResult) {});
    // Failures of the call itself print nothing, whatever the request.
    http->enqueueError(core::HTTPAdapterError::transport(QStringLiteral("refused")));
    int noneAfterFailure = 0;
    loadProfile(api, [&](ProfileResult p) { noneAfterFailure += p ? 0 : 1; });
    http->enqueueJSON(401, R"({"error": {"message": "bad token"}})");
    loadProfile(api, [](ProfileResult) {});
    // An error object in an upcoming answer logs nothing, so only loadProfile reports this way.
    http->enqueueJSON(200, R"({"data": {"error": {"message": "quiet"}}})");
    loadUpcoming(api, [](UpcomingResult) {});
    // Only processEvents runs here, not runCompletions, and the checks below rely on this pass
    // delivering all five queued answers.
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // Exactly two lines are expected, in call order, each with the message after two spaces; the
    // transport failure and the 401 add none.
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("loadProfile complete with error:  session expired"),
                           QStringLiteral("loadProfile complete with error:  ")}));
    EXPECT_EQ(noneAfterFailure, 1);
}

}  // namespace
