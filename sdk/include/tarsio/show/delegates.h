#pragma once

// How the host application learns what the user did in the live show. The entry object holds
// each delegate weakly (a std::weak_ptr to the object the host hands it): a delegate the host has
// let go of is simply not called. Every call is made on the main thread.

#include <QString>

#include <functional>
#include <memory>

namespace tarsio {

namespace platform {
class ViewController;
}

class Product;
class UserSettings;
class Voucher;

// The product delegate, the one the host must give.
class TarsioCommerceSDKDelegate {
public:
    virtual ~TarsioCommerceSDKDelegate() = default;

    // The user tapped a product's picture in the catalog. The host answers with its own product
    // page, which the library pushes on its screens while the show's video goes into the
    // picture-in-picture window; the host keeps `onBack` and calls it to come back to the show.
    // The library takes a page that has no QObject parent as its own; none shows nothing.
    virtual platform::ViewController* productViewController(const std::shared_ptr<Product>& product,
                                                            std::function<void()> onBack) = 0;
    // The user tapped a catalog row's view-item button: `from` is the live show screen. The
    // library does nothing else.
    virtual void didSelectProduct(const std::shared_ptr<Product>& product,
                                  platform::ViewController* from) = 0;
};

// Picture-in-picture. Without this delegate a tap on the window returns to the show and its close
// button closes the library.
class TarsioCommerceSDKPIPDelegate {
public:
    virtual ~TarsioCommerceSDKPIPDelegate() = default;
    virtual void didTapOnPIPCloseButton() = 0;
    virtual void didTapOnPIP() = 0;
};

// Each voucher code the user copies, from a won-voucher card or the promo-code list.
class TarsioCommerceVoucherDelegate {
public:
    virtual ~TarsioCommerceVoucherDelegate() = default;
    virtual void didWinVoucher(const std::shared_ptr<UserSettings>& userSettings,
                               const std::shared_ptr<const Voucher>& voucher) = 0;
};

// The answer of each quiz question the user answered, once its result is shown; never for a
// question the user let pass.
class TarsioCommerceQuizDelegate {
public:
    virtual ~TarsioCommerceQuizDelegate() = default;
    virtual void didAnswerCorrectlyQuestion(const std::shared_ptr<UserSettings>& userSettings,
                                            const QString& question, const QString& answer) = 0;
    virtual void didAnswerIncorrectlyQuestion(const std::shared_ptr<UserSettings>& userSettings,
                                              const QString& question, const QString& answer) = 0;
};

}  // namespace tarsio
