/*
 * Runs the live show screen. Ui::LiveShowController builds and lays out the video container,
 * scrims, countdown, badges, title, pinned chat message, the right-hand button column and the
 * hearts' lane. LiveShowController drives them through modes (prepare, willStart, start), counts,
 * the pinned message, promo codes and quiz questions. Dependencies come from class-level injection
 * points shared by every controller, several read only once per controller. Values set before the
 * view loads wait in beforeLoad_ until applyBeforeLoad replays them, and each layout pass places
 * everything again from the current visibility.
 */
#include "tarsio/liveshow/live_show_controller.h"

#include <tarsio/backend/trigger_question_api.h>
#include <tarsio/chat/chat_text_button.h>
#include <tarsio/core/base_view.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/socket_manager.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/foundation/color.h>
#include <tarsio/foundation/configuration.h>
#include <tarsio/liveshow/flying_animation_view.h>
#include <tarsio/liveshow/like_button.h>
#include <tarsio/liveshow/timer_view.h>
#include <tarsio/overlays/feedback_popup_view_controller.h>
#include <tarsio/overlays/popup_panel_controller.h>
#include <tarsio/platform/animation.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/screen.h>
#include <tarsio/uikit/close_button.h>
#include <tarsio/uikit/indicator_view.h>
#include <tarsio/uikit/round_button.h>

#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace tarsio {

using platform::View;

