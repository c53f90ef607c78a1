// The voucher-list use case: its cache per show and when its completion runs.
#include <gtest/gtest.h>

#include <tarsio/catalog/fetch_all_show_vouchers.h>
#include <tarsio/catalog/missing_dependency.h>
#include <tarsio/core/http.h>
#include <tarsio/platform/scheduler.h>

#include "catalog_test_support.h"

using namespace tarsio;
using test::codesOf;
using test::makeVoucher;

namespace {

class FetchAllShowVouchersTest : public ::testing::Test {
protected:
    void SetUp() override {
        FetchAllShowVouchers::showVoucherGatewayFactory = gateways;
        FetchAllShowVouchers::cacheVoucherGatewayFactory =
            std::make_shared<NSCacheVoucherGatewayFactory>();
    }

    // What one call delivered: the lists (or "failure") in the order the completion heard them,
    // split into what came before the call returned and what came with the answer.
    struct Heard {
        // Lists heard while fetchAllShowVouchers was still running, such as a cached list.
        QList<QStringList> atOnce;
        // Lists heard later, when the gateway's answer came.
        QList<QStringList> later;
    };

    // Calls the use case for `showId`, then has the gateway answer with `answer`.
    Heard call(FetchAllShowVouchers& fetch, const QString& showId,
               const ShowVouchersResult& answer) {
        Heard heard;
        // The flag turns true only after the call returns, so a completion that runs inside the
        // call lands in atOnce. For example, a second call for "A" with X,Y,Z cached and a failing
        // answer gives atOnce {X,Y,Z} and later {failure}.
        bool returned = false;
        fetch.fetchAllShowVouchers(showId, [&](const ShowVouchersResult& result) {
            // A failure is recorded as the single entry "failure", so an empty successful list
            // stays distinguishable as {}.
            const QStringList entry = result ? codesOf(*result) : QStringList{"failure"};
            (returned ? heard.later : heard.atOnce).append(entry);
        });
        returned = true;
        // This fails the test if the call sent no request, because answer asserts that one is
        // waiting.
        gatewayOf(fetch).answer(answer);
        return heard;
    }

    // The argument is ignored; the result is the gateway made last, so call must be given the most
    // recently constructed use case.
    test::FakeShowVouchersGateway& gatewayOf(const FetchAllShowVouchers&) {
        return *gateways->made.back();
    }

    static ShowVouchersResult vouchers(std::initializer_list<const char*> codes) {
        VoucherList list;
        // Each code serves as both the id and the code of its voucher.
        for (const char* code : codes) list.push_back(makeVoucher(code, code));
        return list;
    }
    static ShowVouchersResult failure() {
        // An HTTP status 500 with no body stands for any failed fetch.
        return std::unexpected(Error(core::HTTPAdapterError::status(500, std::nullopt)));
    }

