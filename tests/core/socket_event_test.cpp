// Events read in place: the client's fast path (simdjson) against its Qt JSON parser, and what a
// listener can rely on when it reads an event without building Qt JSON values.
#include "support/fake_socket.h"

#include "src/socket/event_parser.h"
#include "src/socket/packet.h"

#include <tarsio/core/socket_manager.h>
#include <tarsio/platform/scheduler.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <vector>

namespace tarsio::core {
namespace {

using platform::ManualClock;
using test::FakeSocketServer;

// Each packet read by both parsers. `fast`: the fast path takes it (else it is left to
// parsePacket); either way the client must end up with what parsePacket makes of it.
struct ParserCase {
    // Shown by SCOPED_TRACE, so a failing expectation names its case.
    const char* name;
    // A UTF-16 literal: characters above U+FFFF reach the parsers as surrogate pairs, and raw
    // characters such as U+0001 or U+FFFD go in unescaped.
    const char16_t* packet;
    // Compared with whether parser.parse returned a value; only the cases marked true are then
    // checked against the Qt path.
    bool fast;
};

// A case marked false checks only that the fast path declines it. The Qt result for such a packet
// is checked elsewhere, as in the dispatch test below, or not at all.
const ParserCase kParserCases[] = {
    {"a chat line", uR"(2["chat_message",{"sender_id":"u1","message":"Hi \u00e9 🔥","name":"Ann"}])", true},
    {"several arguments of every kind", uR"(2["e",1,-2.5,true,false,null,"x",[1,[2]],{"a":{}}])", true},
    {"a packet id", uR"(217["e",{}])", true},
    {"no arguments", uR"(2["e"])", true},
    {"a key twice (the last counts)", uR"(2["e",{"a":1,"b":2,"a":"last"}])", true},
    {"an integer beyond 64 bits signed", uR"(2["e",12345678901234567890])", true},
    {"an escaped surrogate pair", uR"(2["e","\ud83d\ude00"])", true},
    {"-0 (an integer to Qt)", uR"(2["e",-0])", true},
    {"whole numbers written as decimals (integers to Qt)",
     uR"(2["e",1.0,-1e5,123456789012345670.0,9.2e18,9.3e18,-9.3e18])", true},
    {"keys in U+E000-U+FFFF, characters above U+FFFF in values",
     uR"(2["e",{"！":"😀","é":["\ud83d\ude00"],"a":{"\uff01":1,"z":2}}])", true},
    {"a key above U+FFFF beside one in U+E000-U+FFFF (Qt orders them by code point)",
     uR"(2["e",{"😀":1,"！":2}])", false},
    {"an escaped key above U+FFFF beside a raw one in U+E000-U+FFFF",
     u"2[\"\",{\"\\ud83d\\ude0d\":\"\",\"\uFFFD\":\"\"}]", false},
    {"such keys in a nested object", uR"(2["e",[{"a":{"x😀":1,"x！":2}}]])", false},
    {"a zero written as a decimal", uR"(2["e",0.0])", false},
    {"a number that rounds to zero (Qt refuses it)", uR"(2["e",1e-400])", false},
    {"a number beyond a double (both refuse it)", uR"(2["e",1e400])", false},
    {"an integer beyond 64 bits unsigned", uR"(2["e",123456789012345678901234567890])", false},
    {"a lone escaped surrogate (Qt keeps it)", uR"(2["e","\ud800"])", false},
    {"an unknown escape (Qt takes it)", uR"(2["e","\x"])", false},
    {"a raw control character (Qt takes it)", u"2[\"e\",\"a\u0001\"]", false},
    {"a trailing second value", uR"(2["e"]["f"])", false},
    {"a truncated payload", uR"(2["e",{"a":)", false},
    {"a name that is not text", uR"(2[1,"e"])", false},
    {"an empty array", uR"(2[])", false},
    {"a namespace", uR"(2/chat,["e",1])", false},
    {"an id of 16 digits", uR"(21234567890123456["e"])", false},
    {"another packet type", uR"(3["e"])", false},
};

// A value as written out and as held: an integer and a double of one value differ.
QString held(const QJsonValue& value) {
    // QJsonDocument takes only an array or an object, so the value is wrapped in a one-element
    // array. The variant's type name is appended, so two values that print alike but are held as
    // different kinds still differ.
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)) +
           u' ' + QString::fromLatin1(value.toVariant().typeName());
}