namespace {

// A soft dark gradient over one edge of the video, so the white controls read on any picture.
class Scrim : public View {
public:
    // Draws only; taps pass through.
    Scrim(bool top, QWidget* parent) : View(parent), top_(top) {
        setUserInteractionEnabled(false);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The top scrim is dark at its top edge and fades to clear; the bottom scrim is the reverse.
    void draw(QPainter& painter) override {
        QLinearGradient gradient(0, 0, 0, bounds().height());
        const QColor dark(0, 0, 0, 110);
        const QColor clear(0, 0, 0, 0);
        gradient.setColorAt(0, top_ ? dark : clear);
        gradient.setColorAt(1, top_ ? clear : dark);
        painter.fillRect(bounds(), gradient);
    }

private:
    bool top_;
};

// Layout sizes in points: the outer margin, a round button's side, the gap between buttons and the
// pinned message's minimum height.
constexpr double kMargin = 16;
constexpr double kButtonSide = 56;
constexpr double kButtonGap = 12;
constexpr double kPinnedHeight = 36;
// The hearts' lane: how far a heart's image reaches past the lane's left and bottom edges as it
// rocks and sways (its container's half diagonal plus half the image's diagonal), how far the lane
// may reach left of the column, how high it is at most, and how far below the safe area's top it
// starts.
constexpr double kHeartReach = 28;
constexpr double kHeartLaneOverlap = 24;
constexpr double kHeartLaneHeight = 360;
constexpr double kHeartLaneTopInset = 110;

}  // namespace

// ---- Ui::LiveShowController

void Ui::LiveShowController::setupUi(View* root) {
    root->setObjectName(QStringLiteral("LiveShowController"));
    videoPlayerContainer = new View(root);
    videoPlayerContainer->setObjectName(QStringLiteral("videoPlayerContainer"));
    videoPlayerContainer->setBackgroundColor(Qt::black);
    videoPlayerContainer->setClipsToBounds(true);
    // Made after the video container, so they sit above it.
    topScrim = new Scrim(true, root);
    bottomScrim = new Scrim(false, root);

    // The dimming shown behind the countdown.
    overlay = new View(root);
    overlay->setObjectName(QStringLiteral("overlay"));
    overlay->setBackgroundColor(QColor(0, 0, 0, 150));
    // Taps go through the dimming and the countdown to the video: the controls toggle answers
    // them in every mode.
    overlay->setUserInteractionEnabled(false);

    timerView = new tarsio::TimerView(root);
    timerView->setObjectName(QStringLiteral("timerView"));
    timerView->setUserInteractionEnabled(false);

    liveView = new LiveIndicatorView(root);
    liveView->setObjectName(QStringLiteral("liveView"));
    viewersView = new ViewersIndicatorView(root);
    viewersView->setObjectName(QStringLiteral("viewersView"));

    titleLabel = new platform::Label(root);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setUserInteractionEnabled(false);

    closeButton = new CloseButton(root);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    chatPinnedMessageContainer = new View(root);
    chatPinnedMessageContainer->setObjectName(QStringLiteral("chatPinnedMessageContainer"));
    chatPinnedMessageContainer->setBackgroundColor(QColor(0, 0, 0, 115));
    // The outline shows the box where the video is as dark as its fill (the countdown's black).
    chatPinnedMessageContainer->setBorderColor(QColor(255, 255, 255, 90));
    chatPinnedMessageContainer->setBorderWidth(1);
    // A starting frame only; layout replaces it with the width beside the column and the text's
    // height.
    chatPinnedMessageContainer->setFrame(QRectF(0, 0, 270, kPinnedHeight));
    // As the interface file sets it: half the container's height when it is connected.
    chatPinnedMessageContainer->setCornerRadius(chatPinnedMessageContainer->frame().height() / 2.0);
    chatPinnedMessageLabel = new platform::Label(chatPinnedMessageContainer);
    chatPinnedMessageLabel->setObjectName(QStringLiteral("chatPinnedMessageLabel"));
    chatPinnedMessageLabel->setNumberOfLines(3);  // then an ellipsis
    chatPinnedMessageLabel->setFont(platform::Fonts::font(QStringLiteral("Circular-Medium"), 13));
    chatPinnedMessageLabel->setTextColor(Qt::white);
    chatPinnedMessageLabel->setUserInteractionEnabled(false);

    chatButton = new ChatTextButton(root);
    chatButton->setObjectName(QStringLiteral("chatButton"));
    promoCodeButton = new PromoCodeButton(root);
    promoCodeButton->setObjectName(QStringLiteral("promoCodeButton"));
    promoCodeButton->setHidden(true);  // until the show has vouchers
    cartButton = new CartButton(root);
    cartButton->setObjectName(QStringLiteral("cartButton"));
    shareButton = new ShareButton(root);
    shareButton->setObjectName(QStringLiteral("shareButton"));
    // The like button shows the count. likeAnimation, made after the buttons, is the hearts' lane.
    likeButton = new NewLikeButton(root);
    likeButton->setObjectName(QStringLiteral("likeButton"));

    likeAnimation = new FlyingAnimationView(root);
    likeAnimation->setObjectName(QStringLiteral("likeAnimation"));
    // Tuned as the interface file sets them: hearts a little smaller than the buttons.
    likeAnimation->setProperty("floatieWidth", 34.0);
    likeAnimation->setProperty("floatieHeight", 34.0);
    // The hearts rock and sway past the column they rise in: a full-size overlay draws them.
    likeAnimation->setOverlayHost(root);
}

// Every frame comes from the current bounds, safe area and hidden views, so a visibility change
// needs only another layout pass.
void Ui::LiveShowController::layout(const QRectF& bounds) const {
    if (videoPlayerContainer == nullptr) return;
    const platform::EdgeInsets safe = platform::Screen::main().safeAreaInsets();
    const double width = bounds.width();
    const double height = bounds.height();
    videoPlayerContainer->setFrame(bounds);
    overlay->setFrame(bounds);
    // The scrims reach 110 points below the top safe inset and 240 above the bottom one.
    topScrim->setFrame(QRectF(0, 0, width, safe.top + 110));
    bottomScrim->setFrame(QRectF(0, height - safe.bottom - 240, width, safe.bottom + 240));

    // The top row: the badges at their natural size, the close button on the right.
    const double rowY = safe.top + 10;
    const QSizeF live = liveView->sizeThatFits({});
    const QSizeF viewers = viewersView->sizeThatFits({});
    const double badgeHeight = std::max(live.height(), viewers.height());
    liveView->setFrame(QRectF(kMargin, rowY, live.width(), badgeHeight));
    viewersView->setFrame(QRectF(kMargin + live.width() + 8, rowY, viewers.width(), badgeHeight));
    // A 36-point close button centred on the badge row's middle.
    closeButton->setFrame(QRectF(width - kMargin - 36, rowY + badgeHeight / 2.0 - 18, 36, 36));
    // The title spans the width less both margins and 44 points for the close button, and is at
    // least 18 points high.
    const double titleWidth = width - 2 * kMargin - 44;
    const double titleHeight =
        std::max(18.0, titleLabel->sizeThatFits(QSizeF(titleWidth, 0)).height());
    // Without the badges (the countdown) the title takes their row, beside the close button.
    const bool badges = !liveView->isHidden() || !viewersView->isHidden();
    const double titleY =
        badges ? rowY + badgeHeight + 8 : closeButton->frame().center().y() - titleHeight / 2.0;
    titleLabel->setFrame(QRectF(kMargin, titleY, titleWidth, titleHeight));

    // The countdown: 120 points high, centred at 42% of the height, 24 points in from each side.
    timerView->setFrame(QRectF(24, height * 0.42 - 60, width - 48, 120));

    // The right column, from the bottom: like, share, cart and promo (the last two only while
    // shown, so the column has no gaps).
    const double columnX = width - kMargin - kButtonSide;
    // With height 800 and a 34-point bottom inset, the like button's top is 698 and share goes to
    // 630; each later shown button sits 68 higher. After the loop, `y` is the top of the highest
    // shown button.
    double y = height - safe.bottom - kButtonGap - kButtonSide;
    likeButton->setFrame(QRectF(columnX, y, kButtonSide, kButtonSide));
    for (RoundButton* button :
         std::initializer_list<RoundButton*>{shareButton, cartButton, promoCodeButton}) {
        if (button->isHidden()) continue;
        y -= kButtonSide + kButtonGap;
        button->setFrame(QRectF(columnX, y, kButtonSide, kButtonSide));
    }

    // The bottom left: the chat preview as wide as the room beside the column, the pinned message
    // above it.
    const double chatY = height - safe.bottom - kButtonGap - kButtonSide;
    // At width 390 the column starts at 318, so the chat button and pinned message are 290 wide
    // and the text is 262, 14 in from each side.
    const double pinnedWidth = columnX - kButtonGap - kMargin;
    chatButton->setFrame(QRectF(kMargin, chatY, pinnedWidth, kButtonSide));
    const double textWidth = pinnedWidth - 28;
    const double textHeight = chatPinnedMessageLabel->sizeThatFits(QSizeF(textWidth, 0)).height();
    // At least 36 high, otherwise the text's height plus 8 above and below, with the text centred.
    const double pinnedHeight = std::max(kPinnedHeight, textHeight + 16);
    chatPinnedMessageContainer->setFrame(QRectF(
        kMargin, chatButton->frame().top() - kButtonGap - pinnedHeight, pinnedWidth, pinnedHeight));
    chatPinnedMessageLabel->setFrame(
        QRectF(14, (pinnedHeight - textHeight) / 2.0, textWidth, textHeight));

    // The hearts rise in a lane over the column, above its top button and the pinned message, so
    // they never cross a button's icon or caption or the chat's text. A heart rocks and sways
    // about its own container: it reaches up to kHeartReach beyond the lane's left and bottom
    // edges (the overlay draws it there).
    double laneBottom = y;
    if (!chatPinnedMessageContainer->isHidden()) {
        laneBottom = std::min(laneBottom, chatPinnedMessageContainer->frame().top());
    }
    laneBottom -= kHeartReach;
    // At most kHeartLaneHeight tall and never above kHeartLaneTopInset below the safe area's top.
    // At width 390 the lane starts at 322 (318 − 24 + 28) and is 68 wide; a lane squeezed past its
    // top gets height 0.
    const double laneTop = std::max(safe.top + kHeartLaneTopInset, laneBottom - kHeartLaneHeight);
    const double laneLeft = columnX - kHeartLaneOverlap + kHeartReach;
    likeAnimation->setFrame(
        QRectF(laneLeft, laneTop, width - laneLeft, std::max(0.0, laneBottom - laneTop)));
}

// ---- Class-level injection points

namespace {
// One set for the whole process, shared by every controller. Only the pinned message factory has a
// value before anything is set.
struct InjectionPoints {
    std::shared_ptr<core::SocketManager> socketManager;
    std::shared_ptr<GetChatPinnedMessageFactory> pinnedMessageFactory =
        std::make_shared<GetAValidChatPinnedMessageFactoryStub>();
    std::shared_ptr<TriggerQuestionGateway> triggerQuestionGateway;
    LiveShowController::ShowVouchersFactory showVouchersFactory;
    LiveShowController::PromoCodeListFactory promoCodeListFactory;
    LiveShowController::VoucherPopupsFactory voucherPopupsFactory;
    std::shared_ptr<const FeatureConfiguration> features;  // none: the global switches
};

InjectionPoints& injection() {
    static InjectionPoints points;
    return points;
}
}  // namespace

// May be empty; questionEvent then sends an empty connection id.
std::shared_ptr<core::SocketManager> LiveShowController::socketManager() {
    return injection().socketManager;
}

void LiveShowController::setSocketManager(std::shared_ptr<core::SocketManager> manager) {
    injection().socketManager = std::move(manager);
}

std::shared_ptr<GetChatPinnedMessageFactory> LiveShowController::getChatPinnedMessageFactory() {
    return injection().pinnedMessageFactory;
}

void LiveShowController::setGetChatPinnedMessageFactory(
    std::shared_ptr<GetChatPinnedMessageFactory> factory) {
    // Never none: an empty value brings the built-in factory back.
    injection().pinnedMessageFactory =
        factory ? std::move(factory) : std::make_shared<GetAValidChatPinnedMessageFactoryStub>();
}

std::shared_ptr<TriggerQuestionGateway> LiveShowController::triggerQuestionTarsioAPI() {
    return injection().triggerQuestionGateway;
}

void LiveShowController::setTriggerQuestionTarsioAPI(
    std::shared_ptr<TriggerQuestionGateway> gateway) {
    injection().triggerQuestionGateway = std::move(gateway);
}

LiveShowController::ShowVouchersFactory& LiveShowController::fetchAllShowVouchersFactory() {
    return injection().showVouchersFactory;
}

LiveShowController::PromoCodeListFactory& LiveShowController::promoCodeListFactory() {
    return injection().promoCodeListFactory;
}

LiveShowController::VoucherPopupsFactory& LiveShowController::voucherPopupControllerFactory() {
    return injection().voucherPopupsFactory;
}

const FeatureConfiguration& LiveShowController::featureConfiguration() {
    const auto& features = injection().features;
    return features ? *features : FeatureConfiguration::global();
}

void LiveShowController::setFeatureConfiguration(
    std::shared_ptr<const FeatureConfiguration> features) {
    injection().features = std::move(features);
}

// Back to the defaults, the built-in pinned message factory included.
void LiveShowController::resetInjectionPoints() {
    injection() = InjectionPoints();
}

// ---- Construction and configuration

std::optional<platform::Image> LiveShowController::Configutation::defaultLikeAnimationImage() {
    // None when the bundle has no heart image; configure then leaves the hearts without an image,
    // so none launch.
    const platform::Image image = currentSDKBundle().image(QStringLiteral("heart_floating"));
    return image.isNull() ? std::nullopt : std::optional<platform::Image>(image);
}

QFont LiveShowController::Configutation::defaultTitleFont() {
    return platform::Fonts::systemFont(12, QFont::Medium);
}

LiveShowController::LiveShowController(QObject* parent)
    : platform::ViewController(parent), videoController_(new core::VideoController(this)) {
    // The vouchers fetcher is made once, here. A factory set later reaches only controllers made
    // afterwards, and without one no promo codes load.
    if (const auto& factory = fetchAllShowVouchersFactory()) fetchAllVouchers_ = factory();
}

LiveShowController::~LiveShowController() {
    // Stops a promo code reveal still waiting.
    promoCodeReveal_.cancel();
    // The video view may sit in another window (picture-in-picture): it goes with its player.
}

void LiveShowController::setVideoController(core::VideoController* controller) {
    if (controller == videoController_) return;
    // Only a video controller this one owns is deleted; one owned elsewhere is left alone. A
    // loaded view takes the new player at once.
    if (videoController_ && videoController_->parent() == this) delete videoController_.data();
    videoController_ = controller;
    if (isViewLoaded()) embedVideoPlayer();
}

std::shared_ptr<GetChatPinnedMessage> LiveShowController::getChatPinnedMessage() {
    // Made from the factory at first use and kept; a factory set later does not replace it.
    if (!getChatPinnedMessage_) getChatPinnedMessage_ = getChatPinnedMessageFactory()->make();
    return getChatPinnedMessage_;
}

const std::shared_ptr<PopupController>& LiveShowController::popupController() {
    // Made at first use and shared by the voucher cards and the question popups.
    if (!popupController_) popupController_ = std::make_shared<PopupController>();
    return popupController_;
}

// The outcome, none included, is kept, so later calls return it without consulting the factory
// again.
WonVoucherPopups* LiveShowController::voucherPopupController() {
    if (!voucherPopupController_) {
        // Read once per screen: turning the switch on later does not give this screen cards.
        std::unique_ptr<WonVoucherPopups> popups;
        const auto& factory = voucherPopupControllerFactory();
        if (factory && featureConfiguration().isTurnedOn(Feature::voucherPopupFeature)) {
            popups = factory(popupController());
        }
        voucherPopupController_ = std::move(popups);
    }
    return voucherPopupController_->get();
}

void LiveShowController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // The views exist from here on; every ui_ member used below, and in the forwarding setters,
    // depends on this.
    ui_.setupUi(view());