    // Declared first, so the slots are emptied before SetUp fills them and again after every other
    // member has gone.
    test::VoucherSlotsGuard slots;
    std::shared_ptr<test::FakeShowVouchersGatewayFactory> gateways =
        std::make_shared<test::FakeShowVouchersGatewayFactory>();
};

// With nothing cached, the completion runs once with the answer, and the gateway's queue is
// drained.
TEST_F(FetchAllShowVouchersTest, AFirstCallCompletesOnceWithTheGatewaysAnswer) {
    FetchAllShowVouchers fetch;
    const Heard heard = call(fetch, QStringLiteral("A"), vouchers({"X", "Y"}));
    EXPECT_TRUE(heard.atOnce.isEmpty());
    EXPECT_EQ(heard.later, (QList<QStringList>{{"X", "Y"}}));
    EXPECT_EQ(gatewayOf(fetch).requests.size(), 0u);
}

TEST_F(FetchAllShowVouchersTest, ACachedListComesAtOnceThenTheAnswerAndAFailureKeepsTheCache) {
    FetchAllShowVouchers fetch;
    call(fetch, QStringLiteral("A"), vouchers({"X", "Y", "Z"}));

    // A failed answer leaves the cache alone, so the next call still hears X,Y,Z at once.
    Heard heard = call(fetch, QStringLiteral("A"), failure());
    EXPECT_EQ(heard.atOnce, (QList<QStringList>{{"X", "Y", "Z"}}));
    EXPECT_EQ(heard.later, (QList<QStringList>{{"failure"}}));

    heard = call(fetch, QStringLiteral("A"), vouchers({"W"}));
    EXPECT_EQ(heard.atOnce, (QList<QStringList>{{"X", "Y", "Z"}}));
    EXPECT_EQ(heard.later, (QList<QStringList>{{"W"}}));

    // A successful empty answer replaces the cache, so the following call hears nothing at once.
    heard = call(fetch, QStringLiteral("A"), vouchers({}));
    EXPECT_EQ(heard.atOnce, (QList<QStringList>{{"W"}}));
    EXPECT_EQ(heard.later, (QList<QStringList>{{}}));

    // The empty answer emptied the cache: one completion only.
    heard = call(fetch, QStringLiteral("A"), vouchers({"V"}));
    EXPECT_TRUE(heard.atOnce.isEmpty());
    EXPECT_EQ(heard.later, (QList<QStringList>{{"V"}}));
}

// The cache is keyed by show id. "A" being cached gives "B" nothing at once, while "B"'s own list
// is kept through a failure.
TEST_F(FetchAllShowVouchersTest, AnotherShowNeverSeesTheCachedListOfTheFirst) {
    FetchAllShowVouchers fetch;
    call(fetch, QStringLiteral("A"), vouchers({"A1"}));

    Heard heard = call(fetch, QStringLiteral("B"), vouchers({"B1"}));
    EXPECT_TRUE(heard.atOnce.isEmpty());
    EXPECT_EQ(heard.later, (QList<QStringList>{{"B1"}}));

    heard = call(fetch, QStringLiteral("B"), failure());
    EXPECT_EQ(heard.atOnce, (QList<QStringList>{{"B1"}}));
    EXPECT_EQ(gatewayOf(fetch).requests.size(), 0u);
}

TEST_F(FetchAllShowVouchersTest, TwoInstancesKeepTheirOwnGatewayAndCache) {
    FetchAllShowVouchers screen;
    call(screen, QStringLiteral("A"), vouchers({"X"}));
    FetchAllShowVouchers list;
    // Each instance gets its own gateway from the factory; the second instance has no cached list
    // for "A".
    ASSERT_EQ(gateways->made.size(), 2u);

    const Heard heard = call(list, QStringLiteral("A"), vouchers({"Y"}));
    EXPECT_TRUE(heard.atOnce.isEmpty());
    EXPECT_EQ(heard.later, (QList<QStringList>{{"Y"}}));
}

TEST_F(FetchAllShowVouchersTest, AnAnswerAfterTheUseCaseIsGoneIsDropped) {
    auto fetch = std::make_unique<FetchAllShowVouchers>();
    // The test holds the gateway itself, so it outlives the use case and can still answer.
    const auto gateway = gateways->made.back();
    int calls = 0;
    fetch->fetchAllShowVouchers(QStringLiteral("A"), [&](const ShowVouchersResult&) { ++calls; });
    fetch.reset();
    gateway->answer(vouchers({"X"}));
    EXPECT_EQ(calls, 0);
}

// The cached list comes synchronously, and its completion destroys the use case. After that, no
// request is left waiting on the gateway.
TEST_F(FetchAllShowVouchersTest, ACallerMayLetGoOfTheUseCaseInsideTheCachedCompletion) {
    auto fetch = std::make_unique<FetchAllShowVouchers>();
    const auto gateway = gateways->made.back();
    call(*fetch, QStringLiteral("A"), vouchers({"X"}));
    int calls = 0;
    fetch->fetchAllShowVouchers(QStringLiteral("A"), [&](const ShowVouchersResult&) {
        ++calls;
        fetch.reset();
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fetch, nullptr);
    EXPECT_TRUE(gateway->requests.empty());
}

TEST_F(FetchAllShowVouchersTest, WithoutItsWiringItFailsLaterInsteadOfCrashing) {
    // The clock must exist before the call so that the deferred failure can be flushed.
    platform::ManualClock clock;
    FetchAllShowVouchers::resetSlots();
    FetchAllShowVouchers fetch;
    std::vector<ShowVouchersResult> results;
    fetch.fetchAllShowVouchers(QStringLiteral("A"),
                               [&](const ShowVouchersResult& r) { results.push_back(r); });
    // The failure is scheduled rather than delivered inside the call, so it arrives only on flush.
    EXPECT_TRUE(results.empty());
    clock.flush();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_FALSE(results[0]);
    EXPECT_TRUE(results[0].error().is<MissingDependency>());
}

}  // namespace
