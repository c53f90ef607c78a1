/*
 * Shows a network-error card over a host controller's view: a backdrop that fills the host and,
 * inside it, a rounded card with a header, a text, a retry button and a close button. setupUi
 * builds the card and lays it out from its own bounds, and heightForWidth gives its natural height
 * from the two label heights. presentPopup replaces any card already on the host, makes the
 * controller the host's child, puts the backdrop in the host view and attaches two watchers. One
 * watcher re-places the card on every host resize; the other keeps the backdrop above later
 * subviews. placeCard centres the card, capped by the host height, and dismissPopup undoes
 * presentPopup, with an optional fade.
 */
#include <tarsio/overlays/network_error_controller.h>

#include "layout_view.h"
#include "wrapping_label.h"

#include <tarsio/foundation/configuration.h>
#include <tarsio/platform/animation.h>
#include <tarsio/platform/label.h>
#include <tarsio/uikit/alert_button.h>
#include <tarsio/uikit/close_button.h>

#include <algorithm>

namespace tarsio {

using overlays_detail::WrappingLabel;
using platform::View;

namespace {
constexpr double kCornerRadius = 16;
constexpr double kPaddingTop = 28;
constexpr double kPaddingX = 28;
constexpr double kPaddingBottom = 24;
constexpr double kHeaderGap = 8;   // between header and text
constexpr double kButtonGap = 20;  // between text and retry button
constexpr QSizeF kRetrySize{148, 40};
// The close button is a whole touch target (44 points, as every button of the phone's own).
constexpr double kCloseSize = 44;
constexpr double kCloseInset = 2;
constexpr double kVerticalMargin = 24;  // the card stays this far inside the host's height

// The cast relies on the label being a WrappingLabel, which is how setupUi creates both labels.
double labelHeight(const platform::TextLabel* label, double width) {
    return static_cast<const WrappingLabel*>(label)->textHeight(width);
}
}  // namespace

void Ui::NetworkErrorController::setupUi(View* root) {
    // The root view is the backdrop that dims the host; the card sits in it.
    auto* card = new View(root);
    card->setObjectName(QStringLiteral("contentView"));
    contentView = card;
    auto* close = new CloseButton();
    close->setObjectName(QStringLiteral("closeButton"));
    auto* header = new WrappingLabel();
    header->setObjectName(QStringLiteral("headerLabel"));
    header->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* text = new WrappingLabel();
    text->setObjectName(QStringLiteral("textLabel"));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* retry = new RetryAlertButton();
    retry->setObjectName(QStringLiteral("retryButton"));
    closeButton = close;
    headerLabel = header;
    textLabel = text;
    retryButton = retry;
    platform::performWithoutAnimation([&] {
        card->setCornerRadius(kCornerRadius);
        card->setClipsToBounds(true);
        // Their sizes, as the file gives them: the buttons round their corners from these.
        retry->setFrame(QRectF(QPointF(0, 0), kRetrySize));
        close->setFrame(QRectF(0, 0, kCloseSize, kCloseSize));
    });

    // Example for a 366x240 card: room is 240 - 28 - 8 - 20 - 40 - 24 = 120. A 30-point header
    // leaves 90, so a 100-point text is cut to 90. The text starts at 66 and the retry button at
    // 176, ending 24 above the bottom.
    auto* frame = overlays_detail::fillWithLayout(card, [=](View& view) {
        const QRectF bounds = view.bounds();
        const double width = std::max(0.0, bounds.width() - 2 * kPaddingX);
        close->setFrame(
            QRectF(bounds.width() - kCloseInset - kCloseSize, kCloseInset, kCloseSize, kCloseSize));
        // What the texts may take when the card is held below its natural height.
        double room = std::max(0.0, bounds.height() - kPaddingTop - kHeaderGap - kButtonGap -
                                        kRetrySize.height() - kPaddingBottom);
        const double headerHeight = std::min(room, labelHeight(header, width));
        room -= headerHeight;
        const double textHeight = std::min(room, labelHeight(text, width));
        // The labels take integer geometry through toRect, and the retry button is placed from the
        // text's rounded top.
        header->setGeometry(QRectF(kPaddingX, kPaddingTop, width, headerHeight).toRect());
        text->setGeometry(
            QRectF(kPaddingX, kPaddingTop + headerHeight + kHeaderGap, width, textHeight).toRect());
        retry->setFrame(QRectF(QPointF((bounds.width() - kRetrySize.width()) / 2,
                                       text->geometry().top() + textHeight + kButtonGap),
                               kRetrySize));
    });
    frame->addSubview(header);
    frame->addSubview(text);
    frame->addSubview(retry);
    frame->addSubview(close);
}

double Ui::NetworkErrorController::heightForWidth(double width) const {
    // The fixed parts add up to 28 + 8 + 20 + 40 + 24 = 120 points; the rest is the two label
    // heights at the width less both paddings.
    const double textWidth = std::max(0.0, width - 2 * kPaddingX);
    return kPaddingTop + labelHeight(headerLabel, textWidth) + kHeaderGap +
           labelHeight(textLabel, textWidth) + kButtonGap + kRetrySize.height() + kPaddingBottom;
}

NetworkErrorController::NetworkErrorController(QObject* parent)
    : platform::ViewController(parent) {}

NetworkErrorController::~NetworkErrorController() = default;

void NetworkErrorController::loadView() {
    // This fixed frame for the backdrop and card holds only until placeCard sets both from the
    // host's bounds.
    auto* backdrop = new View(QRectF(0, 0, 390, 844));
    backdrop->setObjectName(QStringLiteral("NetworkErrorController"));
    ui_.setupUi(backdrop);
    platform::performWithoutAnimation(
        [&] { ui_.contentView->setFrame(QRectF(kSideMargin, 302, 366, 240)); });
    setView(backdrop);
}

platform::StatusBarStyle NetworkErrorController::preferredStatusBarStyle() const {
    return config.preferredStatusBarStyle;
}

void NetworkErrorController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    configure();
    // The close button closes the card unless a caller gives it another action.
    QPointer<NetworkErrorController> self(this);
    if (ui_.closeButton) {
        // The weak pointer keeps a tap that comes after the controller is gone from doing
        // anything.
        ui_.closeButton->onTapped = [self] {
            if (self) self->dismissPopup(true);
        };
    }
}