TEST(SocketEventParser, TakesOnlyWhatQtsParserReadsTheSame) {
    wire::EventParser parser;
    for (const auto& c : kParserCases) {
        SCOPED_TRACE(c.name);
        const QString packet = QString::fromUtf16(c.packet);
        // Without recovery, so a trailing text stays an ordinary argument.
        const auto fast = parser.parse(packet, false);
        EXPECT_EQ(fast.has_value(), c.fast);
        if (!fast) continue;
        const auto slow = wire::parsePacket(packet);
        // The reference must be a default-namespace event; ASSERT here ends the whole loop, not
        // just this case.
        ASSERT_TRUE(slow && slow->type == wire::PacketType::event && slow->nsp == u"/");
        const wire::ServerEvent expected = wire::readEvent(*slow, false);
        // The event is read and compared within this iteration, before the reused parser takes the
        // next packet.
        const SocketEvent event = SocketEvent::inFrame(fast->name, fast->array, fast->count);
        EXPECT_EQ(event.name, expected.name);
        EXPECT_EQ(event.argumentCount(), expected.arguments.size());
        for (qsizetype i = 0; i < expected.arguments.size(); ++i) {
            // Streams the index, so a failure names the argument that differs.
            EXPECT_EQ(held(event.argument(i).toJson()), held(expected.arguments.at(i))) << i;
        }
        // Also checks the QJsonArray the event builds as a whole, beside the per-argument checks
        // above.
        EXPECT_EQ(event.arguments(), expected.arguments);
    }
}

// Qt accepts exactly 1022 nested arrays here and refuses 1023. The fast path may refuse either,
// but it may take only what Qt takes.
TEST(SocketEventParser, DepthIsRefusedWhereQtRefusesIt) {
    wire::EventParser parser;
    // With the event's own array and the parsers' wrapper, 1022 nested arrays are 1024 levels.
    for (const int nested : {1022, 1023}) {
        // For nested = 2 this builds 2["e",[[]]].
        const QString packet = QStringLiteral("2[\"e\",") + QString(nested, u'[') +
                               QString(nested, u']') + u']';
        const bool qtTakes = wire::parsePacket(packet).has_value();
        const auto fast = parser.parse(packet, false);
        // Pins Qt's own limit, so the depth arithmetic in the comment above stays true.
        EXPECT_EQ(qtTakes, nested == 1022) << nested;
        if (fast) {
            EXPECT_TRUE(qtTakes) << nested;
        }
    }
}

TEST(SocketEventParser, TheRecoveryOffsetComesOffOnlyWhenItIsText) {
    wire::EventParser parser;
    // The last argument is text, so it is split off as the offset and only the object is counted.
    const auto offered = parser.parse(uR"(2["e",{"n":1},"17-3"])", true);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->offset, std::optional<QString>(QStringLiteral("17-3")));
    EXPECT_EQ(offered->count, 1);
    // A numeric last argument is not an offset: both arguments stay and the count is 2.
    const auto notText = parser.parse(uR"(2["e",{"n":1},17])", true);
    ASSERT_TRUE(notText);
    EXPECT_FALSE(notText->offset);
    EXPECT_EQ(notText->count, 2);
    // With no arguments at all, there is nothing to take as an offset; the name is never one.
    const auto noArguments = parser.parse(uR"(2["e"])", true);
    ASSERT_TRUE(noArguments);
    EXPECT_FALSE(noArguments->offset);
    // Without recovery a last text is an argument like any other.
    const auto plain = parser.parse(uR"(2["e","17-3"])", false);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->offset);
    EXPECT_EQ(plain->count, 1);
}

// Reads in place follow json.h's strict kinds, on a parsed frame and on Qt values alike.
TEST(SocketValue, ReadsFollowTheStrictKindsOnBothSources) {
    // "a" is written twice on purpose: nine keys are written, eight are distinct, and the later
    // value, 2, is the one read.
    const QString packet = QStringLiteral(
        R"(2["e",{"text":"a","number":2.5,"count":41,"big":3000000000,"flag":true,"none":null,)"
        R"("list":[1,"two"],"a":1,"a":2}])");
    wire::EventParser parser;
    const auto fast = parser.parse(packet, false);
    ASSERT_TRUE(fast);
    const SocketEvent inFrame = SocketEvent::inFrame(fast->name, fast->array, fast->count);
    // Rebuilds the same payload as Qt values, so one set of checks runs against both the in-frame
    // source and the Qt-backed source.
    const SocketEvent built(QStringLiteral("e"), QJsonArray{inFrame.object()});
    for (const SocketEvent* event : {&inFrame, &built}) {
        const SocketValue payload = event->payload();
        EXPECT_TRUE(payload.isObject());
        EXPECT_EQ(payload["text"].string(), std::optional<QString>(QStringLiteral("a")));
        EXPECT_FALSE(payload["number"].string());
        EXPECT_EQ(payload["number"].number(), std::optional<double>(2.5));
        // 2.5 is not whole, so no integer read succeeds.
        EXPECT_FALSE(payload["number"].integer<int>());
        EXPECT_EQ(payload["count"].integer<int>(), std::optional<int>(41));
        // 3000000000 is above the int maximum of 2147483647, so only the 64-bit read gives it.
        EXPECT_FALSE(payload["big"].integer<int>());
        EXPECT_EQ(payload["big"].integer<qint64>(), std::optional<qint64>(3000000000));
        EXPECT_EQ(payload["flag"].boolean(), std::optional<bool>(true));
        EXPECT_EQ(payload["none"].kind(), SocketValue::Kind::null);
        EXPECT_FALSE(payload["none"].string());
        EXPECT_TRUE(payload["missing"].isUndefined());
        // Indexing into a string gives undefined rather than failing.
        EXPECT_TRUE(payload["text"]["deeper"].isUndefined());
        EXPECT_EQ(payload["list"].size(), 2);
        EXPECT_EQ(payload["list"].at(1).string(), std::optional<QString>(QStringLiteral("two")));
        // The list has two elements, so index 2 is past the end.
        EXPECT_TRUE(payload["list"].at(2).isUndefined());
        EXPECT_EQ(payload["a"].integer<int>(), std::optional<int>(2));
        EXPECT_EQ(payload.size(), 8);  // "a" once
        // The event has a single argument, so index 1 is undefined.
        EXPECT_TRUE(event->argument(1).isUndefined());
    }
}

