/*
 * Tests the socket service layer: services from DefaultSocketServiceFactory use the socket manager
 * in the factory's static slot, and a listener stays registered only while its service lives. The
 * fixture connects a manager to a fake server before each test and empties the slot afterwards. A
 * fake service and factory feed listeners directly and record what was made.
 */
#include "support/fake_socket.h"

#include <tarsio/core/socket_service.h>
#include <tarsio/platform/scheduler.h>

#include <gtest/gtest.h>

#include <QJsonObject>

namespace tarsio::core {
namespace {

class SocketServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager->connect();
        // connect() completes only once the manual clock runs its scheduled work, so the status
        // check must follow the flush.
        clock.flush();
        ASSERT_EQ(manager->status(), SocketStatus::connected);
    }
    // The slot is static; clearing it keeps one test's manager from reaching the next test.
    void TearDown() override { DefaultSocketServiceFactory::setSocketManager(nullptr); }

    platform::ManualClock clock;
    test::FakeSocketServer server;
    std::shared_ptr<SocketManager> manager = server.makeManager();
};

TEST_F(SocketServiceTest, TheDefaultFactoryServesTheManagerInItsSlotWhileTheServiceLives) {
    DefaultSocketServiceFactory::setSocketManager(manager);
    EXPECT_EQ(DefaultSocketServiceFactory::socketManager(), manager);

    auto service = DefaultSocketServiceFactory().make();
    std::vector<QJsonObject> seen;
    service->listen(QStringLiteral("user_won_voucher"), [&](const SocketEvent& e) { seen.push_back(e.object()); });
    const QJsonObject voucher{{QStringLiteral("id"), QStringLiteral("v1")}, {QStringLiteral("code"), QStringLiteral("ลด50")}};
    server.inject(QStringLiteral("user_won_voucher"), voucher);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], voucher);

    // Destroying the service removes its listener from the manager, so the second injection goes
    // unseen.
    service.reset();
    server.inject(QStringLiteral("user_won_voucher"), voucher);
    EXPECT_EQ(seen.size(), 1u) << "the listener ends with its service";
    EXPECT_EQ(manager->listenerCount(), 0);
}

TEST_F(SocketServiceTest, AServiceMadeBeforeTheSlotIsFilledUsesItOnceFilled) {
    auto early = DefaultSocketServiceFactory().make();
    int heard = 0;
    early->listen(QStringLiteral("ev"), [&](const SocketEvent&) { ++heard; });  // dropped: no connection yet
    DefaultSocketServiceFactory::setSocketManager(manager);
    early->listen(QStringLiteral("ev"), [&](const SocketEvent&) { ++heard; });
    server.inject(QStringLiteral("ev"), QJsonObject{});
    // Only the listen made after the slot was filled reached the manager, so one injection counts
    // once.
    EXPECT_EQ(heard, 1);
}

TEST_F(SocketServiceTest, TheFakeServiceFeedsItsListeners) {
    auto fake = std::make_shared<test::FakeSocketService>();
    test::FakeSocketServiceFactory factory(fake);
    auto service = factory.make();
    std::vector<QJsonValue> seen;
    service->listen(QStringLiteral("ev"), [&](const SocketEvent& e) { seen.push_back(e.data()); });
    // Non-object data still reaches the listener through data(); "other" has no listener and is
    // ignored.
    fake->inject(QStringLiteral("ev"), QStringLiteral("not an object"));
    fake->inject(QStringLiteral("other"), QJsonObject{});
    EXPECT_EQ(seen, std::vector<QJsonValue>{QJsonValue(QStringLiteral("not an object"))});
    EXPECT_EQ(fake->listenerCount(QStringLiteral("ev")), 1);
    ASSERT_EQ(factory.made.size(), 1u);
    // made holds weak references, so lock() yields the fake only while something still owns it.
    EXPECT_EQ(factory.made[0].lock(), fake);
}

}  // namespace
}  // namespace tarsio::core
