#pragma once

#include "live_show_fakes.h"
#include "liveshow_test_support.h"

#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/voucher_dependency.h>
#include <tarsio/catalog/voucher_popup.h>
#include <tarsio/liveshow/live_show_controller.h>

#include <gtest/gtest.h>

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace tarsio::test {

// A live show screen made, loaded and shown in the phone window as the entry object does it, with
// its hosted features wired as the library wires them, their backends faked: the pinned message,
// the triggered questions, the show's voucher list and the won-voucher subscription (which logs
// when the cards subscribe). The promo-code list and the won-voucher cards are the real ones.
class LiveShowScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        LiveShowController::resetInjectionPoints();
        VoucherDependency::resetSlots();
        LiveShowController::setGetChatPinnedMessageFactory(pinned);
        LiveShowController::setTriggerQuestionTarsioAPI(questions);
        LiveShowController::fetchAllShowVouchersFactory() = [this] {
            auto fetcher = std::make_unique<FakeShowVouchers>();
            showVouchers = fetcher.get();
            return fetcher;
        };
        LiveShowController::promoCodeListFactory() = [] {
            return PromoCodeViewController::instantiate();
        };
        LiveShowController::voucherPopupControllerFactory() =
            [](std::shared_ptr<PopupControlling> queue) {
                return std::make_unique<VoucherPopupController>(std::move(queue));
            };
        VoucherPopupController::userWinningVoucherSubscriberFactory =
            std::shared_ptr<UserWinningVoucherSubscribingFactory>(&wonVouchers, [](auto*) {});
    }
    void TearDown() override {
        delete screen;
        LiveShowController::resetInjectionPoints();
        VoucherDependency::resetSlots();
    }

    LiveShowController* show() {
        screen = new LiveShowController();
        screen->loadViewIfNeeded();
        ui.root()->setRootViewController(screen);
        ui.root()->makeKeyAndVisible();
        ui.settle();
        return screen;
    }

    LiveShowFixture ui;
    std::vector<std::string> log;
    std::shared_ptr<FakePinnedMessageFactory> pinned = std::make_shared<FakePinnedMessageFactory>();
    std::shared_ptr<FakeTriggerQuestionGateway> questions =
        std::make_shared<FakeTriggerQuestionGateway>();
    FakeShowVouchers* showVouchers = nullptr;  // the screen's voucher list
    FakeWonVoucherSubscriber wonVouchers{&log};
    LiveShowController* screen = nullptr;
};

}  // namespace tarsio::test