    embedVideoPlayer();
    configure();
    // prepare and hiding the pin come before applyBeforeLoad. Values set before the load, such as
    // a shown cart button or a viewers count, then overwrite the hidden defaults, not the other
    // way round.
    prepare();
    hideChatPinnedMessage();
    applyBeforeLoad();

    QPointer<LiveShowController> self(this);
    // A result with a message shows it; an empty result hides the pin.
    getChatPinnedMessage()->subscribe([self](const GetChatPinnedMessageResult& result) {
        if (!self) return;
        if (result) {
            self->display(*result);
        } else {
            self->hideChatPinnedMessage();
        }
    });

    // With no gateway set, no questions arrive.
    if (const auto gateway = triggerQuestionTarsioAPI()) {
        gateway->subscribeToTriggeredQuestion([self](const TriggeredQuestionResult& result) {
            // A failed question is ignored.
            if (self && result && *result) self->showQuestionViewPopUp(**result);
        });
    }

    // One heart at every touch-down on the like button, before the tap itself is reported.
    ui_.likeButton->onTappedDown = [self] {
        if (self) self->ui_.likeAnimation->animate();
    };

    if (WonVoucherPopups* popups = voucherPopupController()) popups->setVoucherDelegate(this);

    // A tap on the video shows or hides the controls.
    auto* tap = new platform::TapGestureRecognizer([self](platform::GestureRecognizer&) {
        if (self) self->toggleUIComponents();
    });
    ui_.videoPlayerContainer->addGestureRecognizer(tap);

