// The example in the entry header (tarsio/show/tarsio_live_commerce.h), taken from the header by
// the build: its start-up set-up and its "Watch live" button bring the live show up against the
// local show server, with every address moved by its one call.
#include "entry_header_example.cpp"

#include "../../show-server/show_server_fixture.h"
#include "support/test_support.h"

#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/show/live_commerce_session.h>

#include <QScopeGuard>

namespace {

using showserver::test::stepUntil;

TEST(EntryHeaderExample, BringsTheLiveShowUpAgainstTheShowServer) {
    platform::ManualClock clock;
    showserver::ShowServer server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const auto reset = qScopeGuard([] {
        resetBackendAddresses();
        platform::Bundle::resetMain();
    });
    setUpLiveShows(server.baseUrl(), test::sourceRoot() + QStringLiteral("/examples/host/bundle"));
    EXPECT_EQ(backendAddresses(),
              (BackendAddresses{server.baseUrl(), server.baseUrl(), server.baseUrl()}));

    platform::Window window;
    auto* home = new platform::ViewController();
    window.setRootViewController(home);
    window.makeKeyAndVisible();
    auto shop = std::make_shared<ShopDelegates>();
    watchLive(home, shop);
    auto live = shop->live.lock();
    ASSERT_TRUE(live);
    EXPECT_TRUE(home->presentedViewController());  // the loading screen, at once
    EXPECT_GE(
        stepUntil(
            clock, [&] { return LiveCommerceSession::of(*live).liveShowController() != nullptr; },
            60, 1.0),
        0);
    EXPECT_EQ(server.connectedClientCount(), 1);
    live->dismiss();
    EXPECT_GE(stepUntil(clock, [&] { return home->presentedViewController() == nullptr; }, 5, 0.5),
              0);
}

}  // namespace
