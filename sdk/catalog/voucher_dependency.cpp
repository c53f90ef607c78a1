/*
 * Fills the static factory slots of the voucher classes with default implementations, and can
 * empty them again. `inject` wires the popup controller, the winning-voucher subscriber, its
 * socket gateway, and then the fetch-all feature. `resetSlots` clears the slots of every class
 * involved. After that, the classes in these files log a missing dependency instead of making
 * their collaborators.
 */
#include <tarsio/catalog/voucher_dependency.h>

#include <tarsio/catalog/fetch_all_show_vouchers.h>
#include <tarsio/catalog/fetch_all_show_vouchers_korvi_api.h>
#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/user_winning_voucher.h>
#include <tarsio/catalog/voucher_popup.h>

namespace tarsio {

void VoucherDependency::inject() {
    injectToVoucherPopupController();
    injectToUserWinningVoucherSubscriber();
    injectToUserWinningVoucherSubscriberKorviAPI();
    injectToFetchAllVouchersFeature();
}

// Also resets `ShowVoucherListTableViewController` and `FetchAllShowVouchersKorviAPI`, which
// `inject` fills inside `injectToFetchAllVouchersFeature`.
void VoucherDependency::resetSlots() {
    VoucherPopupController::resetSlots();
    UserWinningVoucherSubscriber::resetSlots();
    UserWinningVoucherSubscriberKorviAPI::resetSlots();
    ShowVoucherListTableViewController::resetSlots();
    FetchAllShowVouchers::resetSlots();
    FetchAllShowVouchersKorviAPI::resetSlots();
}

void VoucherDependency::injectToVoucherPopupController() {
    VoucherPopupController::userWinningVoucherSubscriberFactory =
        std::make_shared<DefaultUserWinningVoucherSubscriberFactory>();
    VoucherPopupController::clipboardFactory = std::make_shared<DefaultClipboardFactory>();
    VoucherPopupController::voucherPopupRouterFactory =
        std::make_shared<DefaultVoucherPopupRouterFactory>();
}

void VoucherDependency::injectToUserWinningVoucherSubscriber() {
    UserWinningVoucherSubscriber::userWinningVoucherSubscribingGatewayFactory =
        std::make_shared<UserWinningVoucherSubscriberKorviAPIFactory>();
}

void VoucherDependency::injectToUserWinningVoucherSubscriberKorviAPI() {
    UserWinningVoucherSubscriberKorviAPI::socketServiceFactory =
        std::make_shared<core::DefaultSocketServiceFactory>();
}

// Each call makes new factory instances. Objects in these files that already made a clipboard,
// gateway or socket service keep the one they have, because they make it only once.
void VoucherDependency::injectToFetchAllVouchersFeature() {
    ShowVoucherListTableViewController::clipboardFactory =
        std::make_shared<DefaultClipboardFactory>();
    FetchAllShowVouchers::showVoucherGatewayFactory =
        std::make_shared<KorviAPIFetchAllShowVouchersGatewayFactory>();
    FetchAllShowVouchers::cacheVoucherGatewayFactory =
        std::make_shared<NSCacheVoucherGatewayFactory>();
    FetchAllShowVouchersKorviAPI::httpServiceFactory =
        std::make_shared<core::DefaultHTTPAdapterFactory>();
    FetchAllShowVouchersKorviAPI::jsonDecoderFactory =
        std::make_shared<core::DefaultJSONDecoderFactory>();
    FetchAllShowVouchersKorviAPI::environment = std::make_shared<ProductionKorviAPIEnvironment>();
}

}  // namespace tarsio
