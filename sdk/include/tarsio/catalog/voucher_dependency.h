#pragma once

// The voucher features' wiring: `inject()` fills their eleven class-level slots with the
// production choices, a new object in each every time it runs (instances made before keep what
// they made). The entry object runs it, before the answer-tracking wiring, each time it is
// created, so the slots are filled before any screen exists:
//
//   VoucherPopupController              userWinningVoucherSubscriberFactory, clipboardFactory,
//                                       voucherPopupRouterFactory
//   UserWinningVoucherSubscriber        userWinningVoucherSubscribingGatewayFactory
//   UserWinningVoucherSubscriberKorviAPI socketServiceFactory (the core's default)
//   ShowVoucherListTableViewController  clipboardFactory
//   FetchAllShowVouchers                showVoucherGatewayFactory, cacheVoucherGatewayFactory
//   FetchAllShowVouchersKorviAPI        httpServiceFactory, jsonDecoderFactory (the core's
//                                       defaults), environment (production)

#include <tarsio/foundation/dependency.h>

namespace tarsio {

class VoucherDependency : public Dependency {
public:
    void inject() override;

    // Empties all eleven slots again (tests).
    static void resetSlots();

private:
    void injectToVoucherPopupController();
    void injectToUserWinningVoucherSubscriber();
    void injectToUserWinningVoucherSubscriberKorviAPI();
    void injectToFetchAllVouchersFeature();
};

}  // namespace tarsio
