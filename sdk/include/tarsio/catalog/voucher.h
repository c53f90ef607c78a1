#pragma once

// Public API: a host application includes this header.
//
// A voucher: a promotional code that a show hands out, with the texts the user sees. Vouchers
// come from the show's list on the feature backend (show_vouchers_fetching.h) and from the socket
// when the user wins one (user_winning_voucher.h); the rest of the library passes them around as
// shared, immutable `Voucher`s and hands them to the host unchanged. The live show screen and the
// entry object take these types from here (hosted_features.h includes this file).

#include <tarsio/foundation/weak_delegate.h>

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
// list), never when a voucher merely arrives. The live show screen and the entry object implement
// it; every holder keeps it weakly.
class VoucherDelegate : public virtual WeaklyReferenced {
public:
    virtual void didWinVoucher(const std::shared_ptr<const Voucher>& voucher) = 0;
};

}  // namespace tarsio
