#pragma once

// Public API: a host application includes this header.
//
// A voucher: a promotional code that a show hands out, with the texts the user sees. Vouchers
// come from the show's list on the feature backend (show_vouchers_fetching.h) and from the socket
// when the user wins one (user_winning_voucher.h); the rest of the library passes them around as
// shared, immutable `Voucher`s and hands them to the host unchanged. The live show screen and the
// entry object take these types from here (hosted_features.h includes this file).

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

// A base of interfaces whose holders refer to them weakly: a reference taken with WeakDelegate
// reads as none once the object is destroyed, whatever owns it (a controller, a shared object).
class WeaklyReferenced {
public:
    WeaklyReferenced() : alive_(std::make_shared<char>(0)) {}
    WeaklyReferenced(const WeaklyReferenced&) : WeaklyReferenced() {}
    WeaklyReferenced& operator=(const WeaklyReferenced&) { return *this; }
    virtual ~WeaklyReferenced() = default;

private:
    template <class T>
    friend class WeakDelegate;
    std::shared_ptr<char> alive_;
};

template <class T>
class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(T* delegate)  // NOLINT: assigned like a plain pointer
        : delegate_(delegate), alive_(delegate != nullptr ? delegate->alive_ : nullptr) {}

    T* get() const { return alive_.expired() ? nullptr : delegate_; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* delegate_ = nullptr;
    std::weak_ptr<char> alive_;
};

// Told once for every voucher code the user copies (from a won-voucher card or the promo-code
// list), never when a voucher merely arrives. The live show screen and the entry object implement
// it; every holder keeps it weakly.
class VoucherDelegate : public virtual WeaklyReferenced {
public:
    virtual void didWinVoucher(const std::shared_ptr<const Voucher>& voucher) = 0;
};

}  // namespace tarsio
