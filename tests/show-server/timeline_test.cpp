// The show's timeline: the file format, the demo show, and events for one user. Playback of the
// whole demo show is in core_clients_test.cpp.
#include "show_server_fixture.h"

#include <QSet>

namespace tarsio::showserver::test {
namespace {

// Wraps raw, comma-separated event objects in a whole timeline document with a minimal show
// object; nothing is checked here, so `timelineWith(R"({"at":1,"event":"x"})")` yields
// `{"show":{"id":"s","name":"S"},"events":[{"at":1,"event":"x"}]}`.
QByteArray timelineWith(const QByteArray& events, const QByteArray& show = R"({"id":"s","name":"S"})") {
    return "{\"show\":" + show + ",\"events\":[" + events + "]}";
}

// Each case must fail to parse, and its error must contain the reason as a substring, so a reason
// can be a fragment such as "starts_in" that only checks which field is named.
TEST(TimelineFormat, RefusesMalformedTimelinesWithTheReason) {
    const struct {
        const char* name;
        QByteArray json;
        const char* reason;
    } cases[] = {
        {"not JSON", "{", "not JSON"},
        {"no show", R"({"events":[]})", "\"show\" must be an object"},
        {"logo as number", R"({"app":{"logo_url":1},"show":{"id":"s","name":"S"}})", "app: \"logo_url\" must be a text"},
        {"show without id", R"({"show":{"name":"S"}})", "show: \"id\" must be a text"},
        {"negative lead time", R"({"show":{"id":"s","name":"S","starts_in":-1}})", "starts_in"},
        {"event without time", timelineWith(R"({"event":"finish_show"})"), "events[0]: \"at\""},
        {"negative time", timelineWith(R"({"at":-2,"event":"finish_show"})"), "events[0]: \"at\""},
        {"unnamed event", timelineWith(R"({"at":1,"event":""})"), "\"event\" must be a non-empty text"},
        {"payload not an object", timelineWith(R"({"at":1,"event":"x","data":[1]})"), "\"data\" must be an object"},
        {"like count as text", timelineWith(R"({"at":1,"event":"like_count","data":{"like_count":"12"}})"),
         "\"like_count\" must be an integer"},
        {"fractional viewers",
         timelineWith(R"({"at":1,"event":"active_live_users","data":{"active_live_users":1.5}})"),
         "must be an integer"},
        {"chat without name",
         timelineWith(R"({"at":1,"event":"chat_message","data":{"sender_id":"a","message":"m"}})"),
         "\"name\" must be a text"},
        {"question without correct answer",
         timelineWith(R"({"at":1,"event":"TRIGGER_QUESTION","data":{"question":{"id":"q","text":"t","answers":[],"correct_answers":[]}}})"),
         "\"correct_answers\" must be a non-empty array"},
        {"answer id as number",
         timelineWith(R"({"at":1,"event":"TRIGGER_QUESTION","data":{"question":{"id":"q","text":"t","answers":[{"id":1,"text":"a"}],"correct_answers":["1"]}}})"),
         "\"id\" must be a text"},
        {"pinned text at the top",
         timelineWith(R"({"at":1,"event":"pin_message","data":{"message":"m"}})"), "\"pin_message\" must be"},
        {"voucher without title",
         timelineWith(R"({"at":1,"event":"user_won_voucher","data":{"id":"v","code":"c","description":"d"}})"),
         "\"title\" must be a text"},
        {"collection as array",
         timelineWith(R"({"at":1,"event":"collection_update","data":{"active_collection":[]}})"),
         "\"active_collection\" must be an object"},
        {"price as text",
         timelineWith(R"({"at":1,"event":"collection_update","data":{"active_collection":{"id":"c","name":"n","products":[{"id":"p","title":"t","price":"9"}]}}})"),
         "\"price\" must be a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto timeline = parseTimeline(c.json);
        // An ASSERT returns from the whole test body, so one case that parses stops the loop
        // before `error()` is read on a value that has none; later cases are then not run.
        ASSERT_FALSE(timeline.has_value());
        // The reasons are ASCII literals, hence fromLatin1; the full error text is streamed out
        // when the substring is absent.
        EXPECT_TRUE(timeline.error().contains(QString::fromLatin1(c.reason))) << timeline.error().toStdString();
    }
}

TEST(TimelineFormat, SortsEventsByTimeKeepingFileOrderForTies) {
    // The events are given as b(5), a(1), c(5), first(0); the expected order first, a, b, c puts b
    // before c because equal times keep the file order.
    const auto timeline = parseTimeline(timelineWith(
        R"({"at":5,"event":"b"},{"at":1,"event":"a","user_id":"u"},{"at":5,"event":"c"},{"at":0,"event":"first"})",
        R"({"id":"s","name":"S","starts_in":3})"));
    ASSERT_TRUE(timeline.has_value()) << timeline.error().toStdString();
    QStringList order;
    for (const TimelineEntry& e : timeline->entries) order << e.event;
    ASSERT_EQ(order, (QStringList{"first", "a", "b", "c"}));
    // After sorting, index 1 is "a", the only event with a "user_id", which must reach `userId`.
    EXPECT_EQ(timeline->entries[1].userId, QStringLiteral("u"));
    // "starts_in" is taken out of the show object into `startsIn`, so the show sent on no longer
    // carries it.
    EXPECT_DOUBLE_EQ(timeline->startsIn, 3.0);
    EXPECT_FALSE(timeline->show.contains(QStringLiteral("starts_in")));
}

TEST(TimelineFormat, TheDemoShowHasEveryKindOfEvent) {
    // The demo is read from the Qt resource path, not from disk.
    const auto demo = loadTimeline(QStringLiteral(":/tarsio-show-server/timelines/demo.json"));
    ASSERT_TRUE(demo.has_value()) << demo.error().toStdString();
    EXPECT_GT(demo->startsIn, 0.0);
    QMap<QString, int> counts;
    for (const TimelineEntry& e : demo->entries) counts[e.event]++;
    // The demo must hold exactly three questions, while the other kinds need only be present at
    // least once.
    EXPECT_EQ(counts.value(QStringLiteral("TRIGGER_QUESTION")), 3);
    EXPECT_GE(counts.value(QStringLiteral("chat_message")), 3);
    for (const char* event : {"active_live_users", "like_count", "pin_message", "user_won_voucher",
                              "collection_update"}) {
        EXPECT_GE(counts.value(QLatin1String(event)), 1) << event;
    }
    ASSERT_FALSE(demo->entries.empty());
    // The last entry after sorting must end the show.
    EXPECT_EQ(demo->entries.back().event, QStringLiteral("finish_show"));
    // Viewers and likes only rise.
    for (const char* counter : {"active_live_users", "like_count"}) {
        // Starting at -1 and requiring each value to be strictly greater means a repeated figure
        // fails as much as a falling one.
        qint64 last = -1;
        for (const TimelineEntry& e : demo->entries) {
            if (e.event != QLatin1String(counter)) continue;
            const qint64 value = e.data.value(QLatin1String(counter)).toInteger();
            EXPECT_GT(value, last) << counter;
            last = value;
        }
    }
    // Each question's correct answer is one of its answers.
    for (const TimelineEntry& e : demo->entries) {
        if (e.event != QLatin1String("TRIGGER_QUESTION")) continue;
        const QJsonObject q = e.data.value(QStringLiteral("question")).toObject();
        QSet<QString> ids;
        for (const QJsonValue& a : q.value(QStringLiteral("answers")).toArray()) {
            ids.insert(a.toObject().value(QStringLiteral("id")).toString());
        }
        // The answer ids go into a set, so a duplicate id would make the size less than three.
        EXPECT_EQ(ids.size(), 3);
        // Only the first correct answer is checked; parsing refuses an empty "correct_answers", so
        // `first()` has an element.
        EXPECT_TRUE(ids.contains(q.value(QStringLiteral("correct_answers")).toArray().first().toString()));
    }
}

// An empty subclass that only gives these fixture tests their own suite name.
class TimelinePlayback : public ShowServerFixture {};

TEST_F(TimelinePlayback, TargetedEventsReachOnlyTheirUserAndStartCanBeForced) {
    // The voucher, at 2 seconds, is meant for "winner" alone; the like count of 5, at 3 seconds,
    // goes to everyone.
    auto timeline = parseTimeline(timelineWith(
        R"({"at":2,"event":"user_won_voucher","user_id":"winner","data":{"id":"v","code":"WIN","title":"t","description":"d"}},
           {"at":3,"event":"like_count","data":{"like_count":5}})"));
    ASSERT_TRUE(timeline.has_value());
    ShowServerOptions options;
    options.timeline = *timeline;
    // The timeline runs from server start, with no wait for a trigger, which `timelineStarted()`
    // then confirms.
    options.startTimelineOnStart = true;
    startServer(options);
    EXPECT_TRUE(server->timelineStarted());

    login(QStringLiteral("winner"));
    auto winner = registeredSocket(QStringLiteral("winner"));
    login(QStringLiteral("other"));
    auto other = registeredSocket(QStringLiteral("other"));
    // A viewer's like counts on top of the scripted figures.
    ASSERT_EQ(authed("POST", QStringLiteral("v1/shows/s/like")).data().toObject().value(QStringLiteral("like_count")).toInt(), 1);
    // Moving the manual clock 3 seconds passes both scripted events at once.
    clock.advance(3.0);
    // Two "like_count" events are awaited: the one from the viewer's like and the scripted one.
    ASSERT_TRUE(waitUntil([&] { return other->eventNames().count(QStringLiteral("like_count")) == 2; }));
    ASSERT_TRUE(waitUntil([&] { return winner->eventNames().count(QStringLiteral("like_count")) == 2; }));
    EXPECT_EQ(winner->eventNames(),
              (QStringList{"connection", "registration_ack", "like_count", "user_won_voucher", "like_count"}));
    EXPECT_EQ(other->eventNames(), (QStringList{"connection", "registration_ack", "like_count", "like_count"}));
    // The scripted figure 5 plus the viewer's 1 like gives 6.
    EXPECT_EQ(other->events().last().at(1).toObject().value(QStringLiteral("like_count")).toInt(), 6);
}

}  // namespace
}  // namespace tarsio::showserver::test
