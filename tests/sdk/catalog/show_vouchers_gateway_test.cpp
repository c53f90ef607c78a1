// The feature backend's voucher list: the request it sends and how its answer is read.
#include <gtest/gtest.h>

#include <tarsio/backend/decoding_failure.h>
#include <tarsio/catalog/fetch_all_show_vouchers_korvi_api.h>
#include <tarsio/catalog/missing_dependency.h>
#include <tarsio/platform/scheduler.h>

#include "catalog_test_support.h"
#include "support/fake_http_adapter.h"

#include <optional>

using namespace tarsio;

namespace {

// Hands out the same fake adapter on every make() and counts the calls in makes, so a test can see
// how many adapters were asked for while every request still lands in one recorder.
class OneAdapterFactory : public core::HTTPAdapterFactory {
public:
    explicit OneAdapterFactory(std::shared_ptr<test::FakeHTTPAdapter> adapter)
        : adapter_(std::move(adapter)) {}
    std::shared_ptr<core::HTTPAdapter> make() const override {
        ++makes;
        return adapter_;
    }
    // Mutable because make() is const; the override has to bump the count through a const object.
    mutable int makes = 0;

private:
    std::shared_ptr<test::FakeHTTPAdapter> adapter_;
};

class ShowVouchersGateway : public ::testing::Test {
protected:
    void SetUp() override {
        // With answers held, nothing reaches the gateway until deliver() is called, which lets a
        // test drop the gateway between the request and its answer.
        http->holdAnswers(true);
        // The gateway reads these static slots on each fetch, not at construction: the path test
        // swaps the environment and the slot test empties it after the gateway at the end of SetUp
        // already exists.
        FetchAllShowVouchersKorviAPI::httpServiceFactory = adapterFactory;
        FetchAllShowVouchersKorviAPI::jsonDecoderFactory =
            std::make_shared<core::DefaultJSONDecoderFactory>();
        FetchAllShowVouchersKorviAPI::environment = std::make_shared<ProductionKorviAPIEnvironment>(
            QUrl(QStringLiteral("https://feature.test")));
        gateway = std::make_unique<FetchAllShowVouchersKorviAPI>();
    }

    // Asks for the show's list and delivers the queued answer; the results the completion got.
    std::vector<ShowVouchersResult> fetch(const QString& showId) {
        // The completion appends every result, so a gateway that completed twice or not at all
        // shows up in the vector's size.
        std::vector<ShowVouchersResult> results;
        gateway->fetchAllShowVouchers(showId,
                                      [&](const ShowVouchersResult& r) { results.push_back(r); });
        // deliver() hands the held answer to the pending request, and flush() then runs whatever
        // that scheduled on the manual clock; results is read only after both, so a completion
        // posted through the clock is still counted.
        http->deliver();
        clock.flush();
        return results;
    }

