// The voucher features against the local show server, over loopback: the show's vouchers from its
// REST route and a won voucher from its socket.
#include <gtest/gtest.h>

#include <tarsio/catalog/fetch_all_show_vouchers.h>
#include <tarsio/catalog/fetch_all_show_vouchers_korvi_api.h>
#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/user_winning_voucher.h>
#include <tarsio/catalog/voucher_code_button.h>
#include <tarsio/catalog/voucher_dependency.h>
#include <tarsio/catalog/voucher_popup.h>
#include <tarsio/core/environment.h>
#include <tarsio/core/socket_service.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/overlays/popup_panel_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/pasteboard.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/showserver/show_server.h>
#include <tarsio/uikit/round_button.h>

#include "catalog_test_support.h"
#include "show-server/show_server_fixture.h"
#include "support/loopback_http_server.h"

#include <QJsonObject>
#include <QLabel>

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
        // The library's own wiring, with the local server as the feature backend (a host that runs
        // against another backend sets its address before it creates the library).
        ProductionKorviAPIEnvironment::setDefaultHost(server.baseUrl());
        VoucherDependency().inject();
    }
    void TearDown() override {
        core::DefaultSocketServiceFactory::setSocketManager(nullptr);
        core::CoreEnvironment::reset();
        ProductionKorviAPIEnvironment::resetDefaultHost();
    }

    // Signs in and connects the socket, as the start-up chain does.
    void connectSocket() {
        tarsio = showserver::test::signedInCore(server, QStringLiteral("host-user-7"),
                                                QStringLiteral("Ploy"));
        ASSERT_TRUE(tarsio);
        core::DefaultSocketServiceFactory::setSocketManager(tarsio->socketManager());
    }

    // The server tells every connected viewer of a won voucher, "QUIZWIN15".
    void sendWonVoucher() {
        server.broadcast(QStringLiteral("user_won_voucher"),
                         QJsonObject{{"id", "v-won-1"},
                                     {"code", "QUIZWIN15"},
                                     {"title", "Quiz winner"},
                                     {"description", "15% off your next order."}});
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
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().back().path, QStringLiteral("/v1/show/other/show/vouchers"));
}

TEST_F(ShowServerVouchers, AWonVoucherArrivesFromTheSocket) {
    connectSocket();
    QObject target;
    UserWinningVoucherSubscriber subscriber;
    std::vector<UserWinningVoucherResult> won;
    subscriber.subscribeToUserWinningVoucher(
        &target, [&](const UserWinningVoucherResult& r) { won.push_back(r); });

    sendWonVoucher();
    ASSERT_TRUE(waitFor([&] { return !won.empty(); }));
    ASSERT_TRUE(won[0]);
    EXPECT_EQ((*won[0])->code(), QStringLiteral("QUIZWIN15"));
    EXPECT_EQ((*won[0])->title(), QStringLiteral("Quiz winner"));
}

// The live show screen as the voucher features see it: it hosts them and is their delegate.
class ShowScreen : public platform::ViewController, public test::RecordingVoucherDelegate {};

class ShowServerVoucherScreens : public ShowServerVouchers {
protected:
    void SetUp() override {
        ShowServerVouchers::SetUp();
        platform::Pasteboard::general().setString(QStringLiteral("before"));
        screen = new ShowScreen();
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
    }

    void tap(const QWidget* view) {
        platform::TouchSimulator(&window).tap(QPointF(view->mapTo(&window, view->rect().center())));
    }

    platform::Window window;
    ShowScreen* screen = nullptr;
};

TEST_F(ShowServerVoucherScreens, ThePromoCodeListShowsTheShowsVouchersAndCopiesOne) {
    auto* promo = PromoCodeViewController::instantiate();
    promo->showId = QStringLiteral("demo-show");
    promo->voucherDelegate = screen;
    auto* panel = new PopupPanelController();
    panel->panelMinimumHeight = 120 + 72.5 * 2;
    promo->popupPanelController = panel;
    panel->present(screen, promo, nullptr, true);

    ShowVoucherListTableViewController* list = promo->showVoucherListTableViewController();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([&] {
        list->tableView()->layoutIfNeeded();
        return list->tableView()->visibleRows().size() == 2;
    }));
    auto* first = qobject_cast<ShowVoucherTableViewCell*>(list->tableView()->cellForRow(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->descriptionLabel()->text(),
              QStringLiteral("10% off any sneaker in the show."));

    ASSERT_TRUE(waitFor([&] { return !first->copyButton()->isInteractionBlockedByAnimation(); }));
    tap(first->copyButton());
    EXPECT_EQ(platform::Pasteboard::general().string(), QStringLiteral("SPRING10"));
    EXPECT_EQ(codesOf(screen->vouchers), QStringList{"SPRING10"});
}