// Each test starts connected. SetUp flushes the clock so the fake server's handshake completes,
// and it stops the test if the handshake does not.
class SocketEventDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        manager->connect();
        clock.flush();
        ASSERT_EQ(manager->status(), SocketStatus::connected);
    }
    ManualClock clock;
    FakeSocketServer server;
    // Initialized from server, so server must stay declared before it; destruction runs in
    // reverse, so the manager goes first.
    std::shared_ptr<SocketManager> manager = server.makeManager(QStringLiteral("token"));
};

TEST_F(SocketEventDispatch, ACopyKeptAfterTheListenerHoldsItsOwnValues) {
    std::vector<SocketEvent> kept;
    // Copies outlive the delivery; the second inject must not change what the first copy reads.
    manager->on(QStringLiteral("chat_message"), [&](const SocketEvent& e) { kept.push_back(e); });
    server.inject(QStringLiteral("chat_message"), QJsonObject{{QStringLiteral("message"), QStringLiteral("first")}});
    server.inject(QStringLiteral("chat_message"), QJsonObject{{QStringLiteral("message"), QStringLiteral("second")}});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].payload()["message"].string(), std::optional<QString>(QStringLiteral("first")));
    // Reads the second copy through the Qt object view instead of payload(), so both kinds of read
    // are covered.
    EXPECT_EQ(kept[1].object().value(u"message"), QStringLiteral("second"));
}

TEST_F(SocketEventDispatch, AFrameArrivingInsideAListenerLeavesTheEventBeingReadIntact) {
    std::vector<QString> read;
    manager->on(QStringLiteral("outer"), [&](const SocketEvent& e) {
        // The transport hands over the next frame before this listener returns.
        server.inject(QStringLiteral("inner"), QJsonObject{{QStringLiteral("text"), QStringLiteral("inner")}});
        read.push_back(e.payload()["text"].string().value_or(QStringLiteral("?")));
        // Reads the same payload through the Qt array, after the inner frame has been handled.
        read.push_back(e.arguments().first().toObject().value(u"text").toString());
    });
    manager->on(QStringLiteral("inner"), [&](const SocketEvent& e) {
        read.push_back(e.payload()["text"].string().value_or(QStringLiteral("?")));
    });
    // The outer event's later listener still has its turn after the inner event's delivery.
    manager->on(QStringLiteral("outer"), [&](const SocketEvent& e) {
        read.push_back(QStringLiteral("then ") + e.payload()["text"].string().value_or(QStringLiteral("?")));
    });
    server.inject(QStringLiteral("outer"), QJsonObject{{QStringLiteral("text"), QStringLiteral("outer")}});
    // Order: inner (nested delivery), outer twice from the first listener, then the second outer
    // listener.
    EXPECT_EQ(read, (std::vector<QString>{QStringLiteral("inner"), QStringLiteral("outer"),
                                          QStringLiteral("outer"), QStringLiteral("then outer")}));
}

TEST_F(SocketEventDispatch, PacketsTheFastPathLeavesAreReadAsBefore) {
    std::vector<QJsonArray> seen;
    manager->on(QStringLiteral("e"), [&](const SocketEvent& e) { seen.push_back(e.arguments()); });
    // Both a lone surrogate and 0.0 make the fast path decline, so Qt's parser reads this frame.
    server.sendFrame(QStringLiteral(R"(42["e","\ud800",0.0])"));  // read by Qt's parser
    // Neither parser accepts it, so it is dropped. It is the one frame counted at the end.
    server.sendFrame(QStringLiteral(R"(42["e",1e-400])"));        // refused by it
    server.sendFrame(QStringLiteral(R"(42["e",{"a":1,"a":2}])"));  // read by the fast path
    ASSERT_EQ(seen.size(), 2u);
    // 0.0 stays a double, and the lone surrogate is kept as the single code unit 0xD800.
    EXPECT_EQ(seen[0], (QJsonArray{QString(QChar(0xD800)), 0.0}));
    // The duplicate key collapses to its last value, as on the Qt path.
    EXPECT_EQ(seen[1], (QJsonArray{QJsonObject{{QStringLiteral("a"), 2}}}));
    EXPECT_EQ(manager->droppedFrameCount(), 1);
}

}  // namespace
}  // namespace tarsio::core
