#pragma once

// Small scenes shared by the catalog and voucher tests: vouchers, a gateway answered by hand, a
// voucher delegate that records, and a guard that empties every class-level voucher slot.

#include <gtest/gtest.h>

#include <tarsio/catalog/fetch_all_show_vouchers.h>
#include <tarsio/catalog/voucher.h>

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarsio::test {

inline std::shared_ptr<const Voucher> makeVoucher(
    const QString& id, const QString& code, const QString& title = QStringLiteral("Title"),
    const QString& description = QStringLiteral("Description")) {
    return std::make_shared<const VoucherValue>(id, code, title, description);
}

// The codes of a list, to compare lists in one line.
inline QStringList codesOf(const VoucherList& vouchers) {
    QStringList codes;
    for (const auto& voucher : vouchers) codes << voucher->code();
    return codes;
}

// A show-voucher gateway whose requests wait until the test answers them.
class FakeShowVouchersGateway : public ShowVouchersFetching {
public:
    struct Request {
        QString showId;
        ShowVouchersCompletion completion;
    };

    void fetchAllShowVouchers(const QString& showId, ShowVouchersCompletion completion) override {
        requests.push_back({showId, std::move(completion)});
    }

    // Answers the oldest request still waiting.
    void answer(const ShowVouchersResult& result) {
        ASSERT_FALSE(requests.empty());
        auto request = std::move(requests.front());
        requests.erase(requests.begin());
        request.completion(result);
    }

    std::vector<Request> requests;
};

// Hands out one gateway (or a new FakeShowVouchersGateway per make when none is given).
class FakeShowVouchersGatewayFactory : public FetchAllShowVouchersGatewayFactory {
public:
    std::shared_ptr<ShowVouchersFetching> make() override {
        auto gateway = std::make_shared<FakeShowVouchersGateway>();
        made.push_back(gateway);
        return gateway;
    }
    std::vector<std::shared_ptr<FakeShowVouchersGateway>> made;
};

class RecordingVoucherDelegate : public VoucherDelegate {
public:
    void didWinVoucher(const std::shared_ptr<const Voucher>& voucher) override {
        vouchers.push_back(voucher);
    }
    VoucherList vouchers;
};

// Empties every class-level slot of the voucher features when it is made and when it goes, so
// that no test sees another's wiring.
class VoucherSlotsGuard {
public:
    VoucherSlotsGuard() { resetAll(); }
    ~VoucherSlotsGuard() { resetAll(); }
    VoucherSlotsGuard(const VoucherSlotsGuard&) = delete;
    VoucherSlotsGuard& operator=(const VoucherSlotsGuard&) = delete;

    static void resetAll();
};

}  // namespace tarsio::test
