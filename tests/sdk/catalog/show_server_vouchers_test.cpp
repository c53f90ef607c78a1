// The voucher features against the local show server, over loopback: the show's vouchers from its
// REST route and a won voucher from its socket.
#include <gtest/gtest.h>

#include <tarsio/catalog/fetch_all_show_vouchers.h>
#include <tarsio/catalog/fetch_all_show_vouchers_korvi_api.h>
#include <tarsio/catalog/user_winning_voucher.h>
#include <tarsio/core/environment.h>
#include <tarsio/core/socket_service.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/showserver/show_server.h>

#include "catalog_test_support.h"
#include "support/loopback_http_server.h"

#include <QJsonObject>

#include <optional>

using namespace tarsio;
using test::codesOf;
using test::waitFor;

namespace {

class ShowServerVouchers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        core::CoreEnvironment::setCurrent({server.baseUrl(), server.socketUrl()});
        // The wiring as the library does it, against the local server as the feature backend.
        FetchAllShowVouchers::showVoucherGatewayFactory =
            std::make_shared<KorviAPIFetchAllShowVouchersGatewayFactory>();
        FetchAllShowVouchers::cacheVoucherGatewayFactory =
            std::make_shared<NSCacheVoucherGatewayFactory>();
        FetchAllShowVouchersKorviAPI::httpServiceFactory =
            std::make_shared<core::DefaultHTTPAdapterFactory>();
        FetchAllShowVouchersKorviAPI::jsonDecoderFactory =
            std::make_shared<core::DefaultJSONDecoderFactory>();
        FetchAllShowVouchersKorviAPI::environment =
            std::make_shared<ProductionKorviAPIEnvironment>(server.baseUrl());
        UserWinningVoucherSubscriber::userWinningVoucherSubscribingGatewayFactory =
            std::make_shared<UserWinningVoucherSubscriberKorviAPIFactory>();
        UserWinningVoucherSubscriberKorviAPI::socketServiceFactory =
            std::make_shared<core::DefaultSocketServiceFactory>();
    }
    void TearDown() override {
        core::DefaultSocketServiceFactory::setSocketManager(nullptr);
        core::CoreEnvironment::reset();
    }

    // Signs in and connects the socket, as the start-up chain does.
    void connectSocket() {
        auto user = std::make_shared<core::UserSettings>(
            QStringLiteral("host-user-7"), QStringLiteral("Ploy"), QStringLiteral("THB"));
        tarsio = std::make_unique<core::TarsioCore>(QStringLiteral("tarsio-demo"),
                                                    QStringLiteral("tarsio-demo-secret"),
                                                    QStringLiteral("1.0.0"), user, false);
        std::optional<bool> loggedIn;
        tarsio->login(*user, [&](bool ok) { loggedIn = ok; });
        ASSERT_TRUE(waitFor([&] { return loggedIn.has_value(); }));
        ASSERT_TRUE(*loggedIn);
        std::optional<bool> connected;
        tarsio->socketManager()->connect([&](bool ok) { connected = ok; });
        ASSERT_TRUE(waitFor([&] { return connected.has_value(); }));
        ASSERT_TRUE(*connected);
        core::DefaultSocketServiceFactory::setSocketManager(tarsio->socketManager());
    }

    test::VoucherSlotsGuard slots;
    showserver::ShowServer server;
    std::unique_ptr<core::TarsioCore> tarsio;
};

TEST_F(ShowServerVouchers, TheShowsVouchersComeFromItsRouteAndAnotherShowHasNone) {
    FetchAllShowVouchers fetch;
    std::vector<ShowVouchersResult> results;
    fetch.fetchAllShowVouchers(QStringLiteral("demo-show"),
                               [&](const ShowVouchersResult& r) { results.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return results.size() == 1; }));
    ASSERT_TRUE(results[0]) << results[0].error().description().toStdString();
    EXPECT_EQ(codesOf(*results[0]), (QStringList{"SPRING10", "FREESHIP"}));
    EXPECT_EQ((*results[0])[1]->description(),
              QStringLiteral("Free delivery on orders from ฿1,000."));
    const auto& request = server.requests().back();
    EXPECT_EQ(request.method, QStringLiteral("GET"));
    EXPECT_EQ(request.path, QStringLiteral("/v1/show/demo-show/vouchers"));

    // The server knows no such show: a 404, which is a failure, and the list of the other show
    // is never offered for it.
    results.clear();
    fetch.fetchAllShowVouchers(QStringLiteral("other/show"),
                               [&](const ShowVouchersResult& r) { results.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return results.size() == 1; }));
    ASSERT_FALSE(results[0]);
    const auto* error = results[0].error().as<core::HTTPAdapterError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->statusCode(), 404);
    EXPECT_EQ(server.requests().back().path, QStringLiteral("/v1/show/other/show/vouchers"));
}

TEST_F(ShowServerVouchers, AWonVoucherArrivesFromTheSocket) {
    connectSocket();
    QObject target;
    UserWinningVoucherSubscriber subscriber;
    std::vector<UserWinningVoucherResult> won;
    subscriber.subscribeToUserWinningVoucher(
        &target, [&](const UserWinningVoucherResult& r) { won.push_back(r); });

    server.broadcast(QStringLiteral("user_won_voucher"),
                     QJsonObject{{"id", "v-won-1"},
                                 {"code", "QUIZWIN15"},
                                 {"title", "Quiz winner"},
                                 {"description", "15% off your next order."}});
    ASSERT_TRUE(waitFor([&] { return !won.empty(); }));
    ASSERT_TRUE(won[0]);
    EXPECT_EQ((*won[0])->code(), QStringLiteral("QUIZWIN15"));
    EXPECT_EQ((*won[0])->title(), QStringLiteral("Quiz winner"));
}

}  // namespace
