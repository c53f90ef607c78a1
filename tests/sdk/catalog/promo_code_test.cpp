// The promo-code list in the bottom panel: its rows, copying, and COPIED for three seconds in the
// row that shows the copied voucher.
#include <gtest/gtest.h>

#include <tarsio/catalog/missing_dependency.h>
#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/voucher_code_button.h>
#include <tarsio/overlays/popup_panel_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/pasteboard.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/text_lines.h>

#include "catalog_test_support.h"
#include "support/hostile_text.h"
#include "support/test_support.h"
#include "support/window_fixture.h"

using namespace tarsio;
using test::makeVoucher;

namespace {

class ShowScreen : public platform::ViewController, public test::RecordingVoucherDelegate {};

class PromoCodeListTest : public ::testing::Test {
protected:
    void SetUp() override {
        FetchAllShowVouchers::showVoucherGatewayFactory = gateways;
        FetchAllShowVouchers::cacheVoucherGatewayFactory =
            std::make_shared<NSCacheVoucherGatewayFactory>();
        ShowVoucherListTableViewController::clipboardFactory =
            std::make_shared<DefaultClipboardFactory>();
        platform::Pasteboard::general().setString(QStringLiteral("before"));
        screen = new ShowScreen();
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
    }

    // Opens the list in the panel as the live show screen does.
    void open() {
        promo = PromoCodeViewController::instantiate();
        promo->showId = QStringLiteral("show-7");
        promo->voucherDelegate = screen;
        panel = new PopupPanelController();
        panel->dismissOnTapOutside = true;
        panel->panelMinimumHeight = 120 + 72.5 * 3;
        promo->popupPanelController = panel;
        panel->present(screen, promo, nullptr, false);
        settle(0);
    }

    void settle(double seconds = 0.5) {
        clock.advance(seconds);
        window.layoutIfNeeded();
        if (promo && list() && list()->tableView()) list()->tableView()->layoutIfNeeded();
    }
    // The list's answer, and the panel grown to the rows it brings.
    void answer(const ShowVouchersResult& result) {
        gateways->made.back()->answer(result);
        settle(0);
        settle(PopupPanelController::kAnimationDuration);
    }

    ShowVoucherListTableViewController* list() const {
        return promo->showVoucherListTableViewController();
    }
    ShowVoucherTableViewCell* row(int index) const {
        return qobject_cast<ShowVoucherTableViewCell*>(list()->tableView()->cellForRow(index));
    }
    // Each visible row as "description|button title|enabled".
    QStringList rows() const {
        QStringList shown;
        for (int index : list()->tableView()->visibleRows()) {
            const VoucherCodeButton* button = row(index)->copyButton();
            shown << QStringLiteral("%1|%2|%3")
                         .arg(row(index)->descriptionLabel()->text(), button->currentTitle(),
                              button->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
        }
        return shown;
    }
    void tapCopy(int index) {
        const QWidget* button = row(index)->copyButton();
        touch.tap(QPointF(button->mapTo(&window, button->rect().center())));
    }

    static VoucherList threeVouchers() {
        return {makeVoucher("v-1", "ONE", "One", "10% off"),
                makeVoucher("v-2", "TWO", "Two", "Free delivery"),
                makeVoucher("v-3", "THREE", "Three", "Gift")};
    }

    test::VoucherSlotsGuard slots;
    // The window goes before the clock, and the passes its teardown leaves run: the panel, deleted
    // with the screen, lets go of the promo-code controller, which is deleted on the next pass. A
    // clock gone first drops that pass, and the controller with its list and vouchers leaks.
    test::WindowFixture ui;
    platform::ManualClock& clock = ui.clock();
    platform::Window& window = *ui.root();
    platform::TouchSimulator touch{&window};
    std::shared_ptr<test::FakeShowVouchersGatewayFactory> gateways =
        std::make_shared<test::FakeShowVouchersGatewayFactory>();
    ShowScreen* screen = nullptr;
    QPointer<PromoCodeViewController> promo;  // the panel deletes it once closed
    PopupPanelController* panel = nullptr;
};

TEST_F(PromoCodeListTest, ListsTheShowsVouchersEachWithACopyButtonUnderTheTitle) {
    open();
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(promo->titleLabel()->text(), QStringLiteral("Promo codes"));
    ASSERT_EQ(gateways->made.back()->requests.size(), 1u);
    EXPECT_EQ(gateways->made.back()->requests[0].showId, QStringLiteral("show-7"));
    EXPECT_TRUE(rows().isEmpty());

    answer(threeVouchers());
    EXPECT_EQ(rows(), (QStringList{"10% off|COPY|on", "Free delivery|COPY|on", "Gift|COPY|on"}));
    test::saveScreenshot(&window, QStringLiteral("promo-code-list"));
}

TEST_F(PromoCodeListTest, NoVouchersOrAFailedFetchLeaveTheListEmpty) {
    open();
    answer(VoucherList{});
    EXPECT_EQ(list()->tableView()->numberOfRows(), 0);
    promo->viewWillAppear(false);
    answer(std::unexpected(Error(MissingDependency{QStringLiteral("test")})));
    EXPECT_EQ(list()->tableView()->numberOfRows(), 0);
    EXPECT_EQ(promo->titleLabel()->text(), QStringLiteral("Promo codes"));
}

// One row per hostile description: each shows as plain characters and its copy still works.
TEST_F(PromoCodeListTest, HostileDescriptionsShowAsPlainTextAndCopyTheirCode) {
    open();
    const std::vector<test::HostileText> hostile = test::hostileTexts();
    VoucherList vouchers;
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        vouchers.push_back(makeVoucher(QStringLiteral("v-%1").arg(i),
                                       QStringLiteral("CODE%1").arg(i), hostile[i].text,
                                       hostile[i].text));
    }
    answer(vouchers);
    ASSERT_EQ(list()->tableView()->numberOfRows(), int(hostile.size()));
    test::saveScreenshot(&window, QStringLiteral("promo-code-list-hostile"));
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(hostile[i].name);
        const int index = int(i);
        list()->tableView()->scrollToRow(index, platform::TableScrollPosition::bottom, false);
        settle(0);
        ASSERT_NE(row(index), nullptr);
        EXPECT_TRUE(
            test::showsAsPlainText(row(index)->descriptionLabel()->text(), hostile[i].text));
        tapCopy(index);
        EXPECT_EQ(platform::Pasteboard::general().string(), QStringLiteral("CODE%1").arg(i));
        settle();  // the button's press ends before the next tap
    }
    EXPECT_EQ(screen->vouchers.size(), hostile.size());
}

