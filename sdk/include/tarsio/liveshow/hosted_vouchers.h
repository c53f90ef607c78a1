#pragma once

// Public API: a host application includes this header.
//
// The vouchers as the live show screen meets them: a promotional code that a show hands out,
// with the texts the user sees, and the delegate told when the user copies one. The screen owns
// these types; the catalog makes the vouchers (catalog/voucher.h: the records; the show's list
// on the feature backend, show_vouchers_fetching.h; the won ones from the socket,
// user_winning_voucher.h) and the rest of the library passes them around as shared, immutable
// `Voucher`s and hands them to the host unchanged.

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

// Told once for every voucher code the user copies (from a won-voucher card or the promo-code
// list), never when a voucher merely arrives. The live show screen and the entry object implement
// it; every holder keeps it weakly.
class VoucherDelegate : public virtual WeaklyReferenced {
public:
    virtual void didWinVoucher(const std::shared_ptr<const Voucher>& voucher) = 0;
};

}  // namespace tarsio