    // Last: the cards may start listening for won vouchers only on a finished screen.
    if (WonVoucherPopups* popups = voucherPopupController()) popups->parentViewDidLoad(this);
}

void LiveShowController::configure() {
    // Before the view loads there is nothing to style; the load calls this again.
    if (!isViewLoaded() || ui_.closeButton == nullptr) return;
    view()->setBackgroundColor(config.backgroundColor);
    ui_.closeButton->updateConfig(
        [this](CloseButton::Configuration& c) { c.tintColor = config.tintColor; });
    // Made a template so the floaties tint it pink. With no configured image the hearts have none,
    // and none launch.
    ui_.likeAnimation->image =
        config.likeAnimationImage
            ? std::optional<platform::Image>(config.likeAnimationImage->asTemplate())
            : std::nullopt;
    ui_.likeAnimation->setTintColor(palette::zenaroPink());
    ui_.titleLabel->setTextColor(config.titleColor);
    ui_.titleLabel->setFont(config.titleFont);
    QPointer<LiveShowController> self(this);
    // Opens the promo code panel, holding the controller weakly; each call sets the callback
    // again.
    ui_.promoCodeButton->onTapped = [self] {
        if (self) self->showPromoCodesPopup();
    };
}

void LiveShowController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    // Whenever the show comes back into view, the floating window closes and the video returns.
    core::PIPManager::dismiss(false);
    embedVideoPlayer();
}

