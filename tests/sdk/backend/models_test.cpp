/*
 * Checks how the backend models are built from JSON and how a product works out its discount
 * percent. `parse` turns literal JSON text into the object that each model's `fromJSON` factory
 * reads. The mapping tests show that a member of the wrong JSON kind is left at its default, that
 * nested objects come out as shared pointers or optionals, and which fields equality and hashing
 * use. The percent tests compare `Product::percents()` with exact integer arithmetic, across every
 * cent list price up to a thousand and across a million seeded random draws.
 */
#include <gtest/gtest.h>

#include <tarsio/backend/live_show_models.h>
#include <tarsio/backend/response_models.h>

#include <QJsonDocument>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace tarsio;

namespace {

// A syntax error is reported as a failed expectation that shows the offending text, but the test
// still goes on with `document.object()`, which is empty when parsing failed or the top level is
// not an object.
QJsonObject parse(const char* json) {
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

TEST(Product, PercentsAreWholeOrCutTowardZeroAndNeedBothPricesAboveZero) {
    struct Case {
        double price, discount;
        std::int64_t percents;
    };
    // Worked cases: 90.5 off 100 is 9.5 %, cut to 9; 101.5 is −1.5 %, cut toward zero to −1, not
    // −2; 3 to 2 is 33.3 %, read as 33; a list price or sale price of zero or below reads 0.
    const Case cases[] = {
        {100, 90, 10},       {100, 80, 20},  {100, 50, 50},    {100, 100, 0},
        {100, 150, -50},     {100, 90.5, 9}, {100, 99, 1},     {100, 99.5, 0},
        {100, 100.5, 0},     {100, 101, -1}, {100, 101.5, -1}, {3, 2, 33},
        {19.99, 17.991, 10}, {0, 50, 0},     {100, 0, 0},      {-10, 5, 0},
    };
    for (const auto& c : cases) {
        auto product = std::make_shared<Product>();
        product->price = c.price;
        product->discount = c.discount;
        EXPECT_EQ(product->percents(), c.percents) << c.price << " / " << c.discount;
    }
}

// Every whole-percent sale, 1 to 99 % off, of every list price from 1 to 1,000 in steps of a cent,
// reads its percent; a sale price a ten-thousandth of a unit either side of it reads the percent it
// then falls in. Both prices go in as the double nearest their decimal value, as a JSON reader
// gives them, and the percent expected is worked out in integers: with the list price in cents and
// the sale price in ten-thousandths, 100 × (1 − sale / list) is (100 × cents − sale) / cents, and
// C++ cuts an integer quotient toward zero.
TEST(Product, WholePercentSalesReadTheirPercentAtEveryListPriceUpToAThousand) {
    // One record per mismatch, kept so the failure message can name the first one.
    struct Miss {
        std::int64_t cents, tenThousandths, expected, read;
    };
    std::vector<Miss> misses;
    std::int64_t checked = 0;
    Product product;
    // List prices run from 1.00 to 1,000.00 in cents, which is 99,901 values.
    for (std::int64_t cents = 100; cents <= 100'000; ++cents) {
        product.price = static_cast<double>(cents) / 100;
        for (std::int64_t off = 1; off <= 99; ++off) {
            // `whole` is the sale price in ten-thousandths that is exactly `off` percent below the
            // list price. For example, cents 100 and off 10 give 9000, that is 0.9000.
            const std::int64_t whole = cents * (100 - off);
            // One ten-thousandth below `whole` still reads `off`, and one above reads `off − 1`.
            // With cents 100 and off 10: (10000 − 8999) / 100 = 10, and (10000 − 9001) / 100 = 9.
            for (const std::int64_t sale : {whole - 1, whole, whole + 1}) {
                // Dividing by 10,000 gives the double nearest the decimal value, the same double a
                // JSON reader would produce.
                product.discount = static_cast<double>(sale) / 10'000;
                const std::int64_t expected = (100 * cents - sale) / cents;
                const std::int64_t read = product.percents();
                ++checked;
                if (read != expected) misses.push_back({cents, sale, expected, read});
            }
        }
    }
    // 99,901 list prices × 99 percents × 3 sale prices each.
    EXPECT_EQ(checked, 99'901 * 99 * 3);
    // gtest evaluates the streamed message only when the assertion fails, so `misses.front()` is
    // reached only when `misses` holds at least one entry.
    EXPECT_TRUE(misses.empty()) << misses.size() << " of " << checked << " read another percent, "
                                << "first " << misses.front().cents << " cents at "
                                << misses.front().tenThousandths
                                << " ten-thousandths: " << misses.front().read << " for "
                                << misses.front().expected;
}

// Sale prices anywhere from a ten-thousandth to twice the list price, drawn from a generator
// started at a fixed value: the percent is the share cut toward zero, under one percent reads 0,
// and a price above the list price reads a negative share.
TEST(Product, AnySalePriceReadsItsShareCutTowardZero) {
    // The fixed seed makes the draws the same on every run, so any failure can be reproduced.
    std::mt19937_64 random(20240601);
    std::uniform_int_distribution<std::int64_t> anyCents(1, 100'000);
    std::int64_t misses = 0;
    std::int64_t underOnePercent = 0;
    std::int64_t above = 0;
    Product product;
    for (int i = 0; i < 1'000'000; ++i) {
        const std::int64_t cents = anyCents(random);
        // The list price in ten-thousandths is 100 × cents, so this range runs from one
        // ten-thousandth up to twice the list price.
        const std::int64_t sale =
            std::uniform_int_distribution<std::int64_t>(1, 200 * cents)(random);
        product.price = static_cast<double>(cents) / 100;
        product.discount = static_cast<double>(sale) / 10'000;
        const std::int64_t expected = (100 * cents - sale) / cents;
        // A sale below the list price whose expected percent is 0 is less than one percent off;
        // the bool adds 0 or 1 to the count.
        underOnePercent += sale < 100 * cents && expected == 0;
        above += sale > 100 * cents;
        if (product.percents() != expected) {
            ADD_FAILURE() << cents << " cents at " << sale
                          << " ten-thousandths: " << product.percents() << " for " << expected;
            // Stops after ten failures so that a broken rounding rule does not flood the output.
            if (++misses == 10) break;
        }
    }
    // The draws reach both ends.
    EXPECT_GT(underOnePercent, 1000);
    // Sales are drawn evenly over 1 to 200 × cents, so about half lie above the list price, and
    // about 1 in 200 fall within the last percent below it.
    EXPECT_GT(above, 100'000);
}

// 1e300 / 1e-300 overflows the double to infinity, so the percent is a huge negative number; it
// must come out as the smallest int64 rather than a wrapped value.
TEST(Product, PercentsSaturateInsteadOfWrappingForAbsurdDiscounts) {
    auto product = std::make_shared<Product>();
    product->price = 1e-300;
    product->discount = 1e300;
    EXPECT_EQ(product->percents(), std::numeric_limits<std::int64_t>::min());
}

// The JSON mixes kinds on purpose: a numeric id, a null description and a price sent as text. Each
// of these maps to its default, and with the price at 0 the percent reads 0.
TEST(Product, MapsOnlyMembersOfTheRightKind) {
    const auto product = Product::fromJSON(parse(R"({
        "id": 7, "title": "Silk scarf", "client_product_id": "SKU-1", "description": null,
        "symbol": "฿", "image": "https://cdn.example.test/scarf.png", "price": "990", "discount": 790})"));
    EXPECT_EQ(product->id, QString());  // a numeric id is not text
    EXPECT_EQ(product->title, QStringLiteral("Silk scarf"));
    EXPECT_EQ(product->clientProductId, QStringLiteral("SKU-1"));
    EXPECT_EQ(product->description, QString());
    EXPECT_EQ(product->currencySymbol, QStringLiteral("฿"));
    EXPECT_EQ(product->price, 0);  // a price sent as text is not a number
    EXPECT_EQ(product->discount, 790);
    EXPECT_EQ(product->percents(), 0);
    ASSERT_TRUE(product->imageURL());
    EXPECT_EQ(product->imageURL()->host(), QStringLiteral("cdn.example.test"));
    // An object with no image member gives no image URL.
    EXPECT_FALSE(Product::fromJSON(QJsonObject())->imageURL());
}

// The titles and prices differ, so this checks that only the id takes part in `==` and in `qHash`.
TEST(Product, EqualityAndHashFollowTheIdAlone) {
    auto a = Product::fromJSON(parse(R"({"id": "p1", "title": "A", "price": 10})"));
    auto b = Product::fromJSON(parse(R"({"id": "p1", "title": "B", "price": 20})"));
    auto c = Product::fromJSON(parse(R"({"id": "p2", "title": "A"})"));
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(qHash(*a), qHash(*b));
    EXPECT_NE(*a, *c);
    // Two products without a usable id are the same product.
    EXPECT_EQ(*Product::fromJSON(parse(R"({"id": 1})")), *Product::fromJSON(QJsonObject()));
}

// `sameProducts` compares ids position by position and ignores prices. Each case is checked in
// both argument orders, so the result must not depend on which list comes first.
TEST(Product, ListsAreTheSameWhenTheirIdsMatchInOrder) {
    const auto make = [](const char* id, double price) {
        auto product = std::make_shared<Product>();
        product->id = QString::fromLatin1(id);
        product->price = price;
        return product;
    };
    const ProductList list{make("p1", 10), make("p2", 20)};
    struct Case {
        const char* name;
        ProductList other;
        bool same;
    };
    const Case cases[] = {
        {"the same objects", list, true},
        {"new prices, same ids", {make("p1", 99), make("p2", 1)}, true},
        {"another order", {make("p2", 20), make("p1", 10)}, false},
        {"one more", {make("p1", 10), make("p2", 20), make("p3", 30)}, false},
        {"one less", {make("p1", 10)}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameProducts(list, c.other), c.same) << c.name;
        EXPECT_EQ(sameProducts(c.other, list), c.same) << c.name;
    }
    // Two empty lists are the same, while an empty list against the two-item list is not.
    EXPECT_TRUE(sameProducts({}, {}));
}

// Whoever holds a model shares it: none of them can be copied into a second, diverging object.
template <class... M>
constexpr bool noneCopyable =
    ((!std::is_copy_constructible_v<M> && !std::is_copy_assignable_v<M>) && ...);
// The fold expression requires every listed model to be neither copy-constructible nor
// copy-assignable, so making any one of them copyable breaks the build.
static_assert(noneCopyable<LiveShow, ActiveCollection, Product, ProfileResponse, UpcomingResponse,
                           JoinResponse, ChatMessage>);

// `catalog` and `row` point at the same objects as the show, so setting the discount to 50 on a
// price of 100 through `row` reads as 50 % through `show`.
TEST(LiveShow, HoldsItsCollectionAndProductsAsSharedObjects) {
    const auto show = LiveShow::fromJSON(parse(R"({"id": "s1",
        "active_collection": {"id": "c1", "products": [{"id": "p1", "price": 100}]}})"));
    ASSERT_TRUE(show->activeCollection);
    const std::shared_ptr<ActiveCollection> catalog = show->activeCollection;  // another holder
    const std::shared_ptr<Product> row = catalog->products.at(0);
    row->discount = 50;  // seen by the show, whoever changed it
    EXPECT_EQ(show->activeCollection->products.at(0)->percents(), 50);

    // A new collection replaces the show's; the old one stays whole for those still holding it.
    show->activeCollection = ActiveCollection::fromJSON(parse(R"({"id": "c2", "products": []})"));
    EXPECT_EQ(show->activeCollection->id, QStringLiteral("c2"));
    // The old collection is still alive and unchanged because `catalog` holds its own reference to
    // it.
    EXPECT_EQ(catalog->id, QStringLiteral("c1"));
    EXPECT_EQ(catalog->products.size(), 1u);
}

// With no members, every optional text is unset, and the date and URL accessors built from those
// texts are empty as well.
TEST(LiveShow, EmptyObjectGivesDefaults) {
    const auto show = LiveShow::fromJSON(QJsonObject());
    EXPECT_TRUE(show->id.isEmpty());
    EXPECT_TRUE(show->name.isEmpty());
    EXPECT_FALSE(show->isDone);
    EXPECT_FALSE(show->showAtString || show->serverTimeString || show->videoURLString);
    EXPECT_FALSE(show->activeCollection || show->pinMessage);
    EXPECT_FALSE(show->videoURL() || show->showAt() || show->serverTime());
}

TEST(LiveShow, MapsAFullShow) {
    const auto show = LiveShow::fromJSON(parse(R"({
        "id": "show-1", "name": "คืนนี้ ลดทั้งร้าน 🎉", "show_at": "2026-12-14T12:00:00Z",
        "is_done": false, "server_time": "2026-12-14T11:59:30.250Z",
        "live_url": "http://127.0.0.1:8080/media/demo.mp4",
        "active_collection": {"id": "c1", "name": "Winter", "products": [{"id": "p1"}, 5, {"id": "p2"}]},
        "pin_message": {"message": "Free shipping tonight", "extra": 1}})"));
    EXPECT_EQ(show->name, QStringLiteral("คืนนี้ ลดทั้งร้าน 🎉"));
    ASSERT_TRUE(show->showAt() && show->serverTime());
    // From server time to show time is 29.75 s, which is 29,750 ms.
    EXPECT_EQ(show->serverTime()->msecsTo(*show->showAt()), 29750);
    ASSERT_TRUE(show->videoURL());
    EXPECT_EQ(show->videoURL()->port(), 8080);
    ASSERT_TRUE(show->activeCollection);
    // Objects of a mixed array are taken in order; other elements are skipped.
    ASSERT_EQ(show->activeCollection->products.size(), 2u);
    // The 5 in the products array is skipped, so p2 is at index 1, not 2.
    EXPECT_EQ(show->activeCollection->products[1]->id, QStringLiteral("p2"));
    ASSERT_TRUE(show->pinMessage);
    // The pin message's extra member is ignored.
    EXPECT_EQ(show->pinMessage->message(), QStringLiteral("Free shipping tonight"));
}

TEST(LiveShow, NestedMembersOfTheWrongShape) {
    struct Case {
        const char* json;
        bool hasCollection;
        bool hasPin;
        const char* pinText;
    };
    // A pin message exists only when it is an object with a text `message`; an empty text still
    // counts. A collection exists only when it is an object, and with no products member its list
    // is empty.
    const Case cases[] = {
        {R"({"pin_message": {"message": 5}})", false, false, ""},
        {R"({"pin_message": {}})", false, false, ""},
        {R"({"pin_message": "text"})", false, false, ""},
        {R"({"pin_message": {"message": ""}})", false, true, ""},
        {R"({"active_collection": []})", false, false, ""},
        {R"({"active_collection": "c1"})", false, false, ""},
        {R"({"active_collection": {"id": "c1"}})", true, false, ""},
    };
    for (const auto& c : cases) {
        const auto show = LiveShow::fromJSON(parse(c.json));
        EXPECT_EQ(show->activeCollection != nullptr, c.hasCollection) << c.json;
        EXPECT_EQ(show->pinMessage.has_value(), c.hasPin) << c.json;
        if (show->pinMessage) {
            EXPECT_EQ(show->pinMessage->message(), QString::fromUtf8(c.pinText));
        }
        if (show->activeCollection) {
            EXPECT_TRUE(show->activeCollection->products.empty());
        }
    }
}

// Text that does not parse as a date keeps its string but yields no date, whereas a null
// `live_url` leaves no string at all.
TEST(LiveShow, UnparsableDatesAndAddressesKeepTheirText) {
    const auto show =
        LiveShow::fromJSON(parse(R"({"show_at": "tomorrow evening", "live_url": null})"));
    ASSERT_TRUE(show->showAtString);
    EXPECT_FALSE(show->showAt());
    EXPECT_FALSE(show->videoURLString);
    EXPECT_FALSE(show->videoURL());
}

// A numeric `client_user_id` maps to empty text. An error maps only when it is an object with a
// message; null or plain text gives none.
TEST(ResponseModels, ProfileAndUpcomingFollowTheMappingRules) {
    const auto profile = ProfileResponse::fromJSON(parse(R"({
        "id": "u1", "client_user_id": 42, "name": "Ploy", "mobile_number": "0812345678",
        "error": null})"));
    EXPECT_EQ(profile->id, QStringLiteral("u1"));
    EXPECT_TRUE(profile->clientUserId.isEmpty());
    EXPECT_EQ(profile->mobile, QStringLiteral("0812345678"));
    EXPECT_FALSE(profile->error);
    EXPECT_FALSE(ProfileResponse::fromJSON(parse(R"({"error": "boom"})"))->error);
    const auto refused = ProfileResponse::fromJSON(parse(R"({"error": {"message": "expired"}})"));
    ASSERT_TRUE(refused->error);
    EXPECT_EQ(refused->error->message, QStringLiteral("expired"));

    // A `show` sent as an array is not an object, so there is no show.
    EXPECT_FALSE(UpcomingResponse::fromJSON(parse(R"({"show": []})"))->show);
    const auto upcoming = UpcomingResponse::fromJSON(parse(R"({"show": {"id": "s"}})"));
    ASSERT_TRUE(upcoming->show);
    EXPECT_EQ(upcoming->show->id, QStringLiteral("s"));
    EXPECT_FALSE(upcoming->error);
}

// A name of 100,000 Thai characters must come through mapping unchanged.
TEST(ResponseModels, VeryLongTextsSurviveMapping) {
    const QString longName(100000, QChar(u'ก'));
    const auto profile = ProfileResponse::fromJSON(QJsonObject{{QStringLiteral("name"), longName}});
    EXPECT_EQ(profile->name, longName);
}

// A code is taken only when it is a whole JSON number inside the int64 range; the message only
// when it is text.
TEST(ResponseModels, BaseResponseTakesOnlyAWholeNumberCodeAndTextMessage) {
    const BaseResponse full(parse(R"({"code": 404, "message": "Not found"})"));
    EXPECT_EQ(full.code, 404);
    EXPECT_EQ(full.message, QStringLiteral("Not found"));
    const BaseResponse textCode(parse(R"({"code": "404", "message": 7})"));
    EXPECT_FALSE(textCode.code);
    EXPECT_TRUE(textCode.message.isEmpty());
    const BaseResponse notADictionary(QJsonValue(QStringLiteral("oops")));
    EXPECT_FALSE(notADictionary.code);
    // A bare number that is not an object gives no code.
    EXPECT_FALSE(BaseResponse(QJsonValue(1e300)).code);
    // A code outside the 64-bit range, or not whole, is left out rather than converted.
    for (const char* json : {R"({"code": 1e300})", R"({"code": 9223372036854775808})",
                             R"({"code": -1e19})", R"({"code": 404.5})"}) {
        EXPECT_FALSE(BaseResponse(parse(json)).code) << json;
    }
    // The exact int64 minimum is still inside the range, so it is kept.
    EXPECT_EQ(BaseResponse(parse(R"({"code": -9223372036854775808})")).code,
              std::numeric_limits<std::int64_t>::min());
    // The constructor that takes texts does not parse "404" into a code; only the message is kept.
    const BaseResponse fromTexts(QStringLiteral("404"), QStringLiteral("gone"));
    EXPECT_FALSE(fromTexts.code);
    EXPECT_EQ(fromTexts.message, QStringLiteral("gone"));
}

// `isSelf` does not take part in equality or hashing: a message marked as the user's own equals
// one that is not marked.
TEST(ChatMessage, EqualAndHashedOnNameAndText) {
    const ChatMessage mine(QStringLiteral("Ploy"), QStringLiteral("สวัสดี"), true);
    const ChatMessage theirs(QStringLiteral("Ploy"), QStringLiteral("สวัสดี"));
    EXPECT_FALSE(theirs.isSelf);
    EXPECT_EQ(mine, theirs);
    EXPECT_EQ(qHash(mine), qHash(theirs));
    EXPECT_NE(mine, ChatMessage(QStringLiteral("Ploy"), QStringLiteral("hi")));
}

}  // namespace
