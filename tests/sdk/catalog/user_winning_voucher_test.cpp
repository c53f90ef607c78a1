// Won vouchers from the socket: the payload, one listener per target, and lifetimes.
#include <gtest/gtest.h>

#include <tarsio/catalog/user_winning_voucher.h>

#include "catalog_test_support.h"
#include "support/fake_socket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>

#include <optional>

using namespace tarsio;

namespace {

// Wires subscriber to gateway to fake socket: the subscriber's gateway factory makes the Korvi API
// gateway, and that gateway's socket factory hands back the one fake socket, whose listeners and
// injected events the helpers below reach.
class UserWinningVoucherTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserWinningVoucherSubscriberKorviAPI::socketServiceFactory =
            std::make_shared<test::FakeSocketServiceFactory>(socket);
        UserWinningVoucherSubscriber::userWinningVoucherSubscribingGatewayFactory =
            std::make_shared<UserWinningVoucherSubscriberKorviAPIFactory>();
    }

    // Counts the fake socket's listeners for the gateway's event name, one per live gateway
    // subscription.
    int listeners() const {
        return socket->listenerCount(
            QString::fromLatin1(UserWinningVoucherSubscriberKorviAPI::eventName));
    }
    // Injects payload as that event, as the server would send it.
    void send(const QJsonValue& payload) {
        socket->inject(QString::fromLatin1(UserWinningVoucherSubscriberKorviAPI::eventName),
                       payload);
    }

    test::VoucherSlotsGuard slots;
    std::shared_ptr<test::FakeSocketService> socket = std::make_shared<test::FakeSocketService>();
    // Built before SetUp fills the slots, so it cannot read them before its first subscription.
    UserWinningVoucherSubscriber subscriber;
};

struct PayloadCase {
    const char* name;
    const char* json;                    // the event's payload
    std::optional<QStringList> voucher;  // id, code, title, description; none: a failure
    bool notAnObject = false;            // the failure's cause is decodingError
};

class WonVoucherPayload : public UserWinningVoucherTest,
                          public ::testing::WithParamInterface<PayloadCase> {};

// A won voucher needs all four keys as strings, including title, unlike the voucher list where
// title may be absent or null; empty strings count and extra keys are ignored. A payload that is
// not an object fails with the gateway's own error as cause; an object with a bad key fails with a
// DecodingFailure.
const PayloadCase kPayloads[] = {
    {"FourTexts", R"({"id":"v-9","code":"WIN15","title":"Winner","description":"15% off"})",
     QStringList{"v-9", "WIN15", "Winner", "15% off"}},
    {"AFifthKeyIsIgnored",
     R"({"id":"v-9","code":"WIN15","title":"Winner","description":"15% off","expires":3})",
     QStringList{"v-9", "WIN15", "Winner", "15% off"}},
    {"EmptyTextsAreTexts", R"({"id":"","code":"","title":"","description":""})",
     QStringList{"", "", "", ""}},
    {"WithoutTitle", R"({"id":"v-9","code":"WIN15","description":"15% off"})", std::nullopt},
    {"NullTitle", R"({"id":"v-9","code":"WIN15","title":null,"description":"15% off"})",
     std::nullopt},
    {"NumericId", R"({"id":9,"code":"WIN15","title":"Winner","description":"15% off"})",
     std::nullopt},
    {"AnArray", R"([{"id":"v-9","code":"WIN15","title":"Winner","description":"15% off"}])",
     std::nullopt, true},
    {"AText", R"("WIN15")", std::nullopt, true},
    {"Nothing", R"(null)", std::nullopt, true},
};

TEST_P(WonVoucherPayload, IsReadIntoAVoucherOrAFailure) {
    const PayloadCase& c = GetParam();
    std::vector<UserWinningVoucherResult> results;
    QObject target;
    // The target only marks who subscribed; it is a QObject living for the whole test.
    subscriber.subscribeToUserWinningVoucher(
        &target, [&](const UserWinningVoucherResult& r) { results.push_back(r); });

    // A QJsonDocument holds only an object or an array, so each payload is wrapped in an array and
    // taken back out, which also lets the text and null rows be sent as bare values.
    const QByteArray wrapped = QByteArray("[") + c.json + "]";
    send(QJsonDocument::fromJson(wrapped).array().first());

    ASSERT_EQ(results.size(), 1u);
    const auto& result = results[0];
    if (c.voucher) {
        ASSERT_TRUE(result) << result.error().description().toStdString();
        const auto& v = **result;
        EXPECT_EQ((QStringList{v.id(), v.code(), v.title(), v.description()}), *c.voucher);
        return;
    }
    ASSERT_FALSE(result);
    // unknown(unknown(cause)): the use case keeps the gateway's error whole.
    const auto* gatewayError =
        result.error().cause().as<UserWinningVoucherSubscribingGatewayError>();
    ASSERT_NE(gatewayError, nullptr);
    if (c.notAnObject) {
        EXPECT_TRUE(gatewayError->cause().is<UserWinningVoucherSubscriberKorviAPIError>());
    } else {
        EXPECT_TRUE(gatewayError->cause().is<DecodingFailure>());
    }
}