void LiveShowController::viewDidLayoutSubviews() {
    platform::ViewController::viewDidLayoutSubviews();
    ui_.layout(view()->bounds());
}

void LiveShowController::embedVideoPlayer() {
    if (!videoController_ || ui_.videoPlayerContainer == nullptr) return;
    // Fits the player's view into the container; does nothing before the view loads or without a
    // player.
    core::addSubviewAndFit(ui_.videoPlayerContainer, videoController_->view(), 0);
}

platform::StatusBarStyle LiveShowController::preferredStatusBarStyle() const {
    return config.preferredStatusBarStyle;
}

// ---- Forwarding properties

QString LiveShowController::title() const {
    // Before the load, the base title stands; setTitle writes that too.
    return ui_.titleLabel != nullptr ? ui_.titleLabel->text() : platform::ViewController::title();
}

void LiveShowController::setTitle(const QString& title) {
    platform::ViewController::setTitle(title);
    if (ui_.titleLabel == nullptr) {
        // Kept for applyBeforeLoad.
        beforeLoad_.title = title;
        return;
    }
    ui_.titleLabel->setText(title);
    view()->setNeedsLayout();
}

std::shared_ptr<ChatDataSource> LiveShowController::chatDataSource() const {
    // Before the load, the kept data source.
    return ui_.chatButton != nullptr ? ui_.chatButton->dataSource() : beforeLoad_.chatDataSource;
}

void LiveShowController::setChatDataSource(std::shared_ptr<ChatDataSource> dataSource) {
    if (ui_.chatButton == nullptr) {
        beforeLoad_.chatDataSource = std::move(dataSource);
        return;
    }
    ui_.chatButton->setDataSource(std::move(dataSource));
}

namespace {
// The tap callbacks forward to the buttons' own; before the view loads they wait in `kept`.
std::function<void()> tapOf(const BaseButton* button, const std::function<void()>& kept) {
    return button != nullptr ? button->onTapped : kept;
}
void setTap(BaseButton* button, std::function<void()>& kept, std::function<void()> callback) {
    if (button != nullptr) {
        button->onTapped = std::move(callback);
    } else {
        kept = std::move(callback);
    }
}
}  // namespace

std::function<void()> LiveShowController::onCloseTapped() const {
    return tapOf(ui_.closeButton, beforeLoad_.onCloseTapped);
}
void LiveShowController::setOnCloseTapped(std::function<void()> callback) {
    setTap(ui_.closeButton, beforeLoad_.onCloseTapped, std::move(callback));
}
std::function<void()> LiveShowController::onLikeTapped() const {
    return tapOf(ui_.likeButton, beforeLoad_.onLikeTapped);
}
void LiveShowController::setOnLikeTapped(std::function<void()> callback) {
    setTap(ui_.likeButton, beforeLoad_.onLikeTapped, std::move(callback));
}
std::function<void()> LiveShowController::onShareTapped() const {
    return tapOf(ui_.shareButton, beforeLoad_.onShareTapped);
}
void LiveShowController::setOnShareTapped(std::function<void()> callback) {
    setTap(ui_.shareButton, beforeLoad_.onShareTapped, std::move(callback));
}
std::function<void()> LiveShowController::onCartTapped() const {
    return tapOf(ui_.cartButton, beforeLoad_.onCartTapped);
}
void LiveShowController::setOnCartTapped(std::function<void()> callback) {
    setTap(ui_.cartButton, beforeLoad_.onCartTapped, std::move(callback));
}
std::function<void()> LiveShowController::onChatTapped() const {
    return tapOf(ui_.chatButton, beforeLoad_.onChatTapped);
}
void LiveShowController::setOnChatTapped(std::function<void()> callback) {
    setTap(ui_.chatButton, beforeLoad_.onChatTapped, std::move(callback));
}

