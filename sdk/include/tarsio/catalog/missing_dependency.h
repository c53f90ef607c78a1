#pragma once

#include <QString>

namespace tarsio {

// A voucher feature used before the library's wiring (VoucherDependency) filled one of its
// class-level slots: a programming error, reported as a failure and logged instead of crashing.
struct MissingDependency {
    QString slot;  // "FetchAllShowVouchers.showVoucherGatewayFactory"

    QString description() const;
    // Logs the missing slot once per slot name for the life of the process.
    void logOnce() const;
    bool operator==(const MissingDependency&) const = default;
};

}  // namespace tarsio