    // Declared first, so it is built before SetUp fills the slots and destroyed after every other
    // member.
    test::VoucherSlotsGuard slots;
    platform::ManualClock clock;
    std::shared_ptr<test::FakeHTTPAdapter> http = std::make_shared<test::FakeHTTPAdapter>();
    // The factory shares http, so requests made through any adapter it hands out are recorded in
    // the same fake.
    std::shared_ptr<OneAdapterFactory> adapterFactory = std::make_shared<OneAdapterFactory>(http);
    std::unique_ptr<FetchAllShowVouchersKorviAPI> gateway;
};

TEST_F(ShowVouchersGateway, SendsAGetForTheShowsListToTheFeatureBackend) {
    // Some answer must be queued so the fetch can finish; its contents do not matter here.
    http->enqueueJSON(200, R"({"data":[]})");
    fetch(QStringLiteral("42"));

    ASSERT_EQ(http->requests().size(), 1u);
    const core::HTTPRequest& request = http->lastRequest();
    EXPECT_EQ(request.method, core::HTTPMethod::get);
    EXPECT_EQ(request.url, QUrl(QStringLiteral("https://feature.test/v1/show/42/vouchers")));
    EXPECT_EQ(
        request.headers,
        (core::HTTPHeaders{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}));
    EXPECT_FALSE(request.body.has_value());
}

// The id is escaped as one path segment, so it can never add a segment, query or fragment: "/"
// becomes %2F, "?", "=" and "#" become %3F, %3D and %23, and a "%" already in the id becomes %25,
// so "..%2F" is sent as "..%252F" and is not read back as a slash. Non-ASCII text is sent as
// percent-escaped UTF-8 and a space becomes %20. A path on the host is kept, and a trailing slash
// on it is not doubled: "/api" and "/api/" both give /api/v1/show/42/vouchers.
TEST_F(ShowVouchersGateway, TheShowIdIsOnePercentEncodedPathSegment) {
    struct Case {
        const char* host;
        QString showId;
        const char* path;
    };
    const Case cases[] = {
        {"https://feature.test", QStringLiteral("a/b"), "/v1/show/a%2Fb/vouchers"},
        {"https://feature.test", QStringLiteral("x?y=1#z"), "/v1/show/x%3Fy%3D1%23z/vouchers"},
        {"https://feature.test", QStringLiteral("..%2F"), "/v1/show/..%252F/vouchers"},
        {"https://feature.test", QStringLiteral("โชว์ 1"),
         "/v1/show/%E0%B9%82%E0%B8%8A%E0%B8%A7%E0%B9%8C%201/vouchers"},
        {"https://feature.test/api", QStringLiteral("42"), "/api/v1/show/42/vouchers"},
        {"https://feature.test/api/", QStringLiteral("42"), "/api/v1/show/42/vouchers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showId.toStdString() + " under " + c.host);
        FetchAllShowVouchersKorviAPI::environment =
            std::make_shared<ProductionKorviAPIEnvironment>(QUrl(QString::fromLatin1(c.host)));
        // Cleared for each case so that the count of one below covers only this case's request.
        http->clearRequests();
        fetch(c.showId);
        ASSERT_EQ(http->requests().size(), 1u);
        const QUrl& url = http->lastRequest().url;
        // FullyEncoded compares the escapes as they were sent rather than a decoded path, in which
        // "a%2Fb" would look the same as "a/b".
        EXPECT_EQ(url.path(QUrl::FullyEncoded), QLatin1String(c.path));
        EXPECT_TRUE(url.query().isEmpty());
        EXPECT_TRUE(url.fragment().isEmpty());
    }
}

// An empty id, "." or ".." cannot stand as one segment ("." and ".." are dot-segments that URL
// resolution removes), so each completes exactly once with an invalidRequest adapter error.
TEST_F(ShowVouchersGateway, AnIdThatCannotBeOneSegmentFailsWithoutSending) {
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        SCOPED_TRACE(id.toStdString());
        const auto results = fetch(id);
        ASSERT_EQ(results.size(), 1u);
        ASSERT_FALSE(results[0]);
        const auto* error = results[0].error().as<core::HTTPAdapterError>();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->kind(), core::HTTPAdapterError::Kind::invalidRequest);
    }
    // Checked after all three ids: none of them reached the adapter.
    EXPECT_TRUE(http->requests().empty());
}

// How an answer is read: the list, or which lower error the failure carries.
struct DecodingCase {
    // Also becomes the instantiated test's name.
    const char* name;
    int status;
    QByteArray body;                      // empty: no body
    std::optional<QStringList> vouchers;  // "id|code|title|description" per voucher; none: failure
    // When true, the failure must carry an adapter error whose status code equals status;
    // otherwise it must be a DecodingFailure.
    bool httpFailure = false;             // the failure carries the adapter's error
};

// Derives from the gateway fixture so each row gets a fresh adapter, factory and gateway.
class ShowVouchersDecoding : public ShowVouchersGateway,
                             public ::testing::WithParamInterface<DecodingCase> {};

// Rules the rows pin down: the list sits under a top-level "data" array of objects; id, code and
// description must be strings, while title may be missing or null (read as empty) but no other
// kind; one bad element fails the whole list; extra keys are ignored; 204 without a body is an
// empty list but 200 without a body fails; any non-2xx status fails with the adapter's error even
// when the body holds a valid list.
const DecodingCase kDecodingCases[] = {
    {"EmptyList", 200, R"({"data":[]})", QStringList{}},
    {"NoContent", 204, QByteArray(), QStringList{}},
    {"EmptyBodyFails", 200, QByteArray(), std::nullopt},
    {"TwoVouchersInOrder", 200,
     R"({"data":[{"id":"v-2","code":"B","title":"Bee","description":"second"},
                 {"id":"v-1","code":"A","title":"Ay","description":"first"}]})",
     QStringList{"v-2|B|Bee|second", "v-1|A|Ay|first"}},
    {"TitleMissingOrNullIsEmpty", 200,
     R"({"data":[{"id":"1","code":"A","description":"a"},
                 {"id":"2","code":"B","title":null,"description":"b"}]})",
     QStringList{"1|A||a", "2|B||b"}},
    {"ExtraKeysAreIgnored", 200,
     R"({"meta":{"page":1},"data":[{"id":"1","code":"A","title":"T","description":"d","extra":[1]}]})",
     QStringList{"1|A|T|d"}},
    {"NumericIdFailsTheWholeList", 200,
     R"({"data":[{"id":"1","code":"A","title":"T","description":"d"},
                 {"id":2,"code":"B","title":"T","description":"d"}]})",
     std::nullopt},
    {"MissingDescriptionFailsTheWholeList", 200,
     R"({"data":[{"id":"1","code":"A","title":"T","description":"d"},{"id":"2","code":"B"}]})",
     std::nullopt},
    {"NullCodeFails", 200, R"({"data":[{"id":"1","code":null,"description":"d"}]})", std::nullopt},
    {"TitleOfAnotherKindFails", 200,
     R"({"data":[{"id":"1","code":"A","title":5,"description":"d"}]})", std::nullopt},
    {"ElementNotAnObjectFails", 200, R"({"data":["v-1"]})", std::nullopt},
    {"BareArrayFails", 200, R"([{"id":"1","code":"A","title":"T","description":"d"}])",
     std::nullopt},
    {"DataMissingFails", 200, R"({"vouchers":[]})", std::nullopt},
    {"DataNullFails", 200, R"({"data":null})", std::nullopt},
    {"NotJSONFails", 200, "<html>", std::nullopt},
    {"ServerErrorFails", 500, R"({"error":{"message":"down"}})", std::nullopt, true},
    {"NotFoundWithAListFails", 404, R"({"data":[]})", std::nullopt, true},
};

