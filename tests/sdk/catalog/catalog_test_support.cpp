#include "catalog_test_support.h"

#include <tarsio/catalog/fetch_all_show_vouchers_korvi_api.h>
#include <tarsio/catalog/user_winning_voucher.h>

namespace tarsio::test {

void VoucherSlotsGuard::resetAll() {
    FetchAllShowVouchers::resetSlots();
    FetchAllShowVouchersKorviAPI::resetSlots();
    UserWinningVoucherSubscriber::resetSlots();
    UserWinningVoucherSubscriberKorviAPI::resetSlots();
}

}  // namespace tarsio::test
