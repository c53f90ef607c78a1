#pragma once

// The demo shop: a phone-shaped window with the shop's home screen, and the live show library
// behind its "Watch live" button.

#include "host_screens.h"

#include <tarsio/platform/screen.h>
#include <tarsio/platform/view_controller.h>
#include <tarsio/show/tarsio_live_commerce.h>

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace tarsio::demo {

// What the shop tells the library and hears from it. Everything it hears is written to its log
// (and printed), as a shop would act on it.
class ShopDelegates : public TarsioCommerceSDKDelegate,
                      public TarsioCommerceVoucherDelegate,
                      public TarsioCommerceQuizDelegate {
public:
    platform::ViewController* productViewController(const std::shared_ptr<Product>& product,
                                                    std::function<void()> onBack) override;
    void didSelectProduct(const std::shared_ptr<Product>& product,
                          platform::ViewController* from) override;
    void didWinVoucher(const std::shared_ptr<UserSettings>& userSettings,
                       const std::shared_ptr<const Voucher>& voucher) override;
    void didAnswerCorrectlyQuestion(const std::shared_ptr<UserSettings>& userSettings,
                                    const QString& question, const QString& answer) override;
    void didAnswerIncorrectlyQuestion(const std::shared_ptr<UserSettings>& userSettings,
                                      const QString& question, const QString& answer) override;

    QStringList log;
    // The product page shown last, while it is on the library's screens.
    QPointer<ProductPageController> productPage;

private:
    void note(const QString& line);
};

class HostApp : public QObject {
    Q_OBJECT
public:
    HostApp();
    ~HostApp() override;

    platform::Window& window() { return window_; }
    HomeController* home() const { return home_; }
    ShopDelegates& delegates() { return *delegates_; }
    // The live show the shop presented last, while it runs.
    std::shared_ptr<TarsioLiveCommerce> live() const { return live_.lock(); }

    // What the "Watch live" button does: a new entry object, presented from the home screen.
    void watchLive();
    // What the Escape key does: closes the share sheet, the won-voucher card or the bottom panel
    // (chat, catalog, promo codes) on top; else comes back from the shop's product page; else,
    // unless a quiz question is on top (it is left to run out), closes the show. Answers whether
    // anything was closed.
    bool closeTopmost();

    // Whether the entry objects it makes log what they do.
    bool verbose = false;

private:
    platform::Window window_{platform::Screen::main().size()};  // as --width sets it
    HomeController* home_ = nullptr;  // the window's root
    std::shared_ptr<ShopDelegates> delegates_ = std::make_shared<ShopDelegates>();
    std::weak_ptr<TarsioLiveCommerce> live_;
};

}  // namespace tarsio::demo
