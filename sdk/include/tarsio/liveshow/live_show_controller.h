#pragma once

#include <tarsio/backend/quiz_models.h>
#include <tarsio/backend/socket_event_models.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/liveshow/hosted_features.h>
#include <tarsio/overlays/popup_controller.h>
#include <tarsio/platform/image.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/view_controller.h>
#include <tarsio/quiz/question_view_controller.h>

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tarsio {

namespace core {
class SocketManager;
}  // namespace core

class CartButton;
class ChatTextButton;
class CloseButton;
class FeatureConfiguration;
class FlyingAnimationView;
class LiveIndicatorView;
class NewLikeButton;
class PromoCodeButton;
class ShareButton;
class TimerView;
class TriggerQuestionGateway;
class TriggeredQuestionGatewayResponse;
class ViewersIndicatorView;

namespace Ui {
// The interface file "LiveShowController": the video filling the screen under a dimming overlay
// for the countdown; along the top the live and viewer badges, the title and the close button; the
// countdown in the middle; down the right the promo, cart and share buttons above the like button,
// whose hearts rise from it; at the bottom left the chat button under the pinned message.
struct LiveShowController {
    platform::View* videoPlayerContainer = nullptr;
    platform::View* overlay = nullptr;
    tarsio::TimerView* timerView = nullptr;
    LiveIndicatorView* liveView = nullptr;
    ViewersIndicatorView* viewersView = nullptr;
    platform::Label* titleLabel = nullptr;
    CloseButton* closeButton = nullptr;
    platform::View* chatPinnedMessageContainer = nullptr;
    platform::Label* chatPinnedMessageLabel = nullptr;
    ChatTextButton* chatButton = nullptr;
    PromoCodeButton* promoCodeButton = nullptr;
    CartButton* cartButton = nullptr;
    ShareButton* shareButton = nullptr;
    NewLikeButton* likeButton = nullptr;
    FlyingAnimationView* likeAnimation = nullptr;
    platform::View* topScrim = nullptr;  // shades under the top and bottom controls
    platform::View* bottomScrim = nullptr;

    void setupUi(platform::View* root);
    // Places everything for the root's bounds and the screen's safe area.
    void layout(const QRectF& bounds) const;
};
}  // namespace Ui

// The screen of a running, or about to start, live show. The show's video fills it and the
// controls sit on top: close, like (with floating hearts), chat preview with the pinned message,
// cart, share and promo-code buttons, the "LIVE" and viewer badges, the start countdown and the
// show's title.
//
// The entry object makes one screen per show it presents, loads its view at once, gives it the
// show's data and callbacks, and puts it in countdown or live mode:
//
//     auto* screen = new LiveShowController();
//     screen->loadViewIfNeeded();
//     screen->setShowCartButton(!collection.isEmpty());
//     screen->setLikesCount(0);
//     screen->setTitle(show.name);
//     screen->setShowId(show.id);
//     screen->setOnVideoErrorOccured([=] { screen->play(url); });
//     screen->setChatDataSource(chat);
//     if (startsLater) {
//         screen->willStart(startDate, [=] { screen->start(true); screen->play(url); });
//     } else {
//         screen->start(false);
//         screen->play(url);
//     }
//     screen->onToggleUI = ...;
//     screen->setOnLikeTapped(...);  // and close, share, cart, chat
//     navigation->push(screen, true);
//     screen->voucherDelegate = entry;
//     screen->quizDelegate = entry;
//
// and then drives it from the live-state events: setViewers() for "active_live_users",
// setLikesCount() for "like_count", setShowCartButton() for "collection_update", stopVideo() when
// the show finishes or the library closes, toggleUIEnabled around the chat panel.
//
// The screen talks to no backend itself, except through the features it hosts: triggered quiz
// questions and the pinned message through class-level injection points, and the show's vouchers
// through the factory slots of hosted_features.h, which the library's wiring fills. The chat
// button previews the show's chat list (chatDataSource). Every triggered question becomes a quiz
// popup on the screen's one popup queue, which the won-voucher cards share: they show one at a
// time, in arrival order. The promo-code button opens the show's promo codes in a bottom panel;
// each copied code is confirmed with a toast and passed to voucherDelegate. Every operation other
// than construction needs the view loaded. Callbacks of those features hold the screen weakly.
class LiveShowController : public platform::ViewController,
                           public VoucherDelegate,
                           public QuestionViewControllerDelegate {
    Q_OBJECT

public:
    // The screen's look, applied once when its view loads (changing it later changes nothing on
    // screen until then, except the status bar style and the loading text, read when used).
    struct Configutation {
        QColor backgroundColor = Qt::black;
        QColor tintColor = Qt::white;  // the close button
        // The hearts' image, drawn as a template in the brand pink.
        std::optional<platform::Image> likeAnimationImage = defaultLikeAnimationImage();
        std::optional<QUrl> likeAnimationImageURL;        // kept; nothing reads it
        QString loadingText = QStringLiteral("Loading");  // the viewer badge until a count comes
        platform::StatusBarStyle preferredStatusBarStyle = platform::StatusBarStyle::lightContent;
        QColor titleColor = Qt::white;
        QFont titleFont = defaultTitleFont();  // the system font, 12 points, medium

        static std::optional<platform::Image> defaultLikeAnimationImage();
        static QFont defaultTitleFont();
    };

    // Seconds of the fade between countdown and live, and of the controls toggle.
    static constexpr double kFadeDuration = 0.25;
    // Hearts launched for one rise of the like count, at most, and their spacing after the
    // first, which starts half a second after the new count. It is also the most hearts waiting
    // for launch at any time, whatever the rises.
    static constexpr int kMaximumHeartsPerUpdate = 30;
    static constexpr double kFirstHeartDelay = 0.5;
    static constexpr double kHeartSpacing = 0.1;
    // Seconds a fall of the like count is remembered: a rise within them counts only the likes
    // above the count before the fall, so a count that swings down and back launches nothing.
    static constexpr double kLikesFallMemory = 2.0;
    // Seconds from a non-empty voucher list to the promo-code button.
    static constexpr double kPromoCodeRevealDelay = 10.0;
    // The toast that confirms a copied voucher code.
    static constexpr auto kVoucherCopiedMessage =
        "The voucher has been copied to the clipboard, you can paste it now in your shopping bag.";

    // The promo-code panel's opening height in points for the number of vouchers of the show's
    // last non-empty list: room for the title alone without one, a title and a row of one line
    // per voucher up to three, and a fixed height that scrolls from four on. Once its rows are laid
    // out, the list makes the panel taller where they need it (PromoCodeViewController).
    [[nodiscard]] static double promoCodePanelMinimumHeight(int voucherCount);

    explicit LiveShowController(QObject* parent = nullptr);
    ~LiveShowController() override;

    // ---- Class-level injection points (shared by every screen). Unset ones are skipped.

    // The connected socket; its connection id goes with every triggered question.
    static std::shared_ptr<core::SocketManager> socketManager();
    static void setSocketManager(std::shared_ptr<core::SocketManager> manager);
    // Makes each screen's pinned-message use case, once, on its first use. The built-in
    // GetAValidChatPinnedMessageFactoryStub until set; never none.
    static std::shared_ptr<GetChatPinnedMessageFactory> getChatPinnedMessageFactory();
    static void setGetChatPinnedMessageFactory(
        std::shared_ptr<GetChatPinnedMessageFactory> factory);
    // The triggered questions, subscribed once when a screen's view loads.
    static std::shared_ptr<TriggerQuestionGateway> triggerQuestionTarsioAPI();
    static void setTriggerQuestionTarsioAPI(std::shared_ptr<TriggerQuestionGateway> gateway);

    // Factory slots of the hosted features (hosted_features.h); an empty one leaves its feature
    // out. The voucher list is made with the screen, the promo-code list at each tap of the
    // promo-code button, the won-voucher cards once per screen over its popup queue (only while
    // the switch "VoucherPopupFeature" is on).
    using ShowVouchersFactory = std::function<std::unique_ptr<AllShowVouchersFetching>()>;
    using PromoCodeListFactory = std::function<PromoCodeListing*()>;
    using VoucherPopupsFactory =
        std::function<std::unique_ptr<WonVoucherPopups>(std::shared_ptr<PopupControlling> queue)>;
    static ShowVouchersFactory& fetchAllShowVouchersFactory();
    static PromoCodeListFactory& promoCodeListFactory();
    static VoucherPopupsFactory& voucherPopupControllerFactory();

    // The feature switches the screens read; FeatureConfiguration::global() until set.
    static const FeatureConfiguration& featureConfiguration();
    static void setFeatureConfiguration(std::shared_ptr<const FeatureConfiguration> features);

    // Every injection point and slot back to its start (tests).
    static void resetInjectionPoints();

    // ---- Outlets, connected when the view loads.

    CloseButton* closeButton() const { return ui_.closeButton; }
    NewLikeButton* likeButton() const { return ui_.likeButton; }
    ChatTextButton* chatButton() const { return ui_.chatButton; }
    CartButton* cartButton() const { return ui_.cartButton; }
    ShareButton* shareButton() const { return ui_.shareButton; }
    PromoCodeButton* promoCodeButton() const { return ui_.promoCodeButton; }
    LiveIndicatorView* liveView() const { return ui_.liveView; }
    ViewersIndicatorView* viewersView() const { return ui_.viewersView; }
    TimerView* timerView() const { return ui_.timerView; }
    FlyingAnimationView* likeAnimation() const { return ui_.likeAnimation; }
    platform::View* overlay() const { return ui_.overlay; }
    platform::View* videoPlayerContainer() const { return ui_.videoPlayerContainer; }
    platform::Label* titleLabel() const { return ui_.titleLabel; }
    platform::View* chatPinnedMessageContainer() const { return ui_.chatPinnedMessageContainer; }
    platform::Label* chatPinnedMessageLabel() const { return ui_.chatPinnedMessageLabel; }

    // ---- State.

    // The video player; the entry object moves its view into the picture-in-picture window and
    // back. The screen owns the one it makes; a replacement stays its caller's.
    core::VideoController* videoController() const { return videoController_; }
    void setVideoController(core::VideoController* controller);

    // Made by the class-level factory on first use, then kept.
    std::shared_ptr<GetChatPinnedMessage> getChatPinnedMessage();

    // The show's id; every assignment reloads the promo codes (and hides the promo button).
    const std::optional<QString>& showId() const { return showId_; }
    void setShowId(std::optional<QString> showId);

    // Told, right as the controls start to fade, whether they are now shown.
    std::function<void(bool visible)> onToggleUI;

    bool showCartButton() const { return showCartButton_; }
    void setShowCartButton(bool show);

    Configutation config;

    WeakDelegate<VoucherDelegate> voucherDelegate;
    WeakDelegate<QuizDelegate> quizDelegate;

    // The screen's one popup queue (quiz questions and won-voucher cards), made on first use.
    const std::shared_ptr<PopupController>& popupController();
    // The won-voucher cards over the popup queue: decided on first use from the switch
    // "VoucherPopupFeature" and the factory slot, and kept for the screen's life (none when
    // either said no).
    WonVoucherPopups* voucherPopupController();

    // False makes a tap on the video leave the controls as they are.
    bool toggleUIEnabled = true;

    // ---- Forwards to the outlets and the video player.

    QString title() const override;
    void setTitle(const QString& title) override;
    std::shared_ptr<ChatDataSource> chatDataSource() const;
    void setChatDataSource(std::shared_ptr<ChatDataSource> dataSource);
    std::function<void()> onCloseTapped() const;
    void setOnCloseTapped(std::function<void()> callback);
    std::function<void()> onLikeTapped() const;
    void setOnLikeTapped(std::function<void()> callback);
    std::function<void()> onShareTapped() const;
    void setOnShareTapped(std::function<void()> callback);
    std::function<void()> onCartTapped() const;
    void setOnCartTapped(std::function<void()> callback);
    std::function<void()> onChatTapped() const;
    void setOnChatTapped(std::function<void()> callback);
    std::function<void()> onVideoErrorOccured() const;
    void setOnVideoErrorOccured(std::function<void()> callback);

    // The like button's count. A rise launches one heart per new like, the first half a second
    // later and the others a tenth of a second apart; a fall launches none. Hearts wait in one
    // queue of at most 30: a rise adds to it (what does not fit is dropped) and one timer launches
    // them in turn, so a flood of counts keeps one heart each tenth of a second at most. A rise
    // back to where the count was before a recent fall is no new like (kLikesFallMemory).
    std::int64_t likesCount() const;
    void setLikesCount(std::int64_t count);
    // The same without hearts: a count handed over (a screen opened on a running show), not a
    // rise seen live. A negative count is no count: the one shown stays.
    void setLikesCount(std::int64_t count, bool launchHearts);

    // ---- Modes, video and controls.

    // Preparing mode: overlay, countdown, badges and cart button hidden; the viewer badge reads the
    // loading text. The view's load runs it.
    virtual void prepare();
    // Countdown mode: the countdown to `date` over the dimmed video; `callback` runs once when it
    // ends.
    virtual void willStart(const QDateTime& date, std::function<void()> callback);
    // Live mode: the live dot turns red, the countdown and overlay fade out and the badges in, over
    // 0.25 s when animated.
    virtual void start(bool animated);
    // The viewer count in short form, or the loading text for none; pushed in when animated. A
    // negative count is no count: the one shown stays.
    virtual void setViewers(std::optional<std::int64_t> count, bool animated = false);
    virtual void play(const QUrl& url);
    virtual void stopVideo();
    // Puts the video player's view back into the video container, filling it.
    virtual void embedVideoPlayer();
    // Fades the controls out, or back in, over 0.25 s (a tap on the video).
    virtual void toggleUIComponents();

    // ---- Hosted features.

    virtual void display(const QString& chatPinnedMessage);
    virtual void hideChatPinnedMessage();
    // VoucherDelegate: confirms the copy with a toast, then tells voucherDelegate.
    void didWinVoucher(const std::shared_ptr<const Voucher>& voucher) override;
    // The quiz popup's report of the chosen answer: tells quizDelegate whether it was right, with
    // the question and answer texts; a report without either text or the flag is dropped. The
    // choice index is not used.
    void userDidSelectedChoice(int choiceIndex, const Choice& choice,
                               const std::shared_ptr<QuestionnaireSocketEvent>& event) override;

    // The question record a triggered question is read from: "question_id", "question" and one
    // "choices" entry per answer, in order, with "choice_id", "answer" and "is_correct_answer"
    // (the answer's id is the correct one's, compared exactly).
    static QJsonObject questionObject(const TriggeredQuestionGatewayResponse& response);
    // The question paired with the socket's connection id (empty without a socket manager).
    static std::shared_ptr<QuestionnaireSocketEvent> questionEvent(
        const TriggeredQuestionGatewayResponse& response);

    platform::StatusBarStyle preferredStatusBarStyle() const override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void configure();
    void loadPromoCodes();
    // Queues a quiz popup for the question.
    void showQuestionViewPopUp(const TriggeredQuestionGatewayResponse& response);
    // Opens the show's promo codes in a bottom panel; taps on the video leave the controls alone
    // until it closes.
    void showPromoCodesPopup();
    // Launches the next waiting heart, and schedules the one after it.
    void launchNextHeart();

    // What was set before the view loaded (there were no outlets to take it yet); the load
    // applies it.
    struct BeforeLoad {
        std::optional<std::int64_t> likesCount;
        std::optional<std::optional<std::int64_t>> viewers;
        std::optional<QString> title;
        bool showCartButtonSet = false;
        std::shared_ptr<ChatDataSource> chatDataSource;
        std::function<void()> onCloseTapped, onLikeTapped, onShareTapped, onCartTapped,
            onChatTapped;
    };
    void applyBeforeLoad();

    BeforeLoad beforeLoad_;
    Ui::LiveShowController ui_;
    QPointer<core::VideoController> videoController_;
    std::shared_ptr<GetChatPinnedMessage> getChatPinnedMessage_;
    std::optional<QString> showId_;
    bool showCartButton_ = true;
    std::unique_ptr<AllShowVouchersFetching> fetchAllVouchers_;
    std::shared_ptr<PopupController> popupController_;
    std::optional<std::unique_ptr<WonVoucherPopups>> voucherPopupController_;  // once decided
    int voucherCounters_ = 0;
    platform::TimerHandle promoCodeReveal_;
    quint64 promoCodeRequest_ = 0;  // the latest promo-code load; older answers are dropped
    int heartsWaiting_ = 0;
    platform::TimerHandle heartLaunch_;
    std::int64_t likesBeforeFall_ = 0;
    std::optional<double> likesFellAt_;
    // The ids of the questions asked in this show: each gets one popup, so one answer and one
    // report, however often the socket delivers it.
    QSet<QString> askedQuestions_;
};

}  // namespace tarsio
