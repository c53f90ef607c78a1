#pragma once

// Public API: how the host application learns what the user did in the live show.
//
// The entry object holds each delegate weakly (a std::weak_ptr to the object the host hands it):
// the host keeps its delegates alive itself, and a delegate it has let go of is simply not called.
// Only the product delegate is required; one object may implement several of them. Every call is
// made on the main thread, and a delegate may call back into the entry object from inside it.

#include <QString>

#include <functional>
#include <memory>

namespace tarsio {

namespace platform {
class ViewController;
}

// The types the delegates are given, each in its own public header: a host that reads them
// includes it.
class Product;       // tarsio/backend/live_show_models.h: id, title, prices, picture
class UserSettings;  // tarsio/show/settings.h (the entry header includes it)
class Voucher;       // tarsio/catalog/voucher.h: code(), title(), description()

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
    // The user tapped a catalog row's view-item button, the one captioned "ADD TO BAG": `from` is
    // the live show screen. The library does nothing else (no page, no picture-in-picture): adding
    // the product to the bag, or showing anything over `from`, is the host's (see
    // TarsioLiveCommerce::presentViewController).
    virtual void didSelectProduct(const std::shared_ptr<Product>& product,
                                  platform::ViewController* from) = 0;
};

// Picture-in-picture: the floating window that plays the show's video while the host's product
// page is on view. Without this delegate a tap on the window returns to the show and its close
// button closes the library. With it, the library does nothing else on either tap: the delegate
// decides, and calls the entry object to act.
class TarsioCommerceSDKPIPDelegate {
public:
    virtual ~TarsioCommerceSDKPIPDelegate() = default;
    // The window's close button. To end the show as the library would, call
    // TarsioLiveCommerce::dismiss(); until something is called the window stays and plays.
    virtual void didTapOnPIPCloseButton() = 0;
    // A tap on the window. To go back to the show as the library would, call
    // TarsioLiveCommerce::popToLiveStreamController() (the host's page leaves, the video goes back
    // into the show); to keep the user on the host's page, call nothing.
    virtual void didTapOnPIP() = 0;
};

// Each voucher code the user copies, from a won-voucher card or the promo-code list, with the
// entry object's current user.
class TarsioCommerceVoucherDelegate {
public:
    virtual ~TarsioCommerceVoucherDelegate() = default;
    virtual void didWinVoucher(const std::shared_ptr<UserSettings>& userSettings,
                               const std::shared_ptr<const Voucher>& voucher) = 0;
};

// The answer of each quiz question the user answered, once its result is shown (the question's
// text and the chosen answer's text); never for a question the user let pass.
class TarsioCommerceQuizDelegate {
public:
    virtual ~TarsioCommerceQuizDelegate() = default;
    virtual void didAnswerCorrectlyQuestion(const std::shared_ptr<UserSettings>& userSettings,
                                            const QString& question, const QString& answer) = 0;
    virtual void didAnswerIncorrectlyQuestion(const std::shared_ptr<UserSettings>& userSettings,
                                              const QString& question, const QString& answer) = 0;
};

}  // namespace tarsio
