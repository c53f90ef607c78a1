#include <tarsio/core/api_manager.h>
#include <tarsio/core/http.h>
#include <tarsio/foundation/error.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarsio {
namespace {

// An error of a layer the library knows nothing about.
struct VendorError {
    int code = 0;
    QString description() const { return QStringLiteral("vendor %1").arg(code); }
};

TEST(Error, KeepsAnyLowerErrorAsItsOwnType) {
    const Error vendor = VendorError{7};
    ASSERT_NE(vendor.as<VendorError>(), nullptr);
    EXPECT_EQ(vendor.as<VendorError>()->code, 7);
    EXPECT_EQ(vendor.description(), QStringLiteral("vendor 7"));
    EXPECT_TRUE(vendor.type() == typeid(VendorError));
    EXPECT_EQ(vendor.as<std::runtime_error>(), nullptr);

    // The core library's errors say what went wrong through description() or message().
    const Error http =
        core::HTTPAdapterError::timeout(core::HTTPAdapterError::TimeoutPhase::connect);
    ASSERT_TRUE(http.is<core::HTTPAdapterError>());
    EXPECT_EQ(http.description(), http.as<core::HTTPAdapterError>()->description());
    const Error api = core::APIError::decoding(QStringLiteral("object refused"));
    EXPECT_EQ(api.description(), api.as<core::APIError>()->message());

    const Error thrown = std::runtime_error("disk full");
    EXPECT_EQ(thrown.description(), QStringLiteral("disk full"));
    EXPECT_TRUE(thrown.is<std::runtime_error>());
}

TEST(Error, WrappingAnErrorAgainKeepsTheSameCause) {
    const Error first = VendorError{1};
    const Error again(first);  // what a layer above keeps in its own unknown case
    EXPECT_TRUE(again.isSameError(first));
    EXPECT_EQ(again.as<VendorError>(), first.as<VendorError>());
    EXPECT_FALSE(Error(VendorError{1}).isSameError(first));  // equal, but another error
}

}  // namespace
}  // namespace tarsio