std::function<void()> NetworkErrorController::onCloseTapped() const {
    return ui_.closeButton ? ui_.closeButton->onTapped : nullptr;
}

void NetworkErrorController::setOnCloseTapped(std::function<void()> callback) {
    // Unlike setOnRetryTapped, there is no assertion here: before loading, the callback is
    // silently dropped.
    if (ui_.closeButton) ui_.closeButton->onTapped = std::move(callback);
}

std::function<void()> NetworkErrorController::onRetryTapped() const {
    return ui_.retryButton ? ui_.retryButton->onTapped : nullptr;
}

void NetworkErrorController::setOnRetryTapped(std::function<void()> callback) {
    Q_ASSERT_X(ui_.retryButton, "NetworkErrorController", "load the view before setting callbacks");
    if (ui_.retryButton) ui_.retryButton->onTapped = std::move(callback);
}

void NetworkErrorController::configure() {
    // Does nothing until the view is loaded. Text and font changes alter the card's natural
    // height, so the card is re-placed and the layout function is run again.
    View* root = viewIfLoaded();
    if (root == nullptr) return;
    if (ui_.closeButton) {
        ui_.closeButton->updateConfig(
            [&](CloseButton::Configuration& c) { c.tintColor = config.tintColor; });
    }
    platform::performWithoutAnimation([&] {
        root->setBackgroundColor(config.backgroundColor);
        ui_.contentView->setBackgroundColor(config.cardColor);
    });
    // Each label's text goes through platform::shownText, and its WindowText palette colour is set
    // to the tint colour.
    const auto style = [this](platform::TextLabel* label, const QString& text, const QFont& font) {
        label->setText(platform::shownText(text));
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, config.tintColor);
        label->setPalette(palette);
    };
    style(ui_.headerLabel, config.header, config.fonts.header);
    style(ui_.textLabel, config.text, config.fonts.text);
    ui_.retryButton->updateConfig([&](AlertButton::Configuration& c) {
        c.font = config.fonts.button;
        c.tintColor = config.tintColor;
    });
    placeCard();
    root->setNeedsLayout();
}