// A description longer than the row shows whole, in any language: its row grows to hold its lines
// (no line runs over the separators or is cut), a short one keeps the row's height.
TEST_F(PromoCodeListTest, ALongDescriptionGrowsItsRowAndShowsWhole) {
    open();
    const QString descriptions[] = {
        QString::fromUtf8("Diskon 15% untuk semua sepatu lari selama siaran langsung, minimal "
                          "belanja Rp250.000"),
        QString::fromUtf8("全場跑鞋八五折，直播期間限定，每位用戶限用一次，不可與其他優惠同時使用"),
        QString::fromUtf8("တိုက်ရိုက်ထုတ်လွှင့်နေစဉ် ပြေးဖိနပ်အားလုံး ၁၅ ရာခိုင်နှုန်း လျှော့စျေး"),
        QStringLiteral("Gift"),
    };
    VoucherList vouchers;
    for (const QString& description : descriptions) {
        vouchers.push_back(makeVoucher(QStringLiteral("v-%1").arg(vouchers.size()),
                                       QStringLiteral("CODE"), QStringLiteral("Title"), description));
    }
    answer(vouchers);
    for (int index = 0; index < int(vouchers.size()); ++index) {
        SCOPED_TRACE(index);
        list()->tableView()->scrollToRow(index, platform::TableScrollPosition::bottom, false);
        settle(0);
        test::saveScreenshot(&window, QStringLiteral("promo-code-list-long-%1").arg(index));
        ASSERT_NE(row(index), nullptr);
        EXPECT_FALSE(row(index)->descriptionLabel()->shownLines().cut);
        const double height = list()->tableView()->rectForRow(index).height();
        if (index < 3) {
            EXPECT_GT(height, ShowVoucherListTableViewController::kRowHeight);
        } else {
            EXPECT_EQ(height, ShowVoucherListTableViewController::kRowHeight);
        }
        for (const platform::CutText& cut : platform::cutTexts(window))
            ADD_FAILURE() << cut.fault.toStdString();
    }
}

