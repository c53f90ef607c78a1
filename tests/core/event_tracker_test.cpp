#include <tarsio/core/event_tracker.h>
#include <tarsio/platform/scheduler.h>

#include <gtest/gtest.h>

#include <QJsonArray>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

#include "support/fake_http_adapter.h"

using namespace tarsio::core;
using Event = EventTracker::Event;
using tarsio::platform::ManualClock;
using tarsio::test::FakeHTTPAdapter;

namespace {

class EventTrackerTest : public ::testing::Test {
protected:
    ManualClock clock;
    std::shared_ptr<FakeHTTPAdapter> http = std::make_shared<FakeHTTPAdapter>();
    std::shared_ptr<APIManager> api =
        std::make_shared<APIManager>(http, QUrl("https://api.example.test/"));

    std::unique_ptr<EventTracker> makeTracker(EventTracker::Options options) {
        return std::make_unique<EventTracker>(api, "app-1", options);
    }

    // The "value" of each custom event in each posted batch, batch by batch.
    std::vector<std::vector<QString>> batches() const {
        std::vector<std::vector<QString>> result;
        for (const auto& request : http->requests()) {
            std::vector<QString> names;
            for (const auto& event : FakeHTTPAdapter::jsonBody(request).value("events").toArray())
                names.push_back(
                    event.toObject().value("properties").toObject().value("value").toString());
            result.push_back(names);
        }
        return result;
    }

    static Event numbered(int i) { return Event::custom("n", QString::number(i)); }
};

using Batches = std::vector<std::vector<QString>>;

}  // namespace

TEST_F(EventTrackerTest, BatchesInOrderAfterTheDelayOrWhenFull) {
    http->setHandler([](const HTTPRequest&) { return FakeHTTPAdapter::makeResult(200, "{}"); });
    auto tracker = makeTracker({.maxBatchSize = 3, .batchDelay = 5.0});
    tracker->setProfileId("p-9");
    clock.setCurrentDate(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC));
    tracker->send(numbered(1));
    tracker->send(numbered(2));
    clock.advance(4.9);
    EXPECT_TRUE(http->requests().empty());  // waits for more
    clock.advance(0.2);
    EXPECT_EQ(batches(), (Batches{{"1", "2"}}));
    http->runCompletions();

    for (int i = 3; i <= 9; ++i) tracker->send(numbered(i));
    clock.flush();  // a full batch goes at once, and the next when it is through
    EXPECT_EQ(batches(), (Batches{{"1", "2"}, {"3", "4", "5"}}));
    http->runCompletions();
    clock.flush();
    EXPECT_EQ(batches(), (Batches{{"1", "2"}, {"3", "4", "5"}, {"6", "7", "8"}}));
    http->runCompletions();
    clock.advance(5.0);
    http->runCompletions();
    ASSERT_FALSE(batches().empty());
    EXPECT_EQ(batches().back(), (std::vector<QString>{"9"}));
    EXPECT_EQ(tracker->pendingCount(), 0);

    const HTTPRequest& request = http->requests()[0];
    EXPECT_EQ(request.method, HTTPMethod::post);
    EXPECT_EQ(request.url.path(), "/v1/analytics/events");
    const QJsonObject record =
        FakeHTTPAdapter::jsonBody(request).value("events").toArray().at(0).toObject();
    EXPECT_EQ(record.value("name"), "custom");
    EXPECT_EQ(record.value("profile_id"), "p-9");
    EXPECT_EQ(record.value("app_id"), "app-1");
    EXPECT_EQ(record.value("timestamp"), "2024-03-05T07:08:09.000Z");  // the scheduler's date
}