NetworkErrorController* NetworkErrorController::presentPopup(platform::ViewController* host,
                                                             bool animated) {
    Q_ASSERT(host != nullptr);
    // Only the first card found is removed, with no animation, so a host keeps at most one card
    // that came through here.
    for (platform::ViewController* child : host->children()) {
        if (auto* existing = qobject_cast<NetworkErrorController*>(child)) {
            existing->dismissPopup(false);
            break;
        }
    }
    auto* controller = new NetworkErrorController();
    // The view is loaded before the controller is attached, so the backdrop exists when it goes
    // into the host view.
    controller->loadViewIfNeeded();
    host->addChild(controller);
    View* backdrop = controller->view();
    // hostView_ has to be set, and the backdrop added to it, before placeCard. Otherwise placeCard
    // returns early.
    controller->hostView_ = host->view();
    controller->hostView_->addSubview(backdrop);
    QPointer<NetworkErrorController> weak(controller);
    // Both watchers are children of the controller, so they go away with it.
    controller->hostWatcher_ = new overlays_detail::ResizeWatcher(host->view(), controller, [weak] {
        if (weak) weak->placeCard();
    });
    // Popups, panels and toasts that come later go under it: nothing covers the card.
    controller->topWatcher_ =
        new overlays_detail::StayOnTopWatcher(host->view(), backdrop, controller);
    controller->placeCard();
    controller->didMove(host);
    if (animated) {
        // The fade starts from fully clear and goes to opaque over kFadeDuration.
        backdrop->setAlpha(0);
        platform::animate(kFadeDuration, [backdrop] { backdrop->setAlpha(1); });
    }
    return controller;
}

void NetworkErrorController::dismissPopup(platform::ViewController* host, bool animated,
                                          std::function<void()> completion) {
    // A null host, or a host with no card, does nothing; in that case the completion is never
    // called.
    if (host == nullptr) return;
    for (platform::ViewController* child : host->children()) {
        if (auto* card = qobject_cast<NetworkErrorController*>(child)) {
            card->dismissPopup(animated, std::move(completion));
            return;
        }
    }
}

void NetworkErrorController::dismissPopup(bool animated, std::function<void()> completion) {
    QPointer<NetworkErrorController> self(this);
    // The animation's finished flag is ignored. The completion runs even if the controller has
    // been destroyed in the meantime.
    auto remove = [self, completion = std::move(completion)](bool) {
        if (self) {
            if (View* backdrop = self->viewIfLoaded()) {
                // Alpha is put back to 1, after the fade took it to 0, before the backdrop leaves
                // the host.
                backdrop->setAlpha(1);
                if (self->hostWatcher_) self->hostWatcher_->deleteLater();
                if (self->topWatcher_) self->topWatcher_->deleteLater();
                backdrop->removeFromSuperview();
            }
            // Clearing hostView_ makes any later placeCard, such as a queued resize, return early.
            self->hostView_ = nullptr;
            // The child link is cut with willMove(nullptr) first and then removeFromParent.
            self->willMove(nullptr);
            self->removeFromParent();
        }
        if (completion) completion();
    };
    View* card = viewIfLoaded();
    if (animated && card != nullptr) {
        platform::animate(
            kFadeDuration, [card] { card->setAlpha(0); }, remove);
    } else {
        remove(true);
    }
}

void NetworkErrorController::placeCard() {
    View* backdrop = viewIfLoaded();
    // Acts only while the backdrop sits directly in the host view it was presented in.
    if (!hostView_ || backdrop == nullptr || backdrop->superview() != hostView_) return;
    const QRectF host = hostView_->bounds();
    const double width = std::max(0.0, host.width() - 2 * kSideMargin);
    // Example: with a host height of 844 and a natural height of 300, the height is 300 and y is
    // (844 - 300) / 2 = 272. With a host height of 300 and a natural height of 400, the height is
    // capped at 252 and y is 24.
    const double height =
        std::min(ui_.heightForWidth(width), std::max(0.0, host.height() - 2 * kVerticalMargin));
    platform::performWithoutAnimation([&] {
        backdrop->setFrame(host);
        ui_.contentView->setFrame(QRectF(kSideMargin, (host.height() - height) / 2, width, height));
    });
}

}  // namespace tarsio
