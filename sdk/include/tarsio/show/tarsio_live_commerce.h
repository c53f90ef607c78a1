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
//     a window, when this object was presented already (a double tap), or when that screen already
//     shows another entry object's screens; right after a dismiss() it waits for the library's
//     screens to leave, then shows. One entry object per show: create a new one for the next.
//  4. The delegates hear what the user does: a product's picture (the host's product page, with
//     the video in picture-in-picture), its "ADD TO BAG" button, the picture-in-picture window's
//     taps, each copied voucher code and each answered quiz question.
//  5. From the host's product page: popToLiveStreamController() (the `onBack` the product delegate
//     was given does it), presentViewController() to show something over the show. dismiss() ends
//     the session from anywhere; the library's own close buttons call it too.
//
// Log lines go to the categories "tarsio.*" (QLoggingCategory): only warnings and errors by
// default; `verbose` adds the core library's requests and a failed start-up step at info level;
// QT_LOGGING_RULES="tarsio.*.debug=true" shows everything. Nothing logged holds a secret or token.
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
//         void didSelectProduct(const std::shared_ptr<Product>&, platform::ViewController*) override {
//         }  // "ADD TO BAG": put the product in the shop's bag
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
// go; dismiss() keeps it alive until its own last step has run. Every screen, socket listener and
// request callback of the library refers to it weakly and does nothing once it is gone. When it is
// destroyed its socket is disconnected: the session is over.
//
// What present() does, step by step, each in the callback of the one before: the loading screen
// goes over the host screen; the application is validated, the user signed in, the socket
// connected and registered ("connection" -> "registration" -> "registration_ack"), the profile and
// the upcoming show loaded and the show joined. Then the live show screen is pushed, or the screen
// saying that no show is on. A failing step shows that screen and reports an initializationError
// event; nothing is retried. The socket handshake has a time limit (kHandshakeTimeout); the REST
// steps have the core HTTP adapter's.
//
// During the show. The live-state events ("chat_message", "active_live_users", "like_count",
// "finish_show", "collection_update") are listened for once per socket manager. When the socket
// comes back after a loss and registers again, the profile and the show are loaded again and the
// live show screen already shown is brought up to date: no second screen, player, chat line or
// count. A connection the server ends for good (a refusal, a kick) shows the connection-error card
// over the show; its retry connects again.
//
// Analytics go to the core event tracker (EventTracker::Event); the tracker's profile id follows
// the profile.
//
// Everything runs on the main thread.

#include <tarsio/backend/live_show_models.h>
#include <tarsio/backend/response_models.h>
#include <tarsio/core/data_source.h>
#include <tarsio/core/event_tracker.h>
#include <tarsio/liveshow/hosted_features.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/show/delegates.h>
#include <tarsio/show/resource_manager.h>
#include <tarsio/show/settings.h>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarsio {

namespace core {
class SocketManager;
struct SocketEvent;
class TarsioCore;
}  // namespace core

namespace platform {
class NavigationController;
class ViewController;
}  // namespace platform

class ChatMessageSender;

using ChatDataSource = core::DataSource<std::shared_ptr<ChatMessage>>;
using ProductDataSource = core::DataSource<std::shared_ptr<Product>>;

