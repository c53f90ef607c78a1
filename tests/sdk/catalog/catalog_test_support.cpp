/*
 * Shared helpers for catalog tests; the guard empties every voucher slot.
 */
#include "catalog_test_support.h"

#include <tarsio/catalog/voucher_dependency.h>

namespace tarsio::test {

void VoucherSlotsGuard::resetAll() {
    VoucherDependency::resetSlots();
}

}  // namespace tarsio::test
