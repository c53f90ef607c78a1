// The voucher wiring: what each of the eleven slots holds after inject(), and that the voucher
// list goes to the feature backend's production address.
#include <gtest/gtest.h>

#include <tarsio/catalog/fetch_all_show_vouchers.h>
#include <tarsio/catalog/fetch_all_show_vouchers_korvi_api.h>
#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/user_winning_voucher.h>
#include <tarsio/catalog/voucher_dependency.h>
#include <tarsio/catalog/voucher_popup.h>
#include <tarsio/platform/scheduler.h>

#include "catalog_test_support.h"
#include "support/fake_http_adapter.h"

#include <functional>
#include <typeindex>

using namespace tarsio;

namespace {

// A slot: its name, what it holds now (null when empty) and the class it must hold.
struct Slot {
    const char* name;
    std::function<const void*()> held;
    std::function<std::type_index()> heldType;
    // The concrete class the slot must hold after inject().
    std::type_index expected;
};

// Both lambdas keep a reference to the static slot itself, so held() and heldType() read whatever
// the slot holds at the time of the call, not at the time the Slot was made; an empty slot gives
// null and typeid(void).
template <class T>
Slot slot(const char* name, const std::shared_ptr<T>& value, std::type_index expected) {
    return {name, [&value] { return static_cast<const void*>(value.get()); },
            [&value] {
                // typeid on the dereferenced object gives its most-derived class when the type is
                // polymorphic, so the check sees the concrete class rather than the slot's
                // declared type.
                return value ? std::type_index(typeid(*value)) : std::type_index(typeid(void));
            },
            expected};
}

// Order matters: the test below reads indexes 1 and 5 as the two clipboard slots.
std::vector<Slot> elevenSlots() {
    return {
        slot("VoucherPopupController.userWinningVoucherSubscriberFactory",
             VoucherPopupController::userWinningVoucherSubscriberFactory,
             typeid(DefaultUserWinningVoucherSubscriberFactory)),
        slot("VoucherPopupController.clipboardFactory", VoucherPopupController::clipboardFactory,
             typeid(DefaultClipboardFactory)),
        slot("VoucherPopupController.voucherPopupRouterFactory",
             VoucherPopupController::voucherPopupRouterFactory,
             typeid(DefaultVoucherPopupRouterFactory)),
        slot("UserWinningVoucherSubscriber.userWinningVoucherSubscribingGatewayFactory",
             UserWinningVoucherSubscriber::userWinningVoucherSubscribingGatewayFactory,
             typeid(UserWinningVoucherSubscriberKorviAPIFactory)),
        slot("UserWinningVoucherSubscriberKorviAPI.socketServiceFactory",
             UserWinningVoucherSubscriberKorviAPI::socketServiceFactory,
             typeid(core::DefaultSocketServiceFactory)),
        slot("ShowVoucherListTableViewController.clipboardFactory",
             ShowVoucherListTableViewController::clipboardFactory, typeid(DefaultClipboardFactory)),
        slot("FetchAllShowVouchers.showVoucherGatewayFactory",
             FetchAllShowVouchers::showVoucherGatewayFactory,
             typeid(KorviAPIFetchAllShowVouchersGatewayFactory)),
        slot("FetchAllShowVouchers.cacheVoucherGatewayFactory",
             FetchAllShowVouchers::cacheVoucherGatewayFactory,
             typeid(NSCacheVoucherGatewayFactory)),
        slot("FetchAllShowVouchersKorviAPI.httpServiceFactory",
             FetchAllShowVouchersKorviAPI::httpServiceFactory,
             typeid(core::DefaultHTTPAdapterFactory)),
        slot("FetchAllShowVouchersKorviAPI.jsonDecoderFactory",
             FetchAllShowVouchersKorviAPI::jsonDecoderFactory,
             typeid(core::DefaultJSONDecoderFactory)),
        slot("FetchAllShowVouchersKorviAPI.environment", FetchAllShowVouchersKorviAPI::environment,
             typeid(ProductionKorviAPIEnvironment)),
    };
}

// Before inject() every slot is empty; after it each holds its production class, and a second
// inject() replaces every object with a new one rather than keeping the first.
TEST(VoucherDependency, FillsEachOfTheElevenSlotsWithANewProductionObjectEveryTime) {
    test::VoucherSlotsGuard guard;
    const std::vector<Slot> slots = elevenSlots();
    // Guards the fixed indexes used below.
    ASSERT_EQ(slots.size(), 11u);
    for (const Slot& s : slots) EXPECT_EQ(s.held(), nullptr) << s.name;

    VoucherDependency().inject();
    std::vector<const void*> first;
    for (const Slot& s : slots) {
        EXPECT_EQ(s.heldType(), s.expected) << s.name;
        first.push_back(s.held());
    }
    // The two clipboard slots hold two objects.
    EXPECT_NE(first[1], first[5]);

    VoucherDependency().inject();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i].heldType(), slots[i].expected) << slots[i].name;
        EXPECT_NE(slots[i].held(), first[i]) << slots[i].name << " kept its old object";
    }
}

// After inject(), only the HTTP slot is swapped for a recording fake, so the environment stays the
// production one and the request shows where it would go.
TEST(VoucherDependency, TheVoucherListGoesToTheProductionAddress) {
    test::VoucherSlotsGuard guard;
    platform::ManualClock clock;
    VoucherDependency().inject();
    auto http = std::make_shared<test::FakeHTTPAdapter>();
    // Held, so the no-op completion never runs; the request is still recorded the moment the fetch
    // is called, before any delivery.
    http->holdAnswers(true);
    struct Factory : core::HTTPAdapterFactory {
        std::shared_ptr<test::FakeHTTPAdapter> adapter;
        std::shared_ptr<core::HTTPAdapter> make() const override { return adapter; }
    };
    auto factory = std::make_shared<Factory>();
    factory->adapter = http;
    FetchAllShowVouchersKorviAPI::httpServiceFactory = factory;

    FetchAllShowVouchers fetch;
    fetch.fetchAllShowVouchers(QStringLiteral("s-1"), [](const ShowVouchersResult&) {});
    ASSERT_EQ(http->requests().size(), 1u);
    const QUrl production = ProductionKorviAPIEnvironment().host();
    // Rules out a match between two empty hosts.
    ASSERT_FALSE(production.host().isEmpty());
    EXPECT_EQ(http->lastRequest().url.host(), production.host());
    EXPECT_EQ(http->lastRequest().url.scheme(), QStringLiteral("https"));
    // The same path the gateway test expects, here under the production host:
    // /v1/show/s-1/vouchers.
    EXPECT_EQ(http->lastRequest().url.path(), QStringLiteral("/v1/show/s-1/vouchers"));
}

}  // namespace
