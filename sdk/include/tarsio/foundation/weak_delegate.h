#pragma once

// Public API: a host application includes this header.
//
// Weak references to the library's delegate interfaces. An interface derives (virtually) from
// WeaklyReferenced; a holder keeps a WeakDelegate<Interface>, which reads as none once the object
// behind it is destroyed, whatever owns it (a controller, a shared object, the host).
//
//     class VoucherDelegate : public virtual WeaklyReferenced { ... };
//     WeakDelegate<VoucherDelegate> voucherDelegate = screen;  // assigned like a plain pointer
//     if (VoucherDelegate* delegate = voucherDelegate.get()) delegate->didWinVoucher(voucher);

#include <tarsio/platform/lifetime.h>

namespace tarsio {

// A copy of an implementing object is another object: references taken to the original never
// follow it.
class WeaklyReferenced {
public:
    virtual ~WeaklyReferenced() = default;

private:
    template <class T>
    friend class WeakDelegate;
    platform::Lifetime lifetime_;
};

template <class T>
class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(T* delegate)  // NOLINT: assigned like a plain pointer
        : delegate_(delegate),
          life_(delegate != nullptr ? delegate->lifetime_.watch() : platform::Lifetime::Watch()) {}

    T* get() const { return life_.ended() ? nullptr : delegate_; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* delegate_ = nullptr;
    platform::Lifetime::Watch life_;
};

}  // namespace tarsio