TEST_F(ShowServerVoucherScreens, AWonVoucherComesAsACardWhoseCopyReachesTheDelegateOnce) {
    connectSocket();
    auto queue = std::make_shared<PopupController>();
    auto* popups = new VoucherPopupController(queue, screen);
    popups->setVoucherDelegate(screen);
    popups->parentViewDidLoad(screen);

    sendWonVoucher();
    VoucherPopupViewController* card = nullptr;
    ASSERT_TRUE(waitFor([&] {
        card = qobject_cast<VoucherPopupViewController*>(screen->presentedViewController());
        return card != nullptr && card->voucherPopupView()->presentedAlpha() == 1.0 &&
               !card->voucherPopupView()->isAnimating();
    }));
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("Quiz winner"));

    tap(card->copyButton());
    EXPECT_EQ(platform::Pasteboard::general().string(), QStringLiteral("QUIZWIN15"));
    ASSERT_TRUE(waitFor([&] { return screen->presentedViewController() == nullptr; }));
    EXPECT_EQ(codesOf(screen->vouchers), QStringList{"QUIZWIN15"});
}

// The voucher list's use case, counting the answers that reach the screen.
class WatchedShowVouchers : public AllShowVouchersFetching {
public:
    explicit WatchedShowVouchers(int& answers) : answers_(answers) {}
    void fetchAllShowVouchers(const QString& showId, ShowVouchersCompletion completion) override {
        fetch_.fetchAllShowVouchers(showId, [this, completion](const ShowVouchersResult& result) {
            ++answers_;
            completion(result);
        });
    }

private:
    int& answers_;
    FetchAllShowVouchers fetch_;
};

// The live show screen hosting the voucher features as the entry object wires them: its voucher
// list is a FetchAllShowVouchers, the won-voucher cards go through its queue, and a copied code
// reaches the host through the screen.
TEST_F(ShowServerVouchers, TheLiveShowScreenHostsTheVoucherFeaturesAndTellsTheHostOnce) {
    platform::ManualClock clock;
    struct InjectionScope {
        InjectionScope() { LiveShowController::resetInjectionPoints(); }
        ~InjectionScope() { LiveShowController::resetInjectionPoints(); }
    } injection;
    // The screen's use case, watched: the clock moves only once the answer is in, so that no
    // timeout of the request runs out on the manual clock while the server answers.
    int answers = 0;
    LiveShowController::fetchAllShowVouchersFactory() = [&answers] {
        return std::make_unique<WatchedShowVouchers>(answers);
    };
    connectSocket();
    platform::Pasteboard::general().setString(QStringLiteral("before"));
    test::RecordingVoucherDelegate host;  // the entry object, which calls the host's delegate

    platform::Window window;
    auto* screen = new LiveShowController();
    screen->voucherDelegate = &host;
    auto queue = std::make_shared<PopupController>();
    auto* popups = new VoucherPopupController(queue, screen);
    WonVoucherPopups* hosted = popups;
    hosted->setVoucherDelegate(screen);
    screen->loadViewIfNeeded();
    hosted->parentViewDidLoad(screen);
    window.setRootViewController(screen);
    window.makeKeyAndVisible();

    // The show's vouchers: the promo-code button shows ten seconds after the list came.
    screen->setShowId(QStringLiteral("demo-show"));
    ASSERT_TRUE(waitFor([&] {
        clock.flush();
        return answers == 1;
    }));
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().back().path, QStringLiteral("/v1/show/demo-show/vouchers"));
    clock.advance(LiveShowController::kPromoCodeRevealDelay - 0.5);
    EXPECT_TRUE(screen->promoCodeButton()->isHidden());
    clock.advance(0.5);
    EXPECT_FALSE(screen->promoCodeButton()->isHidden());

    sendWonVoucher();
    VoucherPopupViewController* card = nullptr;
    ASSERT_TRUE(waitFor([&] {
        clock.flush();
        card = qobject_cast<VoucherPopupViewController*>(screen->presentedViewController());
        return card != nullptr;
    }));
    clock.advance(1);  // faded in
    window.layoutIfNeeded();
    EXPECT_EQ(card->voucherPopupView()->presentedAlpha(), 1.0);
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("Quiz winner"));
    const QWidget* copy = card->copyButton();
    platform::TouchSimulator(&window).tap(QPointF(copy->mapTo(&window, copy->rect().center())));
    clock.advance(1);
    EXPECT_EQ(platform::Pasteboard::general().string(), QStringLiteral("QUIZWIN15"));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(codesOf(host.vouchers), QStringList{"QUIZWIN15"});
}

}  // namespace
