#pragma once

// A voucher: a promotional code that a show hands out, with the texts the user sees. Vouchers
// come from the show's list on the feature backend (show_vouchers_fetching.h) and from the socket
// when the user wins one (user_winning_voucher.h); the rest of the library passes them around as
// shared, immutable `Voucher`s and hands them to the host unchanged.

#include <QString>

#include <memory>
#include <vector>

namespace tarsio {

class Voucher {
public:
    virtual ~Voucher() = default;
    // The voucher's identifier on the backend.
    virtual QString id() const = 0;
    // What the user copies and pastes in the shop.
    virtual QString code() const = 0;
    virtual QString title() const = 0;
    virtual QString description() const = 0;
};

using VoucherList = std::vector<std::shared_ptr<const Voucher>>;

// The four texts of a voucher, stored; the base of the library's two voucher records.
class VoucherValue : public Voucher {
public:
    VoucherValue(QString id, QString code, QString title, QString description)
        : id_(std::move(id)),
          code_(std::move(code)),
          title_(std::move(title)),
          description_(std::move(description)) {}

    QString id() const override { return id_; }
    QString code() const override { return code_; }
    QString title() const override { return title_; }
    QString description() const override { return description_; }

    bool operator==(const VoucherValue&) const = default;

private:
    QString id_;
    QString code_;
    QString title_;
    QString description_;
};

// Told once for every voucher code the user copies (from a won-voucher card or the promo-code
// list), never when a voucher merely arrives. Holders keep it weakly unless they say otherwise:
// `isAlive(token)` with the token taken from `liveness()` reads false once the delegate is gone.
class VoucherDelegate {
public:
    VoucherDelegate() : alive_(std::make_shared<char>(0)) {}
    VoucherDelegate(const VoucherDelegate&) : VoucherDelegate() {}
    VoucherDelegate& operator=(const VoucherDelegate&) { return *this; }
    virtual ~VoucherDelegate() = default;

    virtual void didWinVoucher(const std::shared_ptr<const Voucher>& voucher) = 0;

    std::weak_ptr<const char> liveness() const { return alive_; }

private:
    std::shared_ptr<const char> alive_;
};

// A weak reference to a voucher delegate: reads as none once the delegate is destroyed.
class WeakVoucherDelegate {
public:
    WeakVoucherDelegate() = default;
    WeakVoucherDelegate(VoucherDelegate* delegate)  // NOLINT: assigned like a plain pointer
        : delegate_(delegate),
          alive_(delegate != nullptr ? delegate->liveness() : std::weak_ptr<const char>()) {}

    VoucherDelegate* get() const { return alive_.expired() ? nullptr : delegate_; }
    explicit operator bool() const { return get() != nullptr; }

private:
    VoucherDelegate* delegate_ = nullptr;
    std::weak_ptr<const char> alive_;
};

}  // namespace tarsio