TEST_F(EventTrackerTest, FailedBatchIsRetriedFirstWithGrowingPauses) {
    http->holdAnswers(true);
    auto tracker = makeTracker({.maxBatchSize = 2, .batchDelay = 1.0, .retryDelay = 2.0});
    std::vector<bool> delivered;
    for (int i = 1; i <= 3; ++i)
        tracker->send(numbered(i), [&](bool ok) { delivered.push_back(ok); });
    clock.flush();
    ASSERT_EQ(http->heldCount(), 1u);
    http->deliverNext(std::unexpected(HTTPAdapterError::transport("offline")));
    tracker->send(numbered(4));
    clock.advance(1.9);
    EXPECT_EQ(http->requests().size(), 1u);  // still pausing
    clock.advance(0.2);
    ASSERT_EQ(http->requests().size(), 2u);
    http->deliverNext(FakeHTTPAdapter::makeResult(503, ""));
    clock.advance(3.9);
    EXPECT_EQ(http->requests().size(), 2u);  // the pause doubled
    clock.advance(0.2);
    ASSERT_EQ(http->requests().size(), 3u);
    http->deliverNext(FakeHTTPAdapter::makeResult(200, "{}"));
    clock.flush();
    ASSERT_EQ(http->requests().size(), 4u);
    http->deliverNext(FakeHTTPAdapter::makeResult(200, "{}"));

    EXPECT_EQ(batches(), (Batches{{"1", "2"}, {"1", "2"}, {"1", "2"}, {"3", "4"}}));
    EXPECT_EQ(delivered, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(tracker->droppedCount(), 0);
}

// The show dismissed: every waiting event goes at once, each batch as soon as the one before is
// through; afterwards a batch waits for its delay again.
TEST_F(EventTrackerTest, SendWaitingSendsEverythingBatchAfterBatch) {
    http->setHandler([](const HTTPRequest&) { return FakeHTTPAdapter::makeResult(200, "{}"); });
    auto tracker = makeTracker({.maxBatchSize = 2, .batchDelay = 5.0});
    for (int i = 1; i <= 5; ++i) tracker->send(numbered(i));
    tracker->sendWaiting();
    http->runCompletions();  // the clock stands still
    EXPECT_EQ(batches(), (Batches{{"1", "2"}, {"3", "4"}, {"5"}}));
    EXPECT_EQ(tracker->pendingCount(), 0);

    tracker->send(numbered(6));
    clock.advance(4.9);
    http->runCompletions();
    EXPECT_EQ(batches().size(), 3u);
    clock.advance(0.2);
    EXPECT_EQ(batches().back(), (std::vector<QString>{"6"}));
}

// Quitting: every tracker sends what it holds, a retry pause cut short, and the quit waits for
// the answers, a destroyed tracker's last batch included; a backend that does not answer is not
// waited for past the limit. The clock never moves: the wait is the event loop's.
TEST_F(EventTrackerTest, AQuitSendsWhatIsWaitingAndWaitsForTheAnswers) {
    bool failNext = true;
    http->setHandler([&](const HTTPRequest&) {
        if (std::exchange(failNext, false)) return FakeHTTPAdapter::makeResult(503, "");
        return FakeHTTPAdapter::makeResult(200, "{}");
    });
    auto tracker = makeTracker({.maxBatchSize = 2, .batchDelay = 5.0, .retryDelay = 30.0});
    std::vector<bool> delivered;
    tracker->send(numbered(1), [&](bool ok) { delivered.push_back(ok); });
    tracker->flush();
    http->runCompletions();  // refused for now: a 30 s pause
    for (int i = 2; i <= 3; ++i) tracker->send(numbered(i), [&](bool ok) { delivered.push_back(ok); });
    auto gone = makeTracker({});
    gone->send(numbered(10));
    gone.reset();  // its last batch is under way, unanswered

    EventTracker::sendAllBeforeQuit();
    EXPECT_EQ(batches(), (Batches{{"1"}, {"10"}, {"1", "2"}, {"3"}}));
    EXPECT_EQ(delivered, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(tracker->pendingCount(), 0);
    EXPECT_EQ(http->answeredCount(), 0u) << "every answer came within the wait";

    http->holdAnswers(true);
    tracker->send(numbered(4));
    EventTracker::sendAllBeforeQuit(std::chrono::milliseconds(50));
    EXPECT_EQ(http->heldCount(), 1u);  // sent, never answered
    EXPECT_EQ(tracker->pendingCount(), 1);
}

TEST_F(EventTrackerTest, RetryPausesStopGrowingAtTheirCap) {
    http->setHandler([](const HTTPRequest&) {
        return std::unexpected(HTTPAdapterError::transport("offline"));
    });
    auto tracker = makeTracker({.maxBatchSize = 1, .retryDelay = 2.0, .maxRetryDelay = 5.0});
    tracker->send(numbered(1));
    tracker->flush();
    std::vector<double> pauses;
    double waited = 0;
    for (std::size_t sent = 1; pauses.size() < 5 && waited < 60; waited += 0.5) {
        http->runCompletions();
        clock.advance(0.5);
        if (http->requests().size() > sent) {
            pauses.push_back(waited + 0.5);
            waited = -0.5;
            sent = http->requests().size();
        }
    }
    EXPECT_EQ(pauses, (std::vector<double>{2.0, 4.0, 5.0, 5.0, 5.0}));
    EXPECT_EQ(tracker->pendingCount(), 1);  // still waiting, never dropped for being retried
}

TEST_F(EventTrackerTest, FullQueueDropsTheOldestWaitingEvents) {
    http->holdAnswers(true);
    auto tracker = makeTracker({.maxBatchSize = 2, .batchDelay = 1.0, .maxQueuedEvents = 4});
    std::vector<QString> dropped;
    for (int i = 1; i <= 2; ++i) tracker->send(numbered(i));
    clock.flush();  // 1 and 2 are under way
    for (int i = 3; i <= 7; ++i)
        tracker->send(numbered(i), [&, i](bool ok) {
            if (!ok) dropped.push_back(QString::number(i));
        });
    EXPECT_EQ(dropped, (std::vector<QString>{"3", "4", "5"}));
    EXPECT_EQ(tracker->droppedCount(), 3);
    EXPECT_EQ(tracker->pendingCount(), 4);
    http->deliverNext(FakeHTTPAdapter::makeResult(200, "{}"));
    clock.flush();
    http->deliverNext(FakeHTTPAdapter::makeResult(200, "{}"));
    EXPECT_EQ(batches(), (Batches{{"1", "2"}, {"6", "7"}}));
}

// A refusal that a retry cannot help drops that batch only; a passing failure holds the queue
// until the batch gets through.
TEST_F(EventTrackerTest, RefusedBatchesAreDroppedAndPassingFailuresRetried) {
    const struct {
        int status;
        bool retried;
    } cases[] = {{400, false}, {401, false}, {403, false}, {404, false}, {413, false},
                 {408, true},  {429, true},  {500, true},  {503, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        http->clearRequests();
        // The first answer is the case's, every later one a success.
        http->setHandler([&, first = true](const HTTPRequest&) mutable {
            return FakeHTTPAdapter::makeResult(std::exchange(first, false) ? c.status : 200, "{}");
        });
        auto tracker = makeTracker({.maxBatchSize = 1, .batchDelay = 1.0, .retryDelay = 2.0});
        std::vector<bool> results;
        tracker->send(numbered(1), [&](bool ok) { results.push_back(ok); });
        tracker->send(numbered(2), [&](bool ok) { results.push_back(ok); });
        for (int step = 0; step < 4; ++step) {
            clock.advance(2.0);
            http->runCompletions();
        }
        if (c.retried) {
            EXPECT_EQ(results, (std::vector<bool>{true, true}));
            EXPECT_EQ(batches(), (Batches{{"1"}, {"1"}, {"2"}}));
            EXPECT_EQ(tracker->droppedCount(), 0);
        } else {
            EXPECT_EQ(results, (std::vector<bool>{false, true}));
            EXPECT_EQ(batches(), (Batches{{"1"}, {"2"}}));
            EXPECT_EQ(tracker->droppedCount(), 1);
        }
    }
}

// A batch refused with 401 (the backend forgot the token) is sent again after the token renewal;
// nothing overtakes it meanwhile. Without a new token, or refused again, it waits at the front of
// the queue until kFirstRenewalPause has passed, and then goes again.
TEST_F(EventTrackerTest, ABatchRefusedForItsTokenGoesAgainWithANewOne) {
    const struct {
        const char* name;
        bool renewed;
        int secondAnswer;   // to the batch sent again
        Batches before;     // sent before the pause
        const char* token;  // the batch taken goes with it
    } cases[] = {
        {"renewed", true, 200, {{"1"}, {"1"}, {"2"}}, "new-token"},
        {"refused again", true, 401, {{"1"}, {"1"}}, "new-token"},
        {"no new token", false, 200, {{"1"}}, "old-token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http->clearRequests();
        api->setAccessToken(QStringLiteral("old-token"));
        int answered = 0;
        http->setHandler([&](const HTTPRequest&) {
            const int status = ++answered == 1 ? 401 : answered == 2 ? c.secondAnswer : 200;
            return FakeHTTPAdapter::makeResult(status, "{}");
        });
        auto tracker = makeTracker({.maxBatchSize = 1, .batchDelay = 1.0});
        int renewals = 0;
        tracker->setTokenRenewal([&](std::function<void(bool)> done) {
            ++renewals;
            EXPECT_EQ(batches(), (Batches{{"1"}})) << "nothing goes while the token is renewed";
            if (c.renewed) api->setAccessToken(QStringLiteral("new-token"));
            done(c.renewed);
        });
        std::vector<bool> results;
        tracker->send(numbered(1), [&](bool ok) { results.push_back(ok); });
        tracker->send(numbered(2), [&](bool ok) { results.push_back(ok); });
        for (int step = 0; step < 6; ++step) {
            clock.advance(1.0);
            http->runCompletions();
        }
        EXPECT_EQ(batches(), c.before);
        EXPECT_EQ(tracker->droppedCount(), 0);
        clock.advance(EventTracker::kFirstRenewalPause);
        for (int step = 0; step < 4; ++step) {
            clock.advance(1.0);
            http->runCompletions();
        }
        EXPECT_EQ(renewals, 1) << "the batch taken after the pause needed none";
        EXPECT_EQ(results, (std::vector<bool>{true, true}));
        EXPECT_EQ(tracker->droppedCount(), 0);
        EXPECT_EQ(http->requests().back().headers.value(QStringLiteral("Authorization")),
                  QStringLiteral("Bearer ") + QLatin1String(c.token));
    }
}

// An analytics path that refuses every token for ever: a handful of sign-ins an hour at most,
// and the events wait within the queue's bound (the oldest dropped beyond it); once the backend
// takes them again, the ones kept go.
TEST_F(EventTrackerTest, AnalyticsRefusedForEverCostAHandfulOfSignInsAnHour) {
    bool refusing = true;
    http->setHandler([&](const HTTPRequest&) {
        return FakeHTTPAdapter::makeResult(refusing ? 401 : 200, "{}");
    });
    auto tracker = makeTracker({.maxBatchSize = 20, .batchDelay = 5.0, .maxQueuedEvents = 100});
    std::vector<double> signIns;  // minutes since the start
    const double start = clock.now();
    tracker->setTokenRenewal([&](std::function<void(bool)> done) {
        signIns.push_back((clock.now() - start) / 60.0);
        done(true);  // a new token, which the backend refuses too
    });
    int sent = 0;
    for (int minute = 0; minute < 120; ++minute) {
        for (int i = 0; i < 10; ++i) tracker->send(numbered(++sent));
        for (int second = 0; second < 60; second += 5) {
            clock.advance(5.0);
            http->runCompletions();
        }
    }
    const auto inHour = [&](int hour) {
        return std::count_if(signIns.begin(), signIns.end(),
                             [hour](double m) { return m >= hour * 60 && m < (hour + 1) * 60; });
    };
    EXPECT_GE(inHour(0), 2);
    EXPECT_LE(inHour(0), 5);
    EXPECT_LE(inHour(1), 2);
    EXPECT_EQ(tracker->pendingCount(), 100);
    EXPECT_EQ(tracker->droppedCount(), sent - 100);

    refusing = false;
    const std::size_t before = http->requests().size();
    clock.advance(EventTracker::kLongestRenewalPause);
    for (int step = 0; step < 20; ++step) {
        clock.advance(5.0);
        http->runCompletions();
    }
    EXPECT_EQ(tracker->pendingCount(), 0);
    EXPECT_EQ(tracker->droppedCount(), sent - 100);
    int delivered = 0;
    for (std::size_t i = before; i < http->requests().size(); ++i)
        delivered +=
            FakeHTTPAdapter::jsonBody(http->requests()[i]).value("events").toArray().size();
    EXPECT_EQ(delivered, 100);
}

TEST_F(EventTrackerTest, EachKindOfRefusalIsLoggedOnce) {
    static QStringList warnings;
    warnings.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtWarningMsg && QByteArray(context.category) == "tarsio.core.analytics")
                warnings << message;
        });
    int answered = 0;
    http->setHandler([&](const HTTPRequest&) {
        const int statuses[] = {401, 401, 403, 401};
        return FakeHTTPAdapter::makeResult(
            statuses[answered++ % 4],
            R"({"error":{"message":"Missing or invalid access token."}})");
    });
    auto tracker = makeTracker({.maxBatchSize = 1});
    for (int i = 1; i <= 4; ++i) tracker->send(numbered(i));
    for (int step = 0; step < 4; ++step) {
        clock.flush();
        http->runCompletions();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(answered, 4);
    EXPECT_EQ(tracker->droppedCount(), 4);
    ASSERT_EQ(warnings.size(), 2);  // one for 401, one for 403
    EXPECT_TRUE(warnings[0].contains("Missing or invalid access token."))
        << warnings[0].toStdString();
}

TEST_F(EventTrackerTest, WaitingEventsGoOutWhenTheTrackerIsDestroyed) {
    http->holdAnswers(true);
    auto tracker = makeTracker({.maxBatchSize = 10, .batchDelay = 5.0});
    tracker->send(numbered(1));
    tracker->send(numbered(2));
    tracker.reset();
    EXPECT_EQ(batches(), (Batches{{"1", "2"}}));
    clock.advance(10);
    EXPECT_EQ(http->requests().size(), 1u);

    // Nothing else holds the adapter now; it stays until the batch is answered, then goes.
    const std::weak_ptr<FakeHTTPAdapter> adapter = http;
    FakeHTTPAdapter& held = *http;
    api.reset();
    http.reset();
    ASSERT_FALSE(adapter.expired());
    EventTracker::sendAllBeforeQuit(std::chrono::milliseconds(0));
    ASSERT_FALSE(adapter.expired()) << "let go before its answer";
    EXPECT_EQ(held.deliver(), 1);
    EventTracker::sendAllBeforeQuit(std::chrono::milliseconds(0));
    EXPECT_TRUE(adapter.expired());
}

// The session ends while a batch is on its way: the last batch carries only the events that were
// still waiting, each once; the batch under way is not posted again, neither by the teardown nor
// by the quit that follows, and its own answer sends nothing more.
TEST_F(EventTrackerTest, TeardownSendsWhatWaitsButNothingAlreadyUnderWay) {
    http->holdAnswers(true);
    auto tracker = makeTracker({.maxBatchSize = 2, .batchDelay = 5.0});
    for (int i = 1; i <= 3; ++i) tracker->send(numbered(i));
    clock.flush();  // a full batch goes at once
    ASSERT_EQ(batches(), (Batches{{"1", "2"}}));
    tracker->send(numbered(4));
    tracker.reset();
    EXPECT_EQ(batches(), (Batches{{"1", "2"}, {"3", "4"}}));

    EventTracker::sendAllBeforeQuit(std::chrono::milliseconds(0));
    EXPECT_EQ(http->deliver(), 2);
    clock.advance(60);
    EventTracker::sendAllBeforeQuit(std::chrono::milliseconds(0));
    EXPECT_EQ(batches(), (Batches{{"1", "2"}, {"3", "4"}}));
}

TEST(EventTrackerEvent, CasesCarryTheirPayloadInOrder) {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const struct {
        Event event;
        Event::Kind kind;
        const char* name;
        QJsonObject properties;
    } cases[] = {
        {Event::screenShown("s", EventTracker::Screen::noLiveShowScreen),
         Event::Kind::screenShown,
         "screen_shown",
         {{"show_id", "s"}, {"screen", "no_live_show_screen"}}},
        {Event::initializationError("", "API Initialization.login", ""),
         Event::Kind::initializationError,
         "initialization_error",
         {{"show_id", ""}, {"message", "API Initialization.login"}, {"latency", ""}}},
        {Event::catalogShown("s", "c", "Deals", true),
         Event::Kind::catalogShown,
         "catalog_shown",
         {{"show_id", "s"},
          {"collection_id", "c"},
          {"collection_name", "Deals"},
          {"expanded", true}}},
        {Event::chatMessageSent("s", "hi", "c", "n"),
         Event::Kind::chatMessageSent,
         "chat_message_sent",
         {{"show_id", "s"}, {"text", "hi"}, {"collection_id", "c"}, {"collection_name", "n"}}},
        {Event::likeTapped("s", "c", "n", "12 ms"),
         Event::Kind::likeTapped,
         "like_tapped",
         {{"show_id", "s"},
          {"collection_id", "c"},
          {"collection_name", "n"},
          {"latency", "12 ms"}}},
        {Event::shareTapped("s", "c", "n", ""),
         Event::Kind::shareTapped,
         "share_tapped",
         {{"show_id", "s"}, {"collection_id", "c"}, {"collection_name", "n"}, {"latency", ""}}},
        {Event::sessionDuration("s", start, start.addSecs(90)),
         Event::Kind::sessionDuration,
         "session_duration",
         {{"show_id", "s"},
          {"start", "2023-11-14T22:13:20.000Z"},
          {"end", "2023-11-14T22:14:50.000Z"},
          {"duration", 90}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.event.kind(), c.kind);
        EXPECT_EQ(c.event.name(), c.name);
        EXPECT_EQ(c.event.properties(), c.properties);
    }
}
