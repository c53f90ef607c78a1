#pragma once

// The use case that lists a show's vouchers, with a small in-memory cache of its own.
//
// `fetchAllShowVouchers(showId, completion)` answers at once, before it returns, with the list
// last fetched for that show when there is one with at least one voucher, and then always asks the
// gateway; the gateway's answer goes to the completion unchanged. So the completion runs once (no
// cached list) or twice (cached list, then the answer):
//
//     fetch.fetchAllShowVouchers(showId, [self](const ShowVouchersResult& result) { ... });
//
// A successful answer, an empty list included, replaces the show's cached list; a failure
// (a transport error, an answer outside 2xx, a list that does not decode) keeps it. The cache is
// kept per show, so one show's vouchers are never offered for another. Every instance has a
// gateway and a cache of its own: the live show screen's and a promo-code list's never share lists.
//
// The gateway's and the cache's factories are class-level slots that VoucherDependency fills when
// the entry object is created; tests put their own in. An instance made while a slot is empty
// answers every fetch with a MissingDependency failure (on a later pass) and logs it once.
// Main thread only.

#include <tarsio/catalog/missing_dependency.h>
#include <tarsio/catalog/show_vouchers_fetching.h>
#include <tarsio/liveshow/hosted_features.h>
#include <tarsio/platform/lifetime.h>

#include <QString>

#include <memory>
#include <optional>

namespace tarsio {

class VoucherCaching {
public:
    virtual ~VoucherCaching() = default;
    // Replaces the list kept for `showId`.
    virtual void cache(const QString& showId, VoucherList vouchers) = 0;
    // The list kept for `showId`, in the order stored; empty when there is none.
    virtual VoucherList getAll(const QString& showId) const = 0;
};

class CacheVoucherGatewayFactory {
public:
    virtual ~CacheVoucherGatewayFactory() = default;
    virtual std::shared_ptr<VoucherCaching> make() = 0;
};

// An in-memory cache holding the last list stored, for the show it was stored for: storing
// another show's list replaces it.
class NSCacheVoucherGateway : public VoucherCaching {
public:
    void cache(const QString& showId, VoucherList vouchers) override;
    VoucherList getAll(const QString& showId) const override;

private:
    struct Entry {
        QString showId;
        VoucherList vouchers;
    };
    std::optional<Entry> entry_;
};

class NSCacheVoucherGatewayFactory : public CacheVoucherGatewayFactory {
public:
    std::shared_ptr<VoucherCaching> make() override;
};

// The live show screen holds it as its AllShowVouchersFetching (hosted_features.h).
class FetchAllShowVouchers : public AllShowVouchersFetching {
public:
    // Makes the gateway and the cache from the class-level slots.
    FetchAllShowVouchers();
    ~FetchAllShowVouchers() override;
    FetchAllShowVouchers(const FetchAllShowVouchers&) = delete;
    FetchAllShowVouchers& operator=(const FetchAllShowVouchers&) = delete;

    // See the top of this file. The gateway's answer reaches the completion only while this use
    // case lives (the gateway goes with it).
    void fetchAllShowVouchers(const QString& showId, ShowVouchersCompletion completion) override;

    // Class-level slots; empty until VoucherDependency::inject() fills them.
    static std::shared_ptr<FetchAllShowVouchersGatewayFactory> showVoucherGatewayFactory;
    static std::shared_ptr<CacheVoucherGatewayFactory> cacheVoucherGatewayFactory;
    // Empties both slots (tests).
    static void resetSlots();

private:
    std::shared_ptr<ShowVouchersFetching> showVoucherGateway_;
    std::shared_ptr<VoucherCaching> cacheVoucherGateway_;
    std::optional<MissingDependency> missing_;
    platform::Lifetime lifetime_;
};

}  // namespace tarsio
