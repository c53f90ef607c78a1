#pragma once

// The library's side of an entry object (tarsio_live_commerce.h): the state of one live-shopping
// session and the steps the library takes, behind the host's calls. A host never sees it; the
// library's screens, the demo's walk-through and the tests reach it with
// LiveCommerceSession::of(entry).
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
// Lifetime. The entry object owns its session. Every screen, socket listener and request callback
// refers to the session weakly and does nothing once it is gone; dismiss() keeps it until its own
// last step has run. dismiss() (also when the host window is hidden) and the host screen's end
// disconnect its socket and stop its timed work at once, whatever the host still holds; so does
// its destruction.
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
#include <tarsio/platform/lifetime.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/show/startup_failure.h>
#include <tarsio/show/tarsio_live_commerce.h>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <expected>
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
class Window;
}  // namespace platform

class ChatMessageSender;

using ChatDataSource = core::DataSource<std::shared_ptr<ChatMessage>>;
using ProductDataSource = core::DataSource<std::shared_ptr<Product>>;

// The live show screen reports copied voucher codes and answered quiz questions to it
// (VoucherDelegate, QuizDelegate); it hands them on to the host's delegates with the user.
class LiveCommerceSession : public QObject,
                            public std::enable_shared_from_this<LiveCommerceSession>,
                            public VoucherDelegate,
                            public QuizDelegate {
public:
    // What the one bottom panel shows.
    enum class PopupPanel { catalog, chat };

    // Seconds from the connection attempt to the server's "registration_ack" before the socket
    // step fails.
    static constexpr double kHandshakeTimeout = 30.0;
    // The chat list keeps the latest lines only: past this many and a tenth more, the oldest go,
    // since nobody scrolls that far back in a live chat and a flood would grow it for ever.
    static constexpr int kChatLinesKept = 5000;

    // The session of an entry object.
    static LiveCommerceSession& of(const TarsioLiveCommerce& entry) { return *entry.session_; }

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

    // Made by TarsioLiveCommerce::create() for `entry`.
    LiveCommerceSession(TarsioLiveCommerce& entry,
                        const std::shared_ptr<TarsioLiveCommerce>& shared, const QString& appId,
                        const QString& appSecret, const QString& language,
                        std::shared_ptr<UserSettings> userSettings, bool verbose,
                        std::optional<QString> entryPoint);
    ~LiveCommerceSession() override;
    // The entry object, compared by owner (it may be on its way out).
    const std::weak_ptr<TarsioLiveCommerce>& sharedEntry() const { return sharedEntry_; }

    // ---- The host's calls (see tarsio_live_commerce.h)

    bool present(platform::ViewController* from);
    void dismiss(std::function<void()> completion = {});
    void popToLiveStreamController(std::function<void()> completion = {});
    void presentViewController(platform::ViewController* controller, bool animated);
    void pipTapped();
    void pipCloseTapped();
    // The entry object is being deleted by the host while its owners still hold it: a show still
    // on ends as with dismiss().
    void entryDeleted();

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
    // The show's current collection; the catalog list takes its products unless they are the same
    // products in the same order with every detail (price, title, picture...) unchanged.
    const std::shared_ptr<ActiveCollection>& collection() const { return collection_; }
    void setCollection(std::shared_ptr<ActiveCollection> collection);

    const std::shared_ptr<ProductDataSource>& catalogDataSource() const { return catalog_; }
    const std::shared_ptr<ChatDataSource>& chatDataSource() const { return chat_; }
    // Sends the lines typed in the chat: how the last one ended is its lastResult().
    const ChatMessageSender& chatSender() const { return *chatSender_; }

    // The last measured socket round trip: whole milliseconds and " ms"; empty until the first
    // pong.
    const QString& latency() const { return latency_; }
    std::optional<PopupPanel> activePopupPanel() const { return activePopupPanel_; }

    // The live counters from the socket, pushed into the current live show screen.
    std::optional<std::int64_t> liveStateLikesCount() const { return liveStateLikesCount_; }
    void setLiveStateLikesCount(std::optional<std::int64_t> count);
    std::optional<std::int64_t> liveStateOnlineCount() const { return liveStateOnlineCount_; }
    void setLiveStateOnlineCount(std::optional<std::int64_t> count);
    // Whether the collection has products: shows the cart button, and closes an open catalog
    // when it turns false.
    std::optional<bool> hasProductItem() const { return hasProductItem_; }
    void setHasProductItem(std::optional<bool> has);

    const std::optional<QString>& entryPoint() const { return entryPoint_; }
    // When present() ran (the start of the session's duration).
    const std::optional<QDateTime>& sessionStarted() const { return sessionStarted_; }
    // The step of the start-up chain that failed and why, once one has; none while the chain runs
    // and after it succeeded.
    const std::optional<StartupFailure>& startupFailure() const { return startupFailure_; }

    // ---- The library's own steps

    // The start-up chain; `completion` runs only when every step succeeded.
    using PrepareCompletion =
        std::function<void(std::shared_ptr<ProfileResponse>, std::shared_ptr<UpcomingResponse>)>;
    void prepare(PrepareCompletion completion);
    // Why a start-up step failed; `logged` when a warning of the core library says so already
    // (the socket server's refusal), so that the session adds none.
    struct FailureCause {
        StartupFailure failure;
        bool logged = false;
    };
    // The socket step: done once the server acknowledged the registration, else why the socket
    // cannot be used. Runs its completion once.
    using SocketStepCompletion = std::function<void(const std::expected<void, FailureCause>&)>;
    void prepareSocket(SocketStepCompletion completion);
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
    // Shows, hides or flips this session's picture-in-picture window, or opens it with the live
    // show screen's video.
    void togglePIP(std::optional<bool> visible);
    // The share sheet over the live show screen, with the core library's share text.
    void share(platform::ViewController* from);

private:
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
    // The host window was hidden: once it still is on the next pass, the session ends (after the
    // calls Qt has queued by then, when the window was hidden by a move to another container).
    void hostWindowHidden(bool afterQueuedShows);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether the picture-in-picture window on screen is the one this session opened.
    bool ownsPictureInPicture() const;
    // Closes the picture-in-picture window when it is this session's.
    void closeOwnPictureInPicture(bool animated);
    // Slides away the share sheet the share button opened, when it is still up.
    void closeOwnShareSheet();

    // Start-up (startup.cpp).
    class StartupChain;
    // A start-up step failed: one warning naming the step and the cause (unless the core library
    // gave it), the no-live-show screen and "initialization_error" with `message` (else the
    // step's name).
    void reportFailure(const FailureCause& cause,
                       const std::optional<QString>& message = std::nullopt);
    void finishStartup(const std::shared_ptr<ProfileResponse>& profile,
                       const std::shared_ptr<UpcomingResponse>& answer);
    void installHandshakeListeners(const std::shared_ptr<core::SocketManager>& socket);
    // Ends this session's socket listeners and disconnects the sockets carrying them: nothing of a
    // failed start-up keeps running.
    void endSocketSession();
    // The show has ended for this session (dismissed, its host screen gone): its socket closes
    // and the work timed for it stops.
    void stopLiveWork();
    void onConnection(const core::SocketEvent& event);
    void onRegistrationAck();
    void onConnectionLost();
    // The socket step's time limit passed: its cause is how far the handshake came.
    void handshakeTimedOut();
    void finishHandshake(bool registered);
    void refreshShow();
    void applyRefresh(const std::shared_ptr<ProfileResponse>& profile,
                      const std::shared_ptr<UpcomingResponse>& answer);
    // The connection-error card over the show (once), its retry connecting again.
    void showConnectionLost();
    // The like request of a live show screen; `likeSent` is its guard, cleared when the like did
    // not go through. Refused for its token, the like goes once more after a sign-in again, had
    // within the pause the analytics share (TarsioCore::renewRefusedToken()).
    void sendLike(const std::shared_ptr<bool>& likeSent, const QString& showId, bool afterSignIn);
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
        std::optional<std::int64_t> waiting;
        platform::TimerHandle frame;
    };
    // Stores the count, and holds the next ones back until the next display frame, when the
    // latest of them is stored.
    void storeCount(FrameCount& count, std::int64_t value,
                    void (LiveCommerceSession::*store)(std::optional<std::int64_t>));
    void onCollectionUpdate(const core::SocketEvent& event);
    void finishShow();

    QString showId() const;
    QString collectionId() const;
    QString collectionName() const;

    // The entry object: the host view holds it while the session is presented, and the floating
    // window's actions go to it by their runtime names.
    QPointer<TarsioLiveCommerce> entry_;
    std::weak_ptr<TarsioLiveCommerce> sharedEntry_;
    std::weak_ptr<TarsioCommerceSDKDelegate> delegate_;
    std::weak_ptr<TarsioCommerceSDKPIPDelegate> pipDelegate_;
    std::weak_ptr<TarsioCommerceVoucherDelegate> voucherDelegate_;
    std::weak_ptr<TarsioCommerceQuizDelegate> quizDelegate_;
    QPointer<platform::ViewController> clientViewController_;
    // The window of the host screen at present(): hiding it ends the session. Held as a QWidget:
    // the event filter still sees it while QWidget's destructor closes it, when it is no longer a
    // Window and a QPointer<Window> could not be read.
    QPointer<QWidget> hostWindow_;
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
    std::optional<std::int64_t> liveStateLikesCount_;
    std::optional<bool> hasProductItem_;
    std::optional<std::int64_t> liveStateOnlineCount_;
    std::optional<QString> entryPoint_;
    std::optional<QDateTime> sessionStarted_;

    std::unique_ptr<Screens> screens_;
    std::unique_ptr<Handshake> handshake_;
    // Socket managers that already carry this session's listeners.
    std::vector<std::weak_ptr<core::SocketManager>> handshakeSockets_;
    std::vector<std::weak_ptr<core::SocketManager>> liveStateSockets_;
    // What those listeners are bound to: renewed when a start-up fails, which ends them.
    platform::Lifetime socketListeners_;
    bool showPresented_ = false;  // the start-up chain has put its final screen up
    // Where present() stands: once presented (or waiting to be), never again.
    enum class Presentation { none, waiting, presented, dismissed };
    Presentation presentation_ = Presentation::none;
    // The start-up chain has failed and said so: a step that reports again (a late answer, a
    // second error for one request) must not put up a second screen or event.
    bool startupFailed_ = false;
    std::optional<StartupFailure> startupFailure_;
    bool refreshing_ = false;
};

}  // namespace tarsio