// The live show screen reports copied voucher codes and answered quiz questions to it
// (VoucherDelegate, QuizDelegate); it hands them on to the host's delegates with the user.
class TarsioLiveCommerce : public QObject,
                           public std::enable_shared_from_this<TarsioLiveCommerce>,
                           public VoucherDelegate,
                           public QuizDelegate {
    Q_OBJECT

public:
    // What the one bottom panel shows.
    enum class PopupPanel { catalog, chat };

    // Seconds from the connection attempt to the server's "registration_ack" before the socket
    // step fails.
    static constexpr double kHandshakeTimeout = 30.0;
    // The chat list keeps the latest lines only: past this many and a tenth more, the oldest go,
    // since nobody scrolls that far back in a live chat and a flood would grow it for ever.
    static constexpr int kChatLinesKept = 5000;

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
    ~TarsioLiveCommerce() override;

    // ---- Class-level members

    // The entry object created last, for the host; none once it is gone. Nothing in the library
    // reads it. An instance's destruction clears it only when it names that instance.
    static std::shared_ptr<TarsioLiveCommerce> shared();
    static void setShared(const std::shared_ptr<TarsioLiveCommerce>& instance);
    // "CFBundleShortVersionString" of the library's bundle when it is a text, else "1.0.0".
    static QString sdkVersion();

    // Makes the core library instance of each new entry object. Empty: a TarsioCore on the
    // current core environment. Tests put in one with fake transports; resetCoreFactory() empties
    // it.
    struct CoreArguments {
        QString appId;
        QString appSecret;
        QString sdkVersion;
        std::shared_ptr<const core::UserSettings> userSettings;
        bool verbose = false;
    };
    using CoreFactory = std::function<std::unique_ptr<core::TarsioCore>(const CoreArguments&)>;
    static void setCoreFactory(CoreFactory factory);
    static void resetCoreFactory();

    // ---- For the host

    // Shows the loading screen over `from` and starts the start-up chain (see above). An entry
    // object is presented once: one object, one session.
    //
    // Returns true when the presentation has started, or will start by itself as soon as a
    // dismissal under way on `from` has ended (a present() right after dismiss(), while the
    // library's screens are still sliding away).
    //
    // Returns false, writes a warning saying why (log category "tarsio.show") and starts nothing
    // (no screen, request, socket or analytics event) when:
    //  - `from` is null, or its view is not inside a platform::Window: the library draws in the
    //    window of the host screen it is presented from, and nothing would be seen;
    //  - this object was presented already (a second tap on "Watch live"), also once dismissed;
    //  - `from` already presents another screen that is not being dismissed, such as another
    //    entry object's: one presentation at a time per host screen.
    bool present(platform::ViewController* from);
    // Ends the session: the host's product delegate is let go, a presentation still waiting for
    // its host screen is called off, the hold of the host view ends, the video stops,
    // picture-in-picture closes, sessionDuration (when present() ran) and showClosed are sent,
    // and the host screen dismisses the library's screens, with `completion` at the end. A
    // start-up step that answers after it puts up no screen and plays nothing. Without a host
    // screen nothing is dismissed and `completion` never runs. May run more than once; each run
    // sends both events. When the host screen is destroyed instead (its window closed, say), the
    // picture-in-picture window closes and the player stops with it.
    void dismiss(std::function<void()> completion = {});
    // Back from the host's product page to the live show: picture-in-picture closes, the video
    // goes back into the show and the screens pop back to it, `completion` running alongside the
    // pop. After the show finished during picture-in-picture it dismisses the library instead (and
    // `completion` does not run).
    void popToLiveStreamController(std::function<void()> completion = {});
    // Presents a host controller over the library's top screen; a hidden picture-in-picture
    // window comes back over it.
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

    // ---- What the live show screen reports

    // A copied voucher code: the host's voucher delegate, with the user.
    void didWinVoucher(const std::shared_ptr<const Voucher>& voucher) override;
    // An answered question: the host's quiz delegate, with the user.
    void didAnswerCorrectlyQuestion(const QString& question, const QString& answer) override;
    void didAnswerIncorrectlyQuestion(const QString& question, const QString& answer) override;

    // ---- Session state (readable; the setters run the observers described beside them)

    std::shared_ptr<TarsioCommerceSDKDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TarsioCommerceSDKDelegate>& d) { delegate_ = d; }
    std::shared_ptr<TarsioCommerceSDKPIPDelegate> pipDelegate() const {
        return pipDelegate_.lock();
    }
    void setPipDelegate(const std::shared_ptr<TarsioCommerceSDKPIPDelegate>& d) {
        pipDelegate_ = d;
    }
    std::shared_ptr<TarsioCommerceVoucherDelegate> voucherDelegate() const {
        return voucherDelegate_.lock();
    }
    void setVoucherDelegate(const std::shared_ptr<TarsioCommerceVoucherDelegate>& d) {
        voucherDelegate_ = d;
    }
    std::shared_ptr<TarsioCommerceQuizDelegate> quizDelegate() const {
        return quizDelegate_.lock();
    }
    void setQuizDelegate(const std::shared_ptr<TarsioCommerceQuizDelegate>& d) {
        quizDelegate_ = d;
    }

    // The library's navigation container, from the loading screen until the end.
    platform::NavigationController* navigationController() const;
    // The host screen given to present().
    platform::ViewController* clientViewController() const { return clientViewController_; }
    // The current live show screen, while the navigation stack holds it.
    platform::ViewController* liveShowController() const;
    // The bottom panel opened last (it stays after it closed, until the next opens).
    platform::ViewController* popupController() const;
    // The top visible controller of the navigation container; none without it.
    platform::ViewController* topVisibleController() const;

    core::TarsioCore& coreSDK() const { return *coreSDK_; }
    const SDKSettings& sdkSettings() const { return sdkSettings_; }
    const std::shared_ptr<UserSettings>& userSettings() const { return userSettings_; }
    void setUserSettings(std::shared_ptr<UserSettings> settings);
    bool verbose() const { return verbose_; }
    void setVerbose(bool verbose) { verbose_ = verbose; }
    // Set by "finish_show" while the video is in picture-in-picture: the next return to the
    // show dismisses the library instead.
    bool dimissOnBackToLiveStream() const { return dimissOnBackToLiveStream_; }
    void setDimissOnBackToLiveStream(bool dismiss) { dimissOnBackToLiveStream_ = dismiss; }

    // The signed-in user; the tracker's profile id follows it.
    const std::shared_ptr<ProfileResponse>& profile() const { return profile_; }
    void setProfile(std::shared_ptr<ProfileResponse> profile);
    // The show on screen; its collection becomes collection().
    const std::shared_ptr<LiveShow>& liveShow() const { return liveShow_; }
    void setLiveShow(std::shared_ptr<LiveShow> show);
    // The show's current collection; the catalog list takes its products unless their ids are the
    // same, in the same order.
    const std::shared_ptr<ActiveCollection>& collection() const { return collection_; }
    void setCollection(std::shared_ptr<ActiveCollection> collection);

    const std::shared_ptr<ProductDataSource>& catalogDataSource() const { return catalog_; }
    const std::shared_ptr<ChatDataSource>& chatDataSource() const { return chat_; }

    // The last measured socket round trip: whole milliseconds and " ms"; empty until the first
    // pong.
    const QString& latency() const { return latency_; }
    std::optional<PopupPanel> activePopupPanel() const { return activePopupPanel_; }

    // The live counters from the socket, pushed into the current live show screen.
    std::optional<int> liveStateLikesCount() const { return liveStateLikesCount_; }
    void setLiveStateLikesCount(std::optional<int> count);
    std::optional<int> liveStateOnlineCount() const { return liveStateOnlineCount_; }
    void setLiveStateOnlineCount(std::optional<int> count);
    // Whether the collection has products: shows the cart button, and closes an open catalog
    // when it turns false.
    std::optional<bool> hasProductItem() const { return hasProductItem_; }
    void setHasProductItem(std::optional<bool> has);

    const std::optional<QString>& entryPoint() const { return entryPoint_; }
    // When present() ran (the start of the session's duration).
    const std::optional<QDateTime>& sessionStarted() const { return sessionStarted_; }

    // ---- The library's own steps (the host calls none of these)

    // The start-up chain; `completion` runs only when every step succeeded.
    using PrepareCompletion =
        std::function<void(std::shared_ptr<ProfileResponse>, std::shared_ptr<UpcomingResponse>)>;
    void prepare(PrepareCompletion completion);
    // The socket step: true once the server acknowledged the registration, false when the socket
    // cannot be used. Runs its completion once.
    void prepareSocket(std::function<void(bool)> completion);
    // Fills the screens' pinned-message and triggered-question slots for the socket.
    void prepareViews(const std::shared_ptr<LiveShow>& show);
    // Installs the live-state listeners on the socket manager (once per manager).
    void listenSocket(const std::shared_ptr<core::SocketManager>& socketManager);
    // Hands one analytics event to the core event tracker.
    void track(const core::EventTracker::Event& event);
    // inject() of every dependency of the library.
    static void injectDepedencies();

    void liveStateLikesCountUpdated();
    void liveStateOnlineCountUpdated();
    void liveStateCartButtonUpdated();

    // The screens.
    platform::ViewController* presentLoader();
    void presentNoLiveShow(std::function<void()> onBack, std::function<void()> onClose);
    void presentNetworkError(std::function<void()> onRetry);
    void presentLiveShow(std::optional<QDateTime> willStartAt, std::optional<QUrl> videoURL,
                         std::function<void()> onClose);
    // The catalog or the chat in the bottom panel over the live show screen; the button of the
    // panel on view closes it, the other one swaps the panels.
    void presentCatalog(platform::ViewController* from);
    void presentChat(platform::ViewController* from);
    // Closes the bottom panel when it shows the catalog.
    void closeProductDialog();
    // The chat's send: the line shows at once and goes to the backend; a line that cannot be
    // sent is told to the user and given back to the input field.
    void sendChatMessage(const QString& text);
    // A catalog row's picture: the host's product page goes on the library's screens and the
    // video into picture-in-picture; then productImageTapped.
    void productImageTapped(const std::shared_ptr<Product>& product);
    // A catalog row's view-item button: the host's didSelectProduct, then viewItemTapped.
    void viewItemTapped(const std::shared_ptr<Product>& product);
    void presentClientViewController(const std::shared_ptr<Product>& product);
    void presentClientViewController(const std::shared_ptr<Product>& product,
                                     platform::ViewController* from);
    void togglePIP(std::optional<bool> visible);
    // The share sheet over the live show screen, with the core library's share text.
    void share(platform::ViewController* from);

