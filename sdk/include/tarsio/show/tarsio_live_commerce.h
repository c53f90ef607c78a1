#pragma once

// Public API. The library's entry: the one object a host application creates to put a live show
// in front of its user.
//
// Every call a host needs, in the order it makes them (the example below makes each one):
//
//  1. Once, at start-up, before the first entry object:
//     - tarsio::setBackendAddresses (backend_addresses.h): the REST, socket and feature backend
//       addresses in one call. Without it the library talks to the built-in production backend.
//     - platform::Bundle::registerMain (tarsio/platform/bundle.h): the folder, or Qt resource
//       prefix, of the host's own files that the library plays and shows: the quiz sounds
//       "correct.wav", "wrong.wav", "extra_live.wav", "ticktock.wav", "timesup.mp3" and
//       "click.mp3", the answer rows' heart "ic_heart_s" (.svg or .png), the empty profile
//       picture "user_profile_empty", and the languages the app offers (Info.json's
//       "CFBundleLocalizations", or its <lang>.lproj folders). A missing file is skipped quietly.
//     - Optionally platform::Fonts::registerFonts (tarsio/platform/fonts.h) for the "Circular"
//       typeface when the app ships it, and platform::selectMediaBackend
//       (tarsio/platform/media_backend.h) when the app uses Qt Multimedia before the library.
//  2. create(): the application id and secret the backend knows the app by, the language, the
//     signed-in user (UserSettings, settings.h), `verbose`, and the delegates (delegates.h).
//     `language` is one of "th", "en", "zh-Hant-HK", "my", "id" (another is sent as given, with a
//     warning); it goes to the backend with the socket registration and nowhere else (the screens
//     follow the device's language).
//  3. present() from one of the host's screens (a platform::ViewController shown in the host's
//     platform::Window). It returns false, warns why and starts nothing when that screen is not in
//     a window, when the window is not on view (hidden, or a page of the host's QStackedWidget
//     that is not the current one: switch to its page first), when this object was presented
//     already (a double tap), or when that screen already shows another entry object's screens;
//     right after a dismiss() it waits for the library's screens to leave, then shows. One entry
//     object per show: create a new one for the next.
//  4. The delegates hear what the user does: a product's picture (the host's product page, with
//     the video in picture-in-picture), its "ADD TO BAG" button, the picture-in-picture window's
//     taps, each copied voucher code and each answered quiz question.
//  5. From the host's product page: popToLiveStreamController() (the `onBack` the product delegate
//     was given does it), presentViewController() to show something over the show. dismiss() ends
//     the session from anywhere; the library's own close buttons call it too.
//
// Log lines go to the categories "tarsio.*" (QLoggingCategory): only warnings and errors by
// default; `verbose` adds the core library's requests and a failed start-up step at info level;
// QT_LOGGING_RULES="tarsio.*=true" shows everything. A start-up that fails for a reason only the
// app's developer can mend (the backend refusing the app id or secret, a backend address where
// nobody answers or that is no backend's) is always one warning naming the step and the cause;
// startupFailure() holds them as kinds a host can act on (startup_failure.h). Nothing logged holds
// a secret, signature or token.
//
// Example (the test suite compiles this block and runs it against the local show server):
//
//     #include <tarsio/platform/bundle.h>
//     #include <tarsio/show/backend_addresses.h>
//     #include <tarsio/show/tarsio_live_commerce.h>
//
//     using namespace tarsio;
//
//     // What the shop hears from the show. The library holds it weakly: the shop keeps it.
//     class ShopDelegates : public TarsioCommerceSDKDelegate,
//                           public TarsioCommerceSDKPIPDelegate,
//                           public TarsioCommerceVoucherDelegate,
//                           public TarsioCommerceQuizDelegate {
//     public:
//         platform::ViewController* productViewController(const std::shared_ptr<Product>&,
//                                                         std::function<void()> onBack) override {
//             backToShow = std::move(onBack);
//             return nullptr;  // the shop's product page; none shows nothing
//         }
//         // "ADD TO BAG": put the product in the shop's bag.
//         void didSelectProduct(const std::shared_ptr<Product>&,
//                               platform::ViewController*) override {}
//         void didTapOnPIPCloseButton() override {
//             if (auto show = live.lock()) show->dismiss();
//         }
//         void didTapOnPIP() override {
//             if (auto show = live.lock()) show->popToLiveStreamController();
//         }
//         void didWinVoucher(const std::shared_ptr<UserSettings>&,
//                            const std::shared_ptr<const Voucher>&) override {}
//         void didAnswerCorrectlyQuestion(const std::shared_ptr<UserSettings>&, const QString&,
//                                         const QString&) override {}
//         void didAnswerIncorrectlyQuestion(const std::shared_ptr<UserSettings>&, const QString&,
//                                           const QString&) override {}
//
//         std::weak_ptr<TarsioLiveCommerce> live;
//         std::function<void()> backToShow;
//     };
//
//     // Once, at start-up.
//     void setUpLiveShows(const QUrl& backend, const QString& shopFiles) {
//         setBackendAddresses({backend});
//         platform::Bundle::registerMain(shopFiles);
//     }
//
//     // The shop's "Watch live" button on its home screen.
//     void watchLive(platform::ViewController* home, const std::shared_ptr<ShopDelegates>& shop) {
//         auto user = std::make_shared<UserSettings>("user-7", "Anong", "THB");
//         auto live = TarsioLiveCommerce::create("tarsio-demo", "tarsio-demo-secret", "th", user,
//                                                false, shop, shop, shop, shop, "home-banner");
//         if (!live->present(home)) return;  // refused: the log's warning says why
//         shop->live = live;  // the home screen's view keeps `live` from here on
//     }
//
// (end of example)
//
// Lifetime. create() hands out a shared object. present() ties it to the host screen's view (the
// core library's ObjectContainerView), so it lives as long as that view or until dismiss() lets it
// go; dismiss() keeps the session going until its own last step has run. The library's screens,
// socket listeners and request callbacks never hold the entry object: once it is gone they do
// nothing, and its socket is disconnected.
//
// Deleting it (`delete`, or deleteLater() as for any QObject) while its show is on ends the
// session exactly as dismiss() does, and lets go of the host view's hold; afterwards no
// std::shared_ptr of it may be used. The usual way is to let it go: dismiss(), or the host
// screen's end.
//
// The host window. The session ends as dismiss() ends it when the window of the host screen is
// hidden or closed (also when the application lives on without a window, as with
// QApplication::setQuitOnLastWindowClosed(false), and when the host switches its stack away from
// the window's page): nothing plays for nobody. A window moved into another container keeps the
// show if it is shown again there (the layout shows it, or the host does) within that change of
// layout. The host screen's end (its window destroyed) closes the picture-in-picture window and
// stops the player with it.
//
// Picture-in-picture. An entry object closes, hides or brings back only the floating window it
// opened itself: dismiss() or popToLiveStreamController() of an older entry object leave the
// current show's window alone.
//
// Everything runs on the main thread.

