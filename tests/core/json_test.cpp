#include <tarsio/core/http.h>
#include <tarsio/core/json.h>

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <limits>

using namespace tarsio::core;

namespace {

QJsonObject parse(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

struct Pin {
    QString message;
    static constexpr auto fields = tarsio::core::fields(requiredField("message", &Pin::message));
};

struct Item {
    QString id;
    double price = 0;
    static constexpr auto fields =
        tarsio::core::fields(field("id", &Item::id), field("price", &Item::price));
};

struct Group {
    QString id;
    std::vector<Item> items;
    static constexpr auto fields =
        tarsio::core::fields(field("id", &Group::id), field("items", &Group::items));
};

// A model that uses every member kind the mapper offers.
struct Show {
    QString id = QStringLiteral("default-id");
    std::optional<QString> showAt;
    bool isDone = false;
    double price = 1.5;
    int count = 7;
    std::int64_t big = 0;
    std::optional<QDateTime> startsAt;
    std::shared_ptr<Group> group;
    std::optional<Pin> pin;
    QList<QString> tags;
    QJsonValue extra;

    static constexpr auto fields = tarsio::core::fields(
        field("id", &Show::id), field("show_at", &Show::showAt), field("is_done", &Show::isDone),
        field("price", &Show::price), field("count", &Show::count), field("big", &Show::big),
        field("starts_at", &Show::startsAt), field("group", &Show::group), field("pin", &Show::pin),
        field("tags", &Show::tags), field("extra", &Show::extra));
};

}  // namespace

// The mapping rules: a field takes a value only when the key is present and the value has the
// field's kind; missing keys, nulls and other kinds leave the default.
TEST(JSONMapper, FieldTakesOnlyItsOwnKind) {
    struct Case {
        const char* json;
        std::function<void(const Show&)> check;
    };
    const Case cases[] = {
        {R"({})",
         [](const Show& s) {
             EXPECT_EQ(s.id, "default-id");
             EXPECT_FALSE(s.showAt);
             EXPECT_FALSE(s.isDone);
             EXPECT_EQ(s.price, 1.5);
             EXPECT_EQ(s.count, 7);
             EXPECT_FALSE(s.group);
             EXPECT_FALSE(s.pin);
             EXPECT_TRUE(s.tags.isEmpty());
         }},
        {R"({"id":"s1","show_at":"x","is_done":true,"price":9.25,"count":3})",
         [](const Show& s) {
             EXPECT_EQ(s.id, "s1");
             EXPECT_EQ(s.showAt, "x");
             EXPECT_TRUE(s.isDone);
             EXPECT_EQ(s.price, 9.25);
             EXPECT_EQ(s.count, 3);
         }},
        {R"({"id":42,"show_at":null,"is_done":1,"price":"9.25","count":"3"})",
         [](const Show& s) {
             EXPECT_EQ(s.id, "default-id");  // a numeric id maps to nothing
             EXPECT_FALSE(s.showAt);
             EXPECT_FALSE(s.isDone);   // no number-to-flag conversion
             EXPECT_EQ(s.price, 1.5);  // a price sent as text keeps the default
             EXPECT_EQ(s.count, 7);
         }},
        {R"({"id":null,"is_done":"true","price":null,"count":null})",
         [](const Show& s) {
             EXPECT_EQ(s.id, "default-id");
             EXPECT_FALSE(s.isDone);
             EXPECT_EQ(s.price, 1.5);
         }},
        // Integers: whole and within range only.
        {R"({"count":3.5,"big":9007199254740992})",
         [](const Show& s) {
             EXPECT_EQ(s.count, 7);
             EXPECT_EQ(s.big, 9007199254740992LL);
         }},
        {R"({"count":2147483648,"big":1e19})",
         [](const Show& s) {
             EXPECT_EQ(s.count, 7);
             EXPECT_EQ(s.big, 0);
         }},
        {R"({"count":-2147483648})", [](const Show& s) { EXPECT_EQ(s.count, -2147483648LL); }},
        // Nested objects: built only from an object the nested model accepts.
        {R"({"group":{"id":"g","items":[{"id":"a","price":2},{"id":"b"}]}})",
         [](const Show& s) {
             ASSERT_TRUE(s.group);
             EXPECT_EQ(s.group->id, "g");
             ASSERT_EQ(s.group->items.size(), 2u);
             EXPECT_EQ(s.group->items[0].price, 2);
             EXPECT_EQ(s.group->items[1].id, "b");
             EXPECT_EQ(s.group->items[1].price, 0);
         }},
        {R"({"group":[{"id":"g"}]})", [](const Show& s) { EXPECT_FALSE(s.group); }},
        {R"({"group":"g"})", [](const Show& s) { EXPECT_FALSE(s.group); }},
        {R"({"group":{"id":"g"}})",
         [](const Show& s) {
             ASSERT_TRUE(s.group);
             EXPECT_TRUE(s.group->items.empty());
         }},
        {R"({"group":{"items":{"id":"a"}}})",
         [](const Show& s) {
             ASSERT_TRUE(s.group);
             EXPECT_TRUE(s.group->items.empty());  // not an array: the list keeps its default
         }},
        // A list takes the elements of its kind and skips the others, in array order.
        {R"({"group":{"items":[{"id":"a"},5,"x",{"id":"b"}]},"tags":["t1",2,"t2"]})",
         [](const Show& s) {
             ASSERT_EQ(s.group->items.size(), 2u);
             EXPECT_EQ(s.group->items[0].id, "a");
             EXPECT_EQ(s.group->items[1].id, "b");
             EXPECT_EQ(s.tags, (QList<QString>{"t1", "t2"}));
         }},
        // A required field: the nested model refuses an object where it takes nothing.
        {R"({"pin":{"message":5}})", [](const Show& s) { EXPECT_FALSE(s.pin); }},
        {R"({"pin":{}})", [](const Show& s) { EXPECT_FALSE(s.pin); }},
        {R"({"pin":{"message":""}})",
         [](const Show& s) {
             ASSERT_TRUE(s.pin);
             EXPECT_EQ(s.pin->message, "");
         }},
        // Dates: backend date text, else absent.
        {R"({"starts_at":"2024-05-01T12:30:00Z"})",
         [](const Show& s) {
             ASSERT_TRUE(s.startsAt);
             EXPECT_EQ(s.startsAt->toString(Qt::ISODate), "2024-05-01T12:30:00Z");
         }},
        {R"({"starts_at":"tomorrow"})", [](const Show& s) { EXPECT_FALSE(s.startsAt); }},
        {R"({"starts_at":1714566600})", [](const Show& s) { EXPECT_FALSE(s.startsAt); }},
        // Raw values are taken as they are, null included.
        {R"({"extra":null})", [](const Show& s) { EXPECT_TRUE(s.extra.isNull()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        c.check(mapObject<Show>(parse(c.json)));
    }
}

TEST(JSONMapper, MapIntoKeepsWhatAMemberHeldAndReportsRefusal) {
    Item item{QStringLiteral("kept"), 3};
    EXPECT_TRUE(mapInto(item, parse(R"({"price":"x"})")));
    EXPECT_EQ(item.id, "kept");
    EXPECT_EQ(item.price, 3);

    Pin pin;
    EXPECT_FALSE(mapInto(pin, parse(R"({"message":null})")));
    EXPECT_FALSE(decodeObject<Pin>(parse(R"({})")));
    EXPECT_EQ(decodeObject<Pin>(parse(R"({"message":"hi"})"))->message, "hi");
}

TEST(JSONHelpers, KeyPaths) {
    const QJsonObject root = parse(R"({"data":{"show":{"id":"s1"},"n":1},"list":[1]})");
    EXPECT_EQ(json::valueAt(root, u"data.show.id")->toString(), "s1");
    EXPECT_TRUE(json::valueAt(root, u"data.show")->isObject());
    EXPECT_EQ(json::valueAt(root, u"")->toObject(), root);
    EXPECT_FALSE(json::valueAt(root, u"data.missing"));
    EXPECT_FALSE(json::valueAt(root, u"data.n.x"));  // a step through a number
    EXPECT_FALSE(json::valueAt(root, u"list.0"));    // paths do not index arrays
}

TEST(JSONHelpers, IntegersAreRangeChecked) {
    EXPECT_EQ(json::integer<std::int8_t>(QJsonValue(127)), 127);
    EXPECT_FALSE(json::integer<std::int8_t>(QJsonValue(128)));
    EXPECT_FALSE(json::integer<std::uint32_t>(QJsonValue(-1)));
    EXPECT_FALSE(json::integer<std::int64_t>(QJsonValue(9223372036854775808.0)));  // 2^63
    EXPECT_EQ(json::integer<std::int64_t>(QJsonValue(-9223372036854775808.0)),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(json::integer<int>(QJsonValue(1.0000001)));
    EXPECT_FALSE(json::integer<int>(QJsonValue(QStringLiteral("1"))));
    EXPECT_FALSE(json::integer<int>(QJsonValue(true)));
}

TEST(JSONDecoderTest, DecodesAnyTopLevelValueAndReportsKinds) {
    const JSONDecoder decoder;
    EXPECT_EQ(decoder.decode("\"text\"")->toString(), "text");
    EXPECT_EQ(decoder.decode(" 12 ")->toDouble(), 12);
    EXPECT_TRUE(decoder.decode("null")->isNull());
    EXPECT_EQ(decoder.decode("").error().kind, JSONDecodingError::Kind::invalidJSON);
    EXPECT_EQ(decoder.decode("{\"a\":").error().kind, JSONDecodingError::Kind::invalidJSON);
    EXPECT_EQ(decoder.decode("1 2").error().kind, JSONDecodingError::Kind::invalidJSON);
    EXPECT_EQ(decoder.decodeObject("[1]").error().kind, JSONDecodingError::Kind::typeMismatch);
    EXPECT_EQ(decoder.decodeArray("{}").error().kind, JSONDecodingError::Kind::typeMismatch);
    // A UTF-8 byte-order mark before the body is read past, once.
    EXPECT_EQ(decoder.decodeObject("\xEF\xBB\xBF{\"a\":1}"), (QJsonObject{{"a", 1}}));
    EXPECT_EQ(decoder.decode("\xEF\xBB\xBF 12")->toDouble(), 12);
    EXPECT_FALSE(decoder.decode("\xEF\xBB\xBF\xEF\xBB\xBF{}"));

    JSONDecoder shallow;
    shallow.maxDepth = 3;
    EXPECT_TRUE(shallow.decode("[[[1]]]"));
    EXPECT_EQ(shallow.decode("[[[[1]]]]").error().kind, JSONDecodingError::Kind::invalidJSON);
    EXPECT_TRUE(shallow.decode(R"(["[[[[[["])"));  // brackets inside text do not count

    EXPECT_EQ(decoder.decode<Pin>(R"({"message":"m"})")->message, "m");
    EXPECT_EQ(decoder.decode<Pin>(R"({"message":1})").error().kind,
              JSONDecodingError::Kind::refused);
}

TEST(JSONEncoderTest, CompactByDefault) {
    const auto encoder = DefaultJSONEncoderFactory().make();
    EXPECT_EQ(encoder->encode(QJsonObject{{"questionId", "3"}}), R"({"questionId":"3"})");
    EXPECT_NE(DefaultJSONEncoderFactory().make(), encoder);  // a new encoder each time
}
