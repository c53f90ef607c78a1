/*
 * Fetches a show's vouchers through a gateway made by a static factory slot, answering first from
 * a cache when it holds that show's list and then with the gateway's result, which also refreshes
 * the cache on success. If either slot was empty at construction, every call instead fails with
 * the MissingDependency on the next scheduler pass. Watches on lifetime_ guard every callback, so
 * none runs after the use case is destroyed.
 */
#include <tarsio/catalog/fetch_all_show_vouchers.h>

#include <tarsio/platform/scheduler.h>

namespace tarsio {

std::shared_ptr<FetchAllShowVouchersGatewayFactory> FetchAllShowVouchers::showVoucherGatewayFactory;
std::shared_ptr<CacheVoucherGatewayFactory> FetchAllShowVouchers::cacheVoucherGatewayFactory;

void NSCacheVoucherGateway::cache(const QString& showId, VoucherList vouchers) {
    // Holds one show's list only; caching another show replaces it.
    entry_ = Entry{showId, std::move(vouchers)};
}

VoucherList NSCacheVoucherGateway::getAll(const QString& showId) const {
    // No entry, or another show's entry, gives an empty list, which the fetch treats as a cache
    // miss.
    if (!entry_ || entry_->showId != showId) return {};
    return entry_->vouchers;
}

std::shared_ptr<VoucherCaching> NSCacheVoucherGatewayFactory::make() {
    return std::make_shared<NSCacheVoucherGateway>();
}

FetchAllShowVouchers::FetchAllShowVouchers() {
    if (showVoucherGatewayFactory) showVoucherGateway_ = showVoucherGatewayFactory->make();
    if (cacheVoucherGatewayFactory) cacheVoucherGateway_ = cacheVoucherGatewayFactory->make();
    // The gateway slot is checked first, so with both slots empty only its name is reported.
    if (!showVoucherGateway_) {
        missing_ =
            MissingDependency{QStringLiteral("FetchAllShowVouchers.showVoucherGatewayFactory")};
    } else if (!cacheVoucherGateway_) {
        missing_ =
            MissingDependency{QStringLiteral("FetchAllShowVouchers.cacheVoucherGatewayFactory")};
    }
    if (missing_) missing_->logOnce();
}

FetchAllShowVouchers::~FetchAllShowVouchers() {
    // Before the gateway goes: it may answer while it is torn down.
    lifetime_.end();
}

void FetchAllShowVouchers::resetSlots() {
    showVoucherGatewayFactory.reset();
    cacheVoucherGatewayFactory.reset();
}

void FetchAllShowVouchers::fetchAllShowVouchers(const QString& showId,
                                                ShowVouchersCompletion completion) {
    const platform::Lifetime::Watch life = lifetime_.watch();
    if (missing_) {
        // Later, like a gateway's answer, so that callers see one order whatever happened.
        platform::Scheduler::main().nextPass(
            [life, error = *missing_, completion = std::move(completion)] {
                if (!life.ended() && completion) completion(std::unexpected(Error(error)));
            });
        return;
    }
    const VoucherList cached = cacheVoucherGateway_->getAll(showId);
    // A cached list is delivered synchronously, and the same completion is called again later with
    // the gateway's result.
    if (!cached.empty() && completion) {
        completion(cached);
        if (life.ended()) return;  // the caller let go of this use case in its completion
    }
    showVoucherGateway_->fetchAllShowVouchers(
        showId,
        [this, life, showId, completion = std::move(completion)](const ShowVouchersResult& result) {
            if (life.ended()) return;
            // Only a success replaces the cache; a failure leaves the earlier list in place.
            if (result) cacheVoucherGateway_->cache(showId, *result);
            if (completion) completion(result);
        });
}

}  // namespace tarsio