// C++23 is required (std::expected among others). The package's CMake targets ask it of what links
// them; a host built without them names it itself (GCC 12: -std=c++23).
#if __cplusplus <= 202002L
#error \
    "The Tarsio Live Commerce headers need C++23: compile with -std=c++23 (with CMake, link Tarsio::LiveCommerce or set CMAKE_CXX_STANDARD to 23)"
#endif

#include <tarsio/show/delegates.h>
#include <tarsio/show/resource_manager.h>
#include <tarsio/show/settings.h>
#include <tarsio/show/startup_failure.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarsio {

namespace platform {
class ViewController;
}

class LiveCommerceSession;

class TarsioLiveCommerce : public QObject {
    Q_OBJECT

public:
    // Makes the entry object: the core library instance, the catalog and chat lists; it becomes
    // shared() and every dependency of the library is injected. Only `delegate` is required, and
    // it too is held weakly.
    static std::shared_ptr<TarsioLiveCommerce> create(
        QString appId, QString appSecret, QString language,
        std::shared_ptr<UserSettings> userSettings, bool verbose,
        const std::shared_ptr<TarsioCommerceSDKDelegate>& delegate,
        const std::shared_ptr<TarsioCommerceSDKPIPDelegate>& pipDelegate = nullptr,
        const std::shared_ptr<TarsioCommerceVoucherDelegate>& voucherDelegate = nullptr,
        const std::shared_ptr<TarsioCommerceQuizDelegate>& quizDelegate = nullptr,
        std::optional<QString> entryPoint = std::nullopt);
    // See "Lifetime" above: a show still on ends as with dismiss().
    ~TarsioLiveCommerce() override;

    // The entry object created last, for the host; none once it is gone. Nothing in the library
    // reads it. An instance's destruction clears it only when it names that instance.
    static std::shared_ptr<TarsioLiveCommerce> shared();
    static void setShared(const std::shared_ptr<TarsioLiveCommerce>& instance);
    // "CFBundleShortVersionString" of the library's bundle when it is a text, else "1.0.0".
    static QString sdkVersion();