TEST_P(ShowVouchersDecoding, ReadsTheAnswer) {
    const DecodingCase& c = GetParam();
    // The no-body rows queue an empty body through the same call.
    http->enqueueJSON(c.status, c.body);
    const auto results = fetch(QStringLiteral("show-1"));
    ASSERT_EQ(results.size(), 1u);
    const ShowVouchersResult& result = results[0];
    if (c.vouchers) {
        ASSERT_TRUE(result) << result.error().description().toStdString();
        QStringList read;
        for (const auto& v : *result) {
            // Each voucher is flattened to "id|code|title|description", e.g. a voucher without a
            // title reads "1|A||a"; list order is kept, so the two-voucher row also checks that
            // the answer's order survives.
            read << QStringList{v->id(), v->code(), v->title(), v->description()}.join(u'|');
        }
        EXPECT_EQ(read, *c.vouchers);
        return;
    }
    ASSERT_FALSE(result);
    if (c.httpFailure) {
        const auto* error = result.error().as<core::HTTPAdapterError>();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->statusCode(), c.status);
    } else {
        EXPECT_TRUE(result.error().is<DecodingFailure>()) << result.error().type().name();
    }
}

// The name lambda turns each row's name into the test's name, e.g.
// Answers/ShowVouchersDecoding.ReadsTheAnswer/EmptyList.
INSTANTIATE_TEST_SUITE_P(Answers, ShowVouchersDecoding, ::testing::ValuesIn(kDecodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The answer still arrives at the adapter (deliver() reports one), yet a gateway released before
// it calls no completion.
TEST_F(ShowVouchersGateway, AGatewayReleasedBeforeTheAnswerNeverCompletes) {
    http->enqueueJSON(200, R"({"data":[]})");
    int calls = 0;
    gateway->fetchAllShowVouchers(QStringLiteral("42"),
                                  [&](const ShowVouchersResult&) { ++calls; });
    // Released after the request went out and before its held answer is delivered.
    gateway.reset();
    EXPECT_EQ(http->deliver(), 1);
    clock.flush();
    EXPECT_EQ(calls, 0);
}

TEST_F(ShowVouchersGateway, TheFactoryMakesANewGatewayWithItsOwnAdapterEachTime) {
    // Zeroed so that any make() made before the test body is not counted.
    adapterFactory->makes = 0;
    KorviAPIFetchAllShowVouchersGatewayFactory factory;
    const auto first = factory.make();
    const auto second = factory.make();
    // Two make() calls give two distinct gateways, and each asks the adapter factory for one
    // adapter.
    EXPECT_NE(first, second);
    EXPECT_EQ(adapterFactory->makes, 2);
}

// With the environment slot empty the fetch does not crash: it completes once with a
// MissingDependency naming the slot as "Class.member" and sends nothing.
TEST_F(ShowVouchersGateway, EmptySlotsFailWithTheMissingSlotInsteadOfCrashing) {
    FetchAllShowVouchersKorviAPI::environment.reset();
    const auto results = fetch(QStringLiteral("42"));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_FALSE(results[0]);
    const auto* missing = results[0].error().as<MissingDependency>();
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->slot, QStringLiteral("FetchAllShowVouchersKorviAPI.environment"));
    EXPECT_TRUE(http->requests().empty());
}

}  // namespace