TEST_F(PromoCodeListTest, CopyReportsOnceAndShowsCopiedForThreeSeconds) {
    open();
    answer(threeVouchers());
    tapCopy(1);
    EXPECT_EQ(platform::Pasteboard::general().string(), QStringLiteral("TWO"));
    EXPECT_EQ(test::codesOf(screen->vouchers), QStringList{"TWO"});
    EXPECT_EQ(rows()[1], QStringLiteral("Free delivery|COPIED|off"));
    EXPECT_EQ(row(1)->copyButton()->title(VoucherCodeButton::State::disabled),
              QStringLiteral("COPIED"));

    tapCopy(1);  // disabled: nothing
    settle(2.9);
    EXPECT_EQ(rows()[1], QStringLiteral("Free delivery|COPIED|off"));
    settle(0.2);
    EXPECT_EQ(rows()[1], QStringLiteral("Free delivery|COPY|on"));
    EXPECT_EQ(test::codesOf(screen->vouchers), QStringList{"TWO"});
}

TEST_F(PromoCodeListTest, TwoQuickCopiesAreBothReportedInTapOrder) {
    open();
    answer(threeVouchers());
    tapCopy(0);
    settle(1.0);
    tapCopy(2);
    EXPECT_EQ(test::codesOf(screen->vouchers), (QStringList{"ONE", "THREE"}));
    EXPECT_EQ(platform::Pasteboard::general().string(), QStringLiteral("THREE"));

    settle(2.1);  // 3.1 s after the first
    EXPECT_EQ(rows(), (QStringList{"10% off|COPY|on", "Free delivery|COPY|on", "Gift|COPIED|off"}));
    settle(1.0);
    EXPECT_EQ(rows(), (QStringList{"10% off|COPY|on", "Free delivery|COPY|on", "Gift|COPY|on"}));
}

TEST_F(PromoCodeListTest, TheResetGoesToTheRowShowingThatVoucherNotToAReusedRow) {
    open();
    const VoucherList vouchers = threeVouchers();
    answer(vouchers);
    tapCopy(0);  // "10% off" at t = 0

    // The list comes again in another order: the first row now shows "Gift", which is copied too.
    settle(1.0);
    promo->viewWillAppear(false);  // cached list, then the fresh one
    answer(VoucherList{vouchers[2], vouchers[0], vouchers[1]});
    EXPECT_EQ(rows(), (QStringList{"Gift|COPY|on", "10% off|COPY|on", "Free delivery|COPY|on"}));
    tapCopy(0);  // "Gift" at t = 1

    settle(2.1);  // the first copy's reset has run; the second's has not
    EXPECT_EQ(rows(), (QStringList{"Gift|COPIED|off", "10% off|COPY|on", "Free delivery|COPY|on"}));
    settle(1.0);
    EXPECT_EQ(rows()[0], QStringLiteral("Gift|COPY|on"));
}

// The list comes again (its rows show COPY again) and the user copies the same code a second
// time: COPIED stays its full three seconds from the second copy, whatever the first one's
// timer does meanwhile.
TEST_F(PromoCodeListTest, ACodeCopiedAgainShowsCopiedForThreeSecondsFromTheSecondCopy) {
    open();
    const VoucherList vouchers = threeVouchers();
    answer(vouchers);
    tapCopy(1);  // t = 0
    settle(1.0);
    promo->viewWillAppear(false);
    answer(vouchers);
    ASSERT_EQ(rows()[1], QStringLiteral("Free delivery|COPY|on"));
    tapCopy(1);   // t = 1
    settle(2.9);  // the first copy's three seconds are over
    EXPECT_EQ(rows()[1], QStringLiteral("Free delivery|COPIED|off"));
    settle(0.2);
    EXPECT_EQ(rows()[1], QStringLiteral("Free delivery|COPY|on"));
    EXPECT_EQ(test::codesOf(screen->vouchers), (QStringList{"TWO", "TWO"}));
}

TEST_F(PromoCodeListTest, ShownAgainItShowsTheCachedListAtOnceThenTheFreshOne) {
    open();
    answer(threeVouchers());
    promo->viewWillAppear(false);
    EXPECT_EQ(list()->tableView()->numberOfRows(), 3);  // before any answer
    answer(VoucherList{makeVoucher("v-9", "NINE", "Nine", "New")});
    EXPECT_EQ(rows(), QStringList{"New|COPY|on"});
}

TEST_F(PromoCodeListTest, ACopyJustBeforeThePanelClosesStillCountsAndTheResetFindsNothing) {
    open();
    answer(threeVouchers());
    tapCopy(0);
    const QPointer<PopupPanelController> closing = panel;
    panel->dismiss(false);
    settle(3.5);
    EXPECT_TRUE(closing.isNull() || !closing->isPresented());
    EXPECT_EQ(test::codesOf(screen->vouchers), QStringList{"ONE"});
    EXPECT_EQ(platform::Pasteboard::general().string(), QStringLiteral("ONE"));
}

}  // namespace