    // Shows the loading screen over `from` and starts the show (see above). An entry object is
    // presented once: one object, one session.
    //
    // Returns true when the presentation has started, or will start by itself as soon as a
    // dismissal under way on `from` has ended (a present() right after dismiss(), while the
    // library's screens are still sliding away).
    //
    // Returns false, writes a warning saying why (log category "tarsio.show") and starts nothing
    // (no screen, request, socket or analytics event) when:
    //  - `from` is null, or its view is not inside a platform::Window, or that window is hidden:
    //    the library draws in the window of the host screen it is presented from, and nothing
    //    would be seen;
    //  - this object was presented already (a second tap on "Watch live"), also once dismissed;
    //  - `from` already presents another screen that is not being dismissed, such as another
    //    entry object's: one presentation at a time per host screen.
    bool present(platform::ViewController* from);
    // Ends the session: the host's product delegate is let go, a presentation still waiting for
    // its host screen is called off, the hold of the host view ends, the video stops, this
    // object's picture-in-picture window closes, sessionDuration (when present() ran) and
    // showClosed are sent, and the host screen dismisses the library's screens, with `completion`
    // at the end. A start-up step that answers after it puts up no screen and plays nothing.
    // Without a host screen nothing is dismissed and `completion` never runs. May run more than
    // once; each run sends both events.
    void dismiss(std::function<void()> completion = {});
    // Back from the host's product page to the live show: this object's picture-in-picture window
    // closes, the video goes back into the show and the screens pop back to it, `completion`
    // running alongside the pop. After the show finished during picture-in-picture it dismisses
    // the library instead (and `completion` does not run). Once dismissed it does nothing.
    void popToLiveStreamController(std::function<void()> completion = {});
    // Presents a host controller over the library's top screen; a hidden picture-in-picture
    // window of this object comes back over it. A controller that is not presented (the library's
    // screens are gone, or they present something already) and has no QObject parent is deleted on
    // the next pass.
    void presentViewController(platform::ViewController* controller, bool animated);
    // A return to the live show, exactly as popToLiveStreamController(); it does not dismiss the
    // library.
    void dismissViewController(std::function<void()> completion = {});

    // Actions a host may also invoke by their runtime names ("pipTapped", "pipCloseTapped",
    // "dismissViewControllerWithCompletion:" is dismissViewControllerWithCompletion with one
    // std::function<void()> argument):
    //     QMetaObject::invokeMethod(live.get(), "pipTapped");
    // A tap on the picture-in-picture window: the host's PIP delegate, else back to the show.
    Q_INVOKABLE void pipTapped();
    // Its close button: the host's PIP delegate, else the library is dismissed.
    Q_INVOKABLE void pipCloseTapped();
    Q_INVOKABLE void dismissViewControllerWithCompletion(std::function<void()> completion);

    // The host's delegates (delegates.h), held weakly; each may be replaced at any time.
    // dismiss() lets go of the product delegate.
    std::shared_ptr<TarsioCommerceSDKDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<TarsioCommerceSDKDelegate>& delegate);
    std::shared_ptr<TarsioCommerceSDKPIPDelegate> pipDelegate() const;
    void setPipDelegate(const std::shared_ptr<TarsioCommerceSDKPIPDelegate>& delegate);
    std::shared_ptr<TarsioCommerceVoucherDelegate> voucherDelegate() const;
    void setVoucherDelegate(const std::shared_ptr<TarsioCommerceVoucherDelegate>& delegate);
    std::shared_ptr<TarsioCommerceQuizDelegate> quizDelegate() const;
    void setQuizDelegate(const std::shared_ptr<TarsioCommerceQuizDelegate>& delegate);

    // What the host gave create(). The user goes to the voucher and quiz delegates and the
    // catalog's prices, and may be replaced (not by none); `verbose` may be switched at any time.
    const std::shared_ptr<UserSettings>& userSettings() const;
    void setUserSettings(std::shared_ptr<UserSettings> settings);
    bool verbose() const;
    void setVerbose(bool verbose);
    const SDKSettings& sdkSettings() const;
    const std::optional<QString>& entryPoint() const;
    // The host screen given to present(); none before, or once it is gone.
    platform::ViewController* clientViewController() const;
    // Why the start-up ended on the no-live-show screen, once a step has failed; none while it
    // runs and after it succeeded (startup_failure.h).
    std::optional<StartupFailure> startupFailure() const;

private:
    friend class LiveCommerceSession;
    struct Ownership;

    TarsioLiveCommerce() = default;

    // The session's state and the library's own steps.
    std::shared_ptr<LiveCommerceSession> session_;
    // Shared with the std::shared_ptr's deleter: whether the object is gone already (deleted by
    // the host) or is being deleted by its last owner.
    std::shared_ptr<Ownership> ownership_;
};

}  // namespace tarsio