void LiveShowController::applyBeforeLoad() {
    // The exchange empties beforeLoad_ first, so the setters below find the views and write to
    // them rather than back into it. A second call replays nothing.
    BeforeLoad kept = std::exchange(beforeLoad_, {});
    if (kept.title) setTitle(*kept.title);
    // The flag only marks that a value was set; showCartButton_ holds the value.
    if (kept.showCartButtonSet) setShowCartButton(showCartButton_);
    if (kept.chatDataSource) setChatDataSource(std::move(kept.chatDataSource));
    if (kept.onCloseTapped) setOnCloseTapped(std::move(kept.onCloseTapped));
    if (kept.onLikeTapped) setOnLikeTapped(std::move(kept.onLikeTapped));
    if (kept.onShareTapped) setOnShareTapped(std::move(kept.onShareTapped));
    if (kept.onCartTapped) setOnCartTapped(std::move(kept.onCartTapped));
    if (kept.onChatTapped) setOnChatTapped(std::move(kept.onChatTapped));
    // Counts replay without animation, so no hearts rise for them.
    if (kept.likesCount) setLikesCount(*kept.likesCount, false);
    if (kept.viewers) setViewers(*kept.viewers, false);
    if (showId_) loadPromoCodes();  // its assignment could not load them without the button
}
std::function<void()> LiveShowController::onVideoErrorOccured() const {
    // Without a video controller the callback is none, and setting one is dropped.
    return videoController_ ? videoController_->onError : nullptr;
}
void LiveShowController::setOnVideoErrorOccured(std::function<void()> callback) {
    if (videoController_) videoController_->onError = std::move(callback);
}

void LiveShowController::setShowCartButton(bool show) {
    showCartButton_ = show;
    if (ui_.cartButton == nullptr) {
        // showCartButton_ already holds the value; the flag lets the load apply it.
        beforeLoad_.showCartButtonSet = true;
        return;
    }
    ui_.cartButton->setHidden(!show);
    view()->setNeedsLayout();
}

// ---- Modes

void LiveShowController::prepare() {
    // The starting state: no dimming, countdown, badges or cart button, and the viewers badge
    // shows the loading text.
    for (View* hidden : std::initializer_list<View*>{ui_.overlay, ui_.timerView, ui_.liveView,
                                                     ui_.viewersView, ui_.cartButton}) {
        hidden->setHidden(true);
    }
    setViewers(std::nullopt, false);
    view()->setNeedsLayout();
}

void LiveShowController::willStart(const QDateTime& date, std::function<void()> callback) {
    // The countdown over the dimmed video, without badges; the callback runs at the timer's
    // timeout.
    ui_.timerView->startTimer(date);
    ui_.timerView->onTimeout = std::move(callback);
    ui_.timerView->setHidden(false);
    ui_.overlay->setHidden(false);
    ui_.liveView->setHidden(true);
    ui_.viewersView->setHidden(true);
    view()->setNeedsLayout();
}

// The badges are shown at alpha 0 and fade in while the dimming and countdown fade out, over
// kFadeDuration, or at once when not animated.
void LiveShowController::start(bool animated) {
    ui_.liveView->online();
    for (View* badge : std::initializer_list<View*>{ui_.liveView, ui_.viewersView}) {
        badge->setHidden(false);
        badge->setAlpha(0);
    }
    view()->setNeedsLayout();
    QPointer<View> overlay(ui_.overlay);
    QPointer<TimerView> timer(ui_.timerView);
    platform::animate(
        animated ? kFadeDuration : 0.0,
        [this] {
            ui_.overlay->setAlpha(0);
            ui_.timerView->setAlpha(0);
            ui_.liveView->setAlpha(1);
            ui_.viewersView->setAlpha(1);
        },
        [overlay, timer](bool) {
            // The countdown is only hidden: its timer has ended when the countdown led here.
            if (overlay) {
                // Hidden and back at full alpha, so a later willStart shows them opaque.
                overlay->setHidden(true);
                overlay->setAlpha(1);
            }
            if (timer) {
                timer->setHidden(true);
                timer->setAlpha(1);
            }
        });
}

void LiveShowController::setViewers(std::optional<std::int64_t> count, bool animated) {
    // Negative counts are ignored; none shows the loading text.
    if (count && *count < 0) return;
    if (ui_.viewersView == nullptr) {
        beforeLoad_.viewers = count;
        return;
    }
    if (count) {
        ui_.viewersView->setNumber(*count, animated);
    } else {
        ui_.viewersView->setText(config.loadingText, animated);
    }
}

std::int64_t LiveShowController::likesCount() const {
    // Before the load, the kept count or 0.
    return ui_.likeButton != nullptr ? ui_.likeButton->value() : beforeLoad_.likesCount.value_or(0);
}

void LiveShowController::setLikesCount(std::int64_t count) {
    setLikesCount(count, true);
}