private:
    TarsioLiveCommerce(const QString& appId, const QString& appSecret, const QString& language,
                       std::shared_ptr<UserSettings> userSettings, bool verbose,
                       std::optional<QString> entryPoint);

    struct Handshake;
    class Screens;

    // Presenting (startup.cpp): why `from` cannot take the library now (empty: it can), the
    // presentation itself, and the wait for a dismissal under way on `from` to end.
    QString presentRefusal(platform::ViewController* from) const;
    void presentNow();
    void giveUpPresenting(platform::ViewController* from, const QString& why);
    void presentAfterDismissal(const QPointer<platform::ViewController>& from, double waited);
    // The host screen is gone: nothing of the library may stay on screen or keep playing.
    void hostScreenDestroyed();
    // Closes the picture-in-picture window when it is this object's.
    void closeOwnPictureInPicture();

    // Start-up (startup.cpp).
    void reportFailure(const QString& step, const std::optional<QString>& message);
    void finishStartup(const std::shared_ptr<ProfileResponse>& profile,
                       const std::shared_ptr<UpcomingResponse>& answer);
    void installHandshakeListeners(const std::shared_ptr<core::SocketManager>& socket);
    // Ends this object's socket listeners and disconnects the sockets carrying them: nothing of a
    // failed start-up keeps running.
    void endSocketSession();
    void onConnection(const core::SocketEvent& event);
    void onRegistrationAck();
    void onConnectionLost();
    void finishHandshake(bool registered);
    void refreshShow();
    void applyRefresh(const std::shared_ptr<ProfileResponse>& profile,
                      const std::shared_ptr<UpcomingResponse>& answer);
    // The connection-error card over the show (once), its retry connecting again.
    void showConnectionLost();
    // Makes the bottom panel for `panel` on the screen, the last one's place taken.
    void openPanel(PopupPanel panel, platform::ViewController* from);
    void panelClosed(PopupPanel panel);

    // Live state (live_state.cpp).
    void onChatMessage(const core::SocketEvent& event);
    // Appends the lines, and holds the next ones back until the next display frame.
    void appendChatLines(std::vector<std::shared_ptr<ChatMessage>> lines);
    // A count from the socket (likes, viewers): the latest that waits for the next display
    // frame, and that frame's timer.
    struct FrameCount {
        std::optional<int> waiting;
        platform::TimerHandle frame;
    };
    // Stores the count, and holds the next ones back until the next display frame, when the
    // latest of them is stored.
    void storeCount(FrameCount& count, int value,
                    void (TarsioLiveCommerce::*store)(std::optional<int>));
    void onCollectionUpdate(const core::SocketEvent& event);
    void finishShow();

    QString showId() const;
    QString collectionId() const;
    QString collectionName() const;

    std::weak_ptr<TarsioCommerceSDKDelegate> delegate_;
    std::weak_ptr<TarsioCommerceSDKPIPDelegate> pipDelegate_;
    std::weak_ptr<TarsioCommerceVoucherDelegate> voucherDelegate_;
    std::weak_ptr<TarsioCommerceQuizDelegate> quizDelegate_;
    QPointer<platform::ViewController> clientViewController_;
    std::unique_ptr<core::TarsioCore> coreSDK_;
    SDKSettings sdkSettings_;
    std::shared_ptr<UserSettings> userSettings_;
    bool verbose_ = false;
    bool dimissOnBackToLiveStream_ = false;
    std::shared_ptr<ProfileResponse> profile_;
    std::shared_ptr<LiveShow> liveShow_;
    std::shared_ptr<ActiveCollection> collection_;
    std::shared_ptr<ProductDataSource> catalog_;
    std::shared_ptr<ChatDataSource> chat_;
    // Chat lines from the socket that wait for the next display frame, and that frame's timer:
    // a burst reaches the list (and the screens) once a frame.
    std::vector<std::shared_ptr<ChatMessage>> chatBatch_;
    platform::TimerHandle chatFrame_;
    FrameCount likesFrame_;
    FrameCount viewersFrame_;
    // Sends the lines typed in the chat; a line that does not go out never looks sent.
    std::unique_ptr<ChatMessageSender> chatSender_;
    std::optional<double> pingStart_;  // scheduler seconds
    QString latency_;
    std::optional<PopupPanel> activePopupPanel_;
    std::optional<int> liveStateLikesCount_;
    std::optional<bool> hasProductItem_;
    std::optional<int> liveStateOnlineCount_;
    std::optional<QString> entryPoint_;
    std::optional<QDateTime> sessionStarted_;

    std::unique_ptr<Screens> screens_;
    std::unique_ptr<Handshake> handshake_;
    // Socket managers that already carry this object's listeners.
    std::vector<std::weak_ptr<core::SocketManager>> handshakeSockets_;
    std::vector<std::weak_ptr<core::SocketManager>> liveStateSockets_;
    // What those listeners are bound to: replaced when a start-up fails, which ends them.
    std::shared_ptr<const int> socketListenerOwner_ = std::make_shared<const int>(0);
    bool showPresented_ = false;  // the start-up chain has put its final screen up
    // Where present() stands: once presented (or waiting to be), never again.
    enum class Presentation { none, waiting, presented, dismissed };
    Presentation presentation_ = Presentation::none;
    // The start-up chain has failed and said so: a step that reports again (a late answer, a
    // second error for one request) must not put up a second screen or event.
    bool startupFailed_ = false;
    bool refreshing_ = false;
};

}  // namespace tarsio