INSTANTIATE_TEST_SUITE_P(Payloads, WonVoucherPayload, ::testing::ValuesIn(kPayloads),
                         [](const auto& info) { return std::string(info.param.name); });

// A second subscription for the same target is refused without a new listener, while another
// target gets its own. Both live listeners hear both events, the junk one as a failure, so each
// counts 2 and the refused completion never runs.
TEST_F(UserWinningVoucherTest, ATargetIsSubscribedOnceAndEachTargetHasItsOwnListener) {
    QObject first;
    // A target need not be a QObject; a shared_ptr works as well.
    auto second = std::make_shared<int>(0);
    int firstCalls = 0;
    int refusedCalls = 0;
    int secondCalls = 0;
    subscriber.subscribeToUserWinningVoucher(
        &first, [&](const UserWinningVoucherResult&) { ++firstCalls; });
    subscriber.subscribeToUserWinningVoucher(
        &first, [&](const UserWinningVoucherResult&) { ++refusedCalls; });
    EXPECT_EQ(listeners(), 1);
    subscriber.subscribeToUserWinningVoucher(
        second, [&](const UserWinningVoucherResult&) { ++secondCalls; });
    EXPECT_EQ(listeners(), 2);

    send(QJsonObject{{"id", "1"}, {"code", "A"}, {"title", "T"}, {"description", "D"}});
    send(QStringLiteral("junk"));
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 2);
    EXPECT_EQ(refusedCalls, 0);
}

// Once its target is destroyed the listener delivers nothing, and a fresh object subscribes anew
// and hears the next event once, even if it reuses the old address.
TEST_F(UserWinningVoucherTest, ATargetThatIsGoneHearsNothingMoreAndItsPlaceIsFree) {
    auto target = std::make_unique<QObject>();
    int calls = 0;
    subscriber.subscribeToUserWinningVoucher(target.get(),
                                             [&](const UserWinningVoucherResult&) { ++calls; });
    target.reset();
    send(QJsonObject{{"id", "1"}, {"code", "A"}, {"title", "T"}, {"description", "D"}});
    EXPECT_EQ(calls, 0);

    // A new object, perhaps at the same address, is a new subscriber.
    auto next = std::make_unique<QObject>();
    subscriber.subscribeToUserWinningVoucher(next.get(),
                                             [&](const UserWinningVoucherResult&) { ++calls; });
    send(QJsonObject{{"id", "2"}, {"code", "B"}, {"title", "T"}, {"description", "D"}});
    EXPECT_EQ(calls, 1);
}

// The gateway goes out of scope before the event is sent, so its completion is never called.
TEST_F(UserWinningVoucherTest, AReleasedGatewayCallsNoCompletion) {
    int calls = 0;
    {
        UserWinningVoucherSubscriberKorviAPI gateway;
        gateway.subscribeToUserWinningVoucher(
            [&](const UserWinningVoucherGatewayResult&) { ++calls; });
    }
    send(QJsonObject{{"id", "1"}, {"code", "A"}, {"title", "T"}, {"description", "D"}});
    EXPECT_EQ(calls, 0);
}

TEST_F(UserWinningVoucherTest, TheGatewayAndItsSocketServiceAreMadeOnceOnTheFirstSubscription) {
    // A fresh factory, so made records only what this gateway asks for.
    auto factory = std::make_shared<test::FakeSocketServiceFactory>(socket);
    UserWinningVoucherSubscriberKorviAPI::socketServiceFactory = factory;
    UserWinningVoucherSubscriberKorviAPI gateway;
    // Constructing the gateway makes no socket service.
    EXPECT_TRUE(factory->made.empty());
    gateway.subscribeToUserWinningVoucher([](const UserWinningVoucherGatewayResult&) {});
    gateway.subscribeToUserWinningVoucher([](const UserWinningVoucherGatewayResult&) {});
    // Two subscriptions share one socket service, yet each adds its own listener.
    EXPECT_EQ(factory->made.size(), 1u);
    EXPECT_EQ(listeners(), 2);
}

}  // namespace