// Sets the count and, when launchHearts is true, queues one heart per like gained, counted from
// the highest count before a recent fall. For example, 100 falling to 90 records 100 and the time.
// A later 105 within kLikesFallMemory then rises by 5 from 100, not 15 from 90, and 95 launches no
// hearts.
void LiveShowController::setLikesCount(std::int64_t count, bool launchHearts) {
    if (count < 0) return;
    if (ui_.likeButton == nullptr) {
        beforeLoad_.likesCount = count;
        return;
    }
    const std::int64_t old = ui_.likeButton->value();
    // The caption pushes only with hearts and a positive count. The same count changes nothing and
    // leaves a rise of 0.
    ui_.likeButton->setValue(count, launchHearts && count > 0);
    if (!launchHearts) return;  // handed over, not seen rising
    const double now = platform::Scheduler::main().now();
    const bool fellLately = likesFellAt_ && now - *likesFellAt_ < kLikesFallMemory;
    if (count < old) {
        // Of falls in quick succession the highest count before them stands.
        likesBeforeFall_ = fellLately ? std::max(likesBeforeFall_, old) : old;
        likesFellAt_ = now;
        return;
    }
    const std::int64_t from = fellLately ? std::max(old, likesBeforeFall_) : old;
    const std::int64_t rise = count - from;
    if (rise <= 0) return;
    // Waiting hearts are capped at kMaximumHeartsPerUpdate.
    heartsWaiting_ = static_cast<int>(
        std::min<std::int64_t>(heartsWaiting_ + rise, kMaximumHeartsPerUpdate));
    if (heartLaunch_.isActive()) return;  // the running launches take the new hearts on
    // The first heart comes after kFirstHeartDelay; launchNextHeart chains the rest.
    heartLaunch_ = platform::Scheduler::main().after(
        kFirstHeartDelay, [this] { launchNextHeart(); }, this);
}

// One heart per call, the next one kHeartSpacing later while any wait; the chain stops at zero.
void LiveShowController::launchNextHeart() {
    if (heartsWaiting_ <= 0) return;
    --heartsWaiting_;
    ui_.likeAnimation->animate();
    if (heartsWaiting_ > 0) {
        heartLaunch_ = platform::Scheduler::main().after(
            kHeartSpacing, [this] { launchNextHeart(); }, this);
    }
}

void LiveShowController::play(const QUrl& url) {
    if (videoController_) videoController_->play(url);
}

void LiveShowController::stopVideo() {
    if (videoController_) videoController_->stop();
}

void LiveShowController::toggleUIComponents() {
    // Does nothing while the promo code panel has turned toggling off.
    if (!toggleUIEnabled) return;
    const QList<View*> controls{ui_.titleLabel,
                                ui_.liveView,
                                ui_.shareButton,
                                ui_.viewersView,
                                ui_.likeButton,
                                ui_.chatButton,
                                ui_.chatPinnedMessageContainer,
                                ui_.promoCodeButton};
    // The title's alpha decides for all: exactly 1 fades every control out, anything else fades
    // every control in, so mixed states end alike. onToggleUI hears true when the controls come
    // back.
    const double alpha = controls.front()->alpha() == 1.0 ? 0.0 : 1.0;
    platform::animate(kFadeDuration, [&controls, alpha] {
        for (View* control : controls) control->setAlpha(alpha);
    });
    if (onToggleUI) onToggleUI(alpha == 1.0);
}

// ---- Promo codes and vouchers

void LiveShowController::setShowId(std::optional<QString> showId) {
    // Only a different id clears the asked questions. Before the load, the promo codes wait for
    // applyBeforeLoad.
    if (showId != showId_) askedQuestions_.clear();  // another show asks its own questions
    showId_ = std::move(showId);
    if (ui_.promoCodeButton == nullptr) return;  // the view's load loads them
    loadPromoCodes();
}

void LiveShowController::loadPromoCodes() {
    // A reveal still waiting belongs to the show before: it goes with it, and so does any answer
    // for that show that arrives later.
    promoCodeReveal_.cancel();
    // Each load numbers its request; an answer carrying an older number is dropped, so only the
    // latest show's vouchers count.
    const quint64 request = ++promoCodeRequest_;
    // Hidden until a non-empty list arrives and kPromoCodeRevealDelay has passed.
    ui_.promoCodeButton->setHidden(true);
    view()->setNeedsLayout();
    if (!showId_ || !fetchAllVouchers_) return;
    QPointer<LiveShowController> self(this);
    fetchAllVouchers_->fetchAllShowVouchers(
        *showId_, [self, request](const ShowVouchersResult& result) {
            if (!self || request != self->promoCodeRequest_) return;
            if (!result || result->empty()) return;
            // The count sizes the panel, and is updated even when a reveal is already pending.
            self->voucherCounters_ = static_cast<int>(result->size());
            if (self->promoCodeReveal_.isActive()) return;  // the first list's reveal stands
            self->promoCodeReveal_ = platform::Scheduler::main().after(
                kPromoCodeRevealDelay,
                [self] {
                    if (!self) return;
                    self->ui_.promoCodeButton->setHidden(false);
                    self->view()->setNeedsLayout();
                },
                self.data());
        });
}

// Example: 0 vouchers give 72, 2 give 120 + 145 = 265, 3 give 337.5, and 4 or more give a
// scrolling 365.
double LiveShowController::promoCodePanelMinimumHeight(int voucherCount) {
    constexpr double kTitleOnly = 72;
    constexpr double kTitle = 120;
    constexpr double kRow = 72.5;
    constexpr int kRowsShownWhole = 3;
    constexpr double kScrolling = 365;
    if (voucherCount <= 0) return kTitleOnly;
    if (voucherCount <= kRowsShownWhole) return kTitle + kRow * voucherCount;
    return kScrolling;
}

