#pragma once

// The feature backend's list of a show's vouchers:
//
//     GET <feature backend>/v1/show/{showId}/vouchers
//     Content-Type: application/json
//
// answered with the list of show_vouchers_fetching.h. The show id is percent-encoded as one path
// segment, so an id can never name another path; an empty id and the dot segments "." and ".."
// are refused without sending. An answer outside 2xx is the HTTP adapter's failure, passed on
// unchanged; a 2xx answer without a body is an empty list. Nothing is cached or retried here.
//
// The adapter and the JSON decoder are made from the class-level slots when the gateway is made
// and kept for its life; the environment is read anew for every request. VoucherDependency fills
// the slots with the production choices; tests put their own in. A completion runs at most once,
// on the main thread, and never after the gateway is gone.

#include <tarsio/backend/korvi_api_environment.h>
#include <tarsio/catalog/show_vouchers_fetching.h>
#include <tarsio/core/http.h>
#include <tarsio/platform/lifetime.h>

#include <QUrl>

#include <expected>
#include <memory>

namespace tarsio {

class FetchAllShowVouchersKorviAPI : public ShowVouchersFetching {
public:
    FetchAllShowVouchersKorviAPI();
    ~FetchAllShowVouchersKorviAPI() override;
    FetchAllShowVouchersKorviAPI(const FetchAllShowVouchersKorviAPI&) = delete;
    FetchAllShowVouchersKorviAPI& operator=(const FetchAllShowVouchersKorviAPI&) = delete;

    // A request that cannot be built (a refused show id, an empty slot, an unusable base address)
    // fails with HTTPAdapterError::invalidRequest or MissingDependency, on a later pass.
    void fetchAllShowVouchers(const QString& showId, ShowVouchersCompletion completion) override;

    // Class-level slots; empty until VoucherDependency::inject() fills them.
    static std::shared_ptr<core::HTTPAdapterFactory> httpServiceFactory;
    static std::shared_ptr<KorviAPIEnvironment> environment;
    static std::shared_ptr<core::JSONDecoderFactory> jsonDecoderFactory;
    // Empties the three slots (tests).
    static void resetSlots();

private:
    std::expected<core::HTTPRequest, Error> makeHTTPRequest(const QString& showId) const;
    std::expected<QUrl, Error> makeURL(const QString& showId) const;
    ShowVouchersResult makeResponse(const core::HTTPResult& result) const;

    std::shared_ptr<core::HTTPAdapter> httpService_;
    std::shared_ptr<core::JSONDecoder> jsonDecoder_;
    platform::Lifetime lifetime_;
};

class KorviAPIFetchAllShowVouchersGatewayFactory : public FetchAllShowVouchersGatewayFactory {
public:
    // A new gateway on every call.
    std::shared_ptr<ShowVouchersFetching> make() override;
};

}  // namespace tarsio
