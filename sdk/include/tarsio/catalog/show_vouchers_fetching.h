#pragma once

// Listing a show's vouchers: the gateway seam and the list record the feature backend answers
// with. The backend's gateway is FetchAllShowVouchersKorviAPI
// (fetch_all_show_vouchers_korvi_api.h); screens reach it through the FetchAllShowVouchers use case
// (fetch_all_show_vouchers.h).
//
// The list on the wire:
//
//     {"data": [{"id": "v-1", "code": "SPRING10", "title": "10% off", "description": "..."}]}
//
// "id", "code" and "description" are required texts; "title" may be missing or null (the empty
// text). Other keys are ignored. One bad element fails the whole list: no partial list results.
// The result, ShowVouchersResult, is the live show screen's (hosted_features.h).

#include <tarsio/catalog/voucher.h>
#include <tarsio/foundation/error.h>
#include <tarsio/liveshow/hosted_features.h>

#include <QJsonObject>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

namespace tarsio {

class FetchAllShowVoucherResponse {
public:
    // One voucher of the list.
    class FetchAllShowVoucher final : public VoucherValue {
    public:
        using VoucherValue::VoucherValue;
    };

    struct ContainerCodingKeys {
        static constexpr auto data = "data";
    };
    struct VoucherCodingKeys {
        static constexpr auto id = "id";
        static constexpr auto code = "code";
        static constexpr auto title = "title";
        static constexpr auto description = "description";
    };

    VoucherList vouchers;

    // The record of a decoded top-level object, or the first problem found.
    static std::expected<FetchAllShowVoucherResponse, Error> decode(const QJsonObject& object);
};

class ShowVouchersFetching {
public:
    virtual ~ShowVouchersFetching() = default;
    // Asks for the show's list; `completion` runs at most once, on the main thread.
    virtual void fetchAllShowVouchers(const QString& showId, ShowVouchersCompletion completion) = 0;
};

class FetchAllShowVouchersGatewayFactory {
public:
    virtual ~FetchAllShowVouchersGatewayFactory() = default;
    virtual std::shared_ptr<ShowVouchersFetching> make() = 0;
};

}  // namespace tarsio
