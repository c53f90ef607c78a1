#pragma once

// Public API: a host application includes this header.
//
// The stored voucher record the catalog makes, for the show's list on the feature backend
// (show_vouchers_fetching.h) and the vouchers the user wins (user_winning_voucher.h). `Voucher`
// itself, the list and the delegate told of a copied code belong to the live show screen, which
// hosts the vouchers (hosted_vouchers.h).

#include <tarsio/liveshow/hosted_vouchers.h>

#include <QString>

namespace tarsio {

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

}  // namespace tarsio