void LiveShowController::showPromoCodesPopup() {
    const auto& factory = promoCodeListFactory();
    // With no factory, or none made, no panel opens.
    PromoCodeListing* list = factory ? factory() : nullptr;
    if (list == nullptr) return;
    list->showId = showId_;
    list->voucherDelegate = this;

    auto* panel = new PopupPanelController();
    // The panel's, so that it goes with the panel at once (with this screen, too, after a quit,
    // when no later pass comes to let go of it).
    list->setParent(panel);
    QPointer<LiveShowController> self(this);
    panel->onDismiss = [self] {
        if (self) self->toggleUIEnabled = true;
    };
    panel->dismissOnTapOutside = true;
    panel->panelMinimumHeight = promoCodePanelMinimumHeight(voucherCounters_);
    // Toggling is off while the panel shows; dismissing it turns toggling back on.
    toggleUIEnabled = false;
    list->popupPanelController = panel;
    panel->present(this, list, nullptr, true);
}

// Shows the toast first, then tells the delegate, if one is set.
void LiveShowController::didWinVoucher(const std::shared_ptr<const Voucher>& voucher) {
    Toast::show(this, QString::fromUtf8(kVoucherCopiedMessage));
    if (VoucherDelegate* delegate = voucherDelegate.get()) delegate->didWinVoucher(voucher);
}

// ---- Quiz questions

QJsonObject LiveShowController::questionObject(const TriggeredQuestionGatewayResponse& response) {
    // Builds the JSON a Question reads: null answers are skipped, and a choice is correct when its
    // id equals the response's correct answer id.
    const QString correct = response.correctAnswerId();
    QJsonArray choices;
    for (const auto& answer : response.answers()) {
        if (!answer) continue;
        choices.append(QJsonObject{{QStringLiteral("choice_id"), answer->id()},
                                   {QStringLiteral("answer"), answer->text()},
                                   {QStringLiteral("is_correct_answer"), answer->id() == correct}});
    }
    return QJsonObject{{QStringLiteral("question_id"), response.id()},
                       {QStringLiteral("question"), response.text()},
                       {QStringLiteral("choices"), choices}};
}

std::shared_ptr<QuestionnaireSocketEvent> LiveShowController::questionEvent(
    const TriggeredQuestionGatewayResponse& response) {
    auto question = std::make_shared<Question>(questionObject(response));
    const auto manager = socketManager();
    return std::make_shared<QuestionnaireSocketEvent>(
        std::move(question), manager ? manager->connectionId() : QString());
}

void LiveShowController::showQuestionViewPopUp(const TriggeredQuestionGatewayResponse& response) {
    // A question delivered again (a repeated event) is the one already asked.
    if (!response.id().isEmpty()) {
        if (askedQuestions_.contains(response.id())) return;
        askedQuestions_.insert(response.id());
    }
    auto popup = QuestionViewController::make();
    popup->setDelegate(this);
    popup->viewModel =
        std::make_shared<QuestionViewModel>(questionEvent(response), QRectF(),
                                            /*fromBackground=*/true,
                                            /*isAllowedUsingExtraLife=*/true, UserMode::player);
    popup->parentController = this;
    popupController()->pushPopup(std::shared_ptr<PopupView>(std::move(popup)));
}

void LiveShowController::userDidSelectedChoice(
    int /*choiceIndex*/, const Choice& choice,
    const std::shared_ptr<QuestionnaireSocketEvent>& event) {
    // Nothing is reported without the question's title, the chosen answer and whether it is
    // correct, or without a delegate.
    const std::optional<QString> question =
        event && event->question ? event->question->title : std::nullopt;
    if (!question || !choice.answer || !choice.isCorrentAnswer) return;
    QuizDelegate* delegate = quizDelegate.get();
    if (delegate == nullptr) return;
    if (*choice.isCorrentAnswer) {
        delegate->didAnswerCorrectlyQuestion(*question, *choice.answer);
    } else {
        delegate->didAnswerIncorrectlyQuestion(*question, *choice.answer);
    }
}

// ---- Pinned message

void LiveShowController::display(const QString& chatPinnedMessage) {
    // A blank pin is no pin: an empty pill would only cover the video.
    if (chatPinnedMessage.trimmed().isEmpty()) {
        hideChatPinnedMessage();
        return;
    }
    ui_.chatPinnedMessageContainer->setHidden(false);
    ui_.chatPinnedMessageLabel->setText(chatPinnedMessage);
    view()->setNeedsLayout();
}

void LiveShowController::hideChatPinnedMessage() {
    ui_.chatPinnedMessageContainer->setHidden(true);
    view()->setNeedsLayout();  // the hearts' lane reaches down where the pill was
}

}  // namespace tarsio
