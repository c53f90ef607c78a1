/*
 * Shows a card for each voucher the user wins. `VoucherPopupController` subscribes once its parent
 * view loads, drops repeated deliveries by id or code, builds a view model, and asks a router for
 * a `VoucherPopupViewController`, which it queues on the popup controller. It keeps a `Card`
 * record, holding the card weakly with its voucher and view model, to answer that card's
 * callbacks. The card lays out a dimming overlay and a centred card that fits the screen, presents
 * itself over the topmost controller of its parent, and reports copy and outside taps back. A copy
 * puts the code on the clipboard, closes the card, and tells the voucher delegate.
 */
#include <tarsio/catalog/voucher_popup.h>

#include <tarsio/catalog/missing_dependency.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/platform/animation.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/screen.h>

#include <QFontMetricsF>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include <tarsio/catalog/voucher_code_button.h>
#include "catalog/catalog_style.h"
#include "catalog/layout_root_view.h"

namespace tarsio {

std::shared_ptr<UserWinningVoucherSubscribingFactory>
    VoucherPopupController::userWinningVoucherSubscriberFactory;
std::shared_ptr<ClipboardFactory> VoucherPopupController::clipboardFactory;
std::shared_ptr<VoucherPopupRouterFactory> VoucherPopupController::voucherPopupRouterFactory;

// ---- VoucherPopupController

VoucherPopupController::VoucherPopupController(std::shared_ptr<PopupControlling> popupController,
                                               QObject* parent)
    : QObject(parent), popupController_(std::move(popupController)) {}

VoucherPopupController::~VoucherPopupController() = default;

void VoucherPopupController::resetSlots() {
    userWinningVoucherSubscriberFactory.reset();
    clipboardFactory.reset();
    voucherPopupRouterFactory.reset();
}

// The parent is stored on every call. The subscriber is made once from the static factory.
void VoucherPopupController::parentViewDidLoad(platform::ViewController* parentView) {
    parentView_ = parentView;
    if (!userWinningVoucherSubscriber_) {
        if (!userWinningVoucherSubscriberFactory) {
            MissingDependency{
                QStringLiteral("VoucherPopupController.userWinningVoucherSubscriberFactory")}
                .logOnce();
            // Without a factory nothing subscribes, and a later call tries again.
            return;
        }
        userWinningVoucherSubscriber_ = userWinningVoucherSubscriberFactory->make();
    }
    // A second call only replaces the parent: the use case refuses this target again.
    QPointer<VoucherPopupController> self(this);
    userWinningVoucherSubscriber_->subscribeToUserWinningVoucher(
        this, [self](const UserWinningVoucherResult& result) {
            // A voucher that cannot be read shows nothing; the next one is handled as usual.
            if (self && result) self->displayVoucherPopup(*result);
        });
}

void VoucherPopupController::parentViewDidLoad(LiveShowController* parentView) {
    parentViewDidLoad(static_cast<platform::ViewController*>(parentView));
}

void VoucherPopupController::displayVoucherPopup(const std::shared_ptr<const Voucher>& voucher) {
    if (!voucher) return;
    // A repeated delivery (the network sends an event twice) is not a second win.
    const QString key = voucher->id().isEmpty() ? QStringLiteral("code:") + voucher->code()
                                                : QStringLiteral("id:") + voucher->id();
    if (wonVouchers_.contains(key)) return;
    wonVouchers_.insert(key);
    updateVoucherPopupViewModel(voucher);
    presentVoucherPopup();
}

void VoucherPopupController::updateVoucherPopupViewModel(
    const std::shared_ptr<const Voucher>& voucher) {
    // Kept so that `presentVoucherPopup` can record which voucher the new card shows.
    voucher_ = voucher;
    voucherPopupViewModel_.title = voucherPopupPresenter_.getTitle(*voucher);
    voucherPopupViewModel_.description = voucherPopupPresenter_.getDescription(*voucher);
    voucherPopupViewModel_.voucherCode = voucherPopupPresenter_.getVoucherCode(*voucher);
}

void VoucherPopupController::presentVoucherPopup() {
    if (!voucherPopupRouter_) {
        if (!voucherPopupRouterFactory) {
            MissingDependency{QStringLiteral("VoucherPopupController.voucherPopupRouterFactory")}
                .logOnce();
            return;
        }
        voucherPopupRouter_ = voucherPopupRouterFactory->make();
    }
    auto popup = voucherPopupRouter_->makeVoucherPopup(parentView_, this, voucherPopupViewModel_);
    // If the router makes no card, nothing is recorded or queued.
    if (!popup) return;
    // Records of cards already deleted are dropped before the new one is added.
    std::erase_if(cards_, [](const Card& card) { return card.popup.expired(); });
    cards_.push_back({popup, voucher_, voucherPopupViewModel_});
    if (popupController_) popupController_->pushPopup(std::move(popup));
}

// Matches by the address of a card that is still alive.
const VoucherPopupController::Card* VoucherPopupController::cardOf(
    const VoucherPopupViewInterface& popup) {
    for (const Card& card : cards_) {
        const auto live = card.popup.lock();
        if (live && static_cast<const VoucherPopupViewInterface*>(live.get()) == &popup) {
            return &card;
        }
    }
    return nullptr;
}

void VoucherPopupController::voucherPopupViewAppear(VoucherPopupViewInterface& popup) {
    popup.updateView();
}

void VoucherPopupController::didTapOnCopyButton(VoucherPopupViewInterface& popup) {
    const Card* card = cardOf(popup);
    // Copied before closing: the card may go as it closes.
    const std::shared_ptr<const Voucher> voucher = card ? card->voucher : nullptr;
    if (card) copyToClipboard(card->viewModel.voucherCode);
    popup.closePopup();
    // The delegate is told after the card starts closing, and only when the card was found among
    // the records.
    if (voucher) callbackSDKClient(voucher);
}

// An outside tap only closes the card. Nothing is copied and the delegate is not told.
void VoucherPopupController::didTapOutsideOfVoucherPopup(VoucherPopupViewInterface& popup) {
    popup.closePopup();
}

void VoucherPopupController::copyToClipboard(const QString& code) {
    if (!clipboard_) {
        if (!clipboardFactory) {
            MissingDependency{QStringLiteral("VoucherPopupController.clipboardFactory")}.logOnce();
            return;
        }
        clipboard_ = clipboardFactory->make();
    }
    clipboard_->copy(code);
}

void VoucherPopupController::callbackSDKClient(const std::shared_ptr<const Voucher>& voucher) {
    if (VoucherDelegate* delegate = voucherDelegate_.get()) delegate->didWinVoucher(voucher);
}

// ---- Ui::VoucherPopupView

namespace {

constexpr double kCardMaximumWidth = 311;
constexpr double kCardSideMargin = 32;
constexpr double kCardCornerRadius = 20;
constexpr double kCardPadding = 24;
constexpr double kIconDiameter = 64;
constexpr double kIconTop = 28;
constexpr double kCaptionTop = 16;  // below the icon
constexpr double kCaptionHeight = 16;
constexpr double kTitleTop = 8;
constexpr double kDescriptionTop = 8;
constexpr double kButtonTop = 24;
constexpr double kButtonHeight = 48;
// Caps the walk up the presented controllers in `display`.
constexpr int kMaximumPresentationDepth = 16;

// Empty text takes no height, so an empty label adds no room.
double wrappedHeight(const platform::TextLabel* label, double width) {
    return label->text().isEmpty() ? 0 : label->heightForWidth(static_cast<int>(width));
}

// At most `room` points of the label's wrapped height, in whole lines (one at least).
double heightWithin(const platform::TextLabel* label, double width, double room) {
    const double wrapped = wrappedHeight(label, width);
    if (wrapped <= room) return wrapped;
    const double line = QFontMetricsF(label->font()).lineSpacing();
    return std::max(1.0, std::floor(room / line)) * line;
}

}  // namespace

void Ui::VoucherPopupView::setupUi(platform::View* root) {
    namespace style = catalog_detail::style;
    root->setBackgroundColor(Qt::transparent);

    overlayView = new platform::View(root);
    overlayView->setBackgroundColor(Qt::black);

    voucherPopupView = new platform::View(root);
    voucherPopupView->setBackgroundColor(Qt::white);
    voucherPopupView->setCornerRadius(kCardCornerRadius);
    voucherPopupView->setClipsToBounds(true);

    iconView = catalog_detail::makeVoucherIcon(voucherPopupView, kIconDiameter);

    captionLabel = catalog_detail::makeTextLabel(voucherPopupView, QStringLiteral("Circular-Bold"),
                                                 12, style::accent());
    QFont caption = captionLabel->font();
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    captionLabel->setFont(caption);
    captionLabel->setAlignment(Qt::AlignCenter);
    // The caption's text is fixed here. Only the title and description come from the view model.
    captionLabel->setText(QString::fromLatin1(tarsio::VoucherPopupViewController::captionText));

    titleLabel = catalog_detail::makeTextLabel(voucherPopupView, QStringLiteral("Circular-Bold"),
                                               22, style::heading());
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);  // a cut title shows its start
    titleLabel->setWordWrap(true);

    descriptionLabel = catalog_detail::makeTextLabel(
        voucherPopupView, QStringLiteral("Circular-Regular"), 15, style::body());
    descriptionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    descriptionLabel->setWordWrap(true);

    copyButton = new VoucherCodeButton(voucherPopupView);
    copyButton->setFontSize(15);
    copyButton->setLook({style::accent(), Qt::white}, VoucherCodeButton::State::normal);
    copyButton->setTitle(QString::fromLatin1(tarsio::VoucherPopupViewController::copyButtonTitle),
                         VoucherCodeButton::State::normal);
}

// Example on a 375×812 screen: the card is min(311, 375-64) = 311 wide with an inner width of 263.
// The icon sits at x 123.5, the caption at y 108, and the title at y 132. The room left is
// 812-64-132-8-24-48-24 = 512, so the title gets at most 256. The card's final height is its
// bottom `y`, and it is centred vertically.
void Ui::VoucherPopupView::layout(platform::View* root) {
    const QRectF bounds = root->bounds();
    // The card keeps its size while it scales in: lay out without the transform's animation.
    platform::performWithoutAnimation([&] {
        overlayView->setFrame(bounds);
        const double width = std::min(kCardMaximumWidth, bounds.width() - 2 * kCardSideMargin);
        const double inner = width - 2 * kCardPadding;
        double y = kIconTop;
        iconView->setFrame({(width - kIconDiameter) / 2, y, kIconDiameter, kIconDiameter});
        y += kIconDiameter + kCaptionTop;
        captionLabel->setGeometry(QRectF(kCardPadding, y, inner, kCaptionHeight).toRect());
        y += kCaptionHeight + kTitleTop;
        // A long title or description is cut at a whole line, so that the card and its copy
        // button stay on the screen: the title takes at most half the room left, the
        // description the rest.
        const double room = bounds.height() - 2 * kCardSideMargin - y - kDescriptionTop -
                            kButtonTop - kButtonHeight - kCardPadding;
        const double titleHeight = heightWithin(titleLabel, inner, room / 2);
        titleLabel->setGeometry(QRectF(kCardPadding, y, inner, titleHeight).toRect());
        y += titleHeight + kDescriptionTop;
        const double descriptionHeight = heightWithin(descriptionLabel, inner, room - titleHeight);
        descriptionLabel->setGeometry(QRectF(kCardPadding, y, inner, descriptionHeight).toRect());
        y += descriptionHeight + kButtonTop;
        copyButton->setFrame({kCardPadding, y, inner, kButtonHeight});
        y += kButtonHeight + kCardPadding;
        voucherPopupView->setFrame(
            {(bounds.width() - width) / 2, (bounds.height() - y) / 2, width, y});
    });
}

// ---- VoucherPopupViewController

std::shared_ptr<VoucherPopupViewController> VoucherPopupViewController::make() {
    auto* popup = new VoucherPopupViewController();
    // The presenter deletes a card that has left it; the last reference deletes one that never
    // got that far.
    return std::shared_ptr<VoucherPopupViewController>(
        popup, [guard = QPointer<VoucherPopupViewController>(popup)](VoucherPopupViewController*) {
            // The object is deleted only if nothing else has deleted it already.
            if (guard) guard->deleteLater();
        });
}

VoucherPopupViewController::VoucherPopupViewController(QObject* parent)
    : PopUpViewController(parent) {}

VoucherPopupViewController::~VoucherPopupViewController() = default;

void VoucherPopupViewController::loadView() {
    auto* root = new catalog_detail::LayoutRootView();
    // The root takes the screen's size before the first layout.
    root->setFrame(QRectF(QPointF(0, 0), platform::Screen::main().size()));
    ui_.setupUi(root);
    root->layout = [this](platform::View& view) { ui_.layout(&view); };
    setView(root);
}

void VoucherPopupViewController::viewDidLoad() {
    // The base class receives the overlay and card views before its own `viewDidLoad` runs.
    setOverlayView(ui_.overlayView);
    setContainerView(ui_.voucherPopupView);
    PopUpViewController::viewDidLoad();
    QPointer<VoucherPopupViewController> self(this);
    ui_.copyButton->onTapped = [self] {
        if (self) self->didTapOnCopyButton();
    };
    // The copy button's touches stay its own: a tap recognizer leaves a control's touch alone.
    // Off until the card has appeared: a tap that lands while it fades and grows in was meant for
    // the screen beneath, and must not close a voucher the user has not seen yet.
    outsideTap_ = new platform::TapGestureRecognizer([self](platform::GestureRecognizer& tap) {
        if (self) self->touchEnded(tap.location());
    });
    outsideTap_->setEnabled(false);
    view()->addGestureRecognizer(outsideTap_);
    updateView();
}

void VoucherPopupViewController::viewDidAppear(bool animated) {
    QPointer<VoucherPopupViewController> self(this);
    // The outside tap is enabled in the completion that runs once the card has appeared.
    PopUpViewController::viewDidAppear(animated, [self] {
        if (self && self->outsideTap_) self->outsideTap_->setEnabled(true);
    });
}

// Walks up the presented controllers to the top one. For example, if the parent presents A and A
// presents B, the card is presented over B. The walk stops at a controller that reports itself, or
// after 16 steps.
void VoucherPopupViewController::display(std::function<void()> completion) {
    displayCompletion_ = std::move(completion);
    platform::ViewController* presenter = parentController;
    // Over whatever the parent already presents (a controller presents one at a time), so that
    // the card is seen.
    for (int depth = 0; presenter != nullptr && depth < kMaximumPresentationDepth; ++depth) {
        platform::ViewController* above = presenter->presentedViewController();
        if (above == nullptr || above == presenter) break;
        presenter = above;
    }
    if (presenter != nullptr) presenter->present(this, true);
    if (presentingViewController() == nullptr) {
        // Refused (no parent, or one in a transition): skip the card rather than stall the queue.
        if (auto done = std::exchange(displayCompletion_, nullptr)) done();
    }
}

// Requests a layout, so the title and description heights are refit to the new text.
void VoucherPopupViewController::updateView() {
    if (ui_.titleLabel) ui_.titleLabel->setText(platform::shownText(viewModel.title));
    if (ui_.descriptionLabel) {
        ui_.descriptionLabel->setText(platform::shownText(viewModel.description));
    }
    if (auto* root = viewIfLoaded()) root->setNeedsLayout();
}

// `closing_` turns repeated closes into no-ops. A card that was never presented is not dismissed.
void VoucherPopupViewController::closePopup() {
    if (closing_ || presentingViewController() == nullptr) return;
    closing_ = true;
    dismiss(true);
}

void VoucherPopupViewController::didTapOnCopyButton() {
    // Once: a tap while the card fades out copies and reports nothing more.
    if (closing_) return;
    // Without a controller, the card only closes and nothing is copied.
    if (VoucherPopupControlling* owner = controller.get()) {
        owner->didTapOnCopyButton(*this);
    } else {
        closePopup();
    }
}

// A point over the overlay counts as outside. A point over the card or any of its subviews does
// not, and neither does a point where no child is hit.
bool VoucherPopupViewController::isOutsideOfVoucherPopup(const QPointF& point) const {
    const platform::View* root = viewIfLoaded();
    if (root == nullptr || ui_.voucherPopupView == nullptr) return false;
    const QWidget* hit = root->childAt(point.toPoint());
    if (hit == nullptr) return false;
    return hit != ui_.voucherPopupView && !ui_.voucherPopupView->isAncestorOf(hit);
}

void VoucherPopupViewController::touchEnded(const QPointF& point) {
    if (closing_ || !isOutsideOfVoucherPopup(point)) return;
    if (VoucherPopupControlling* owner = controller.get()) {
        owner->didTapOutsideOfVoucherPopup(*this);
    } else {
        closePopup();
    }
}

void VoucherPopupViewController::viewWillAppear(bool animated) {
    PopUpViewController::viewWillAppear(animated);
    // The controller answers by asking the card to update its view, so the view model's text is
    // shown before the card appears.
    if (VoucherPopupControlling* owner = controller.get()) owner->voucherPopupViewAppear(*this);
}

void VoucherPopupViewController::viewDidDisappear(bool animated) {
    PopUpViewController::viewDidDisappear(animated);
    // Exchanged, so the completion runs only once even if `display` already ran it after a refused
    // presentation.
    if (auto done = std::exchange(displayCompletion_, nullptr)) done();
}

// ---- Router

std::shared_ptr<VoucherPopupDisplaying> VoucherPopupRouter::makeVoucherPopup(
    platform::ViewController* parent, VoucherPopupControlling* controller,
    const VoucherPopupViewModel& viewModel) {
    // The card is set up to present over the current context with a cross-dissolve. `display` uses
    // the parent set here.
    auto popup = VoucherPopupViewController::make();
    popup->controller = controller;
    popup->viewModel = viewModel;
    popup->parentController = parent;
    popup->setModalPresentationStyle(platform::ModalPresentationStyle::overCurrentContext);
    popup->setModalTransitionStyle(platform::ModalTransitionStyle::crossDissolve);
    return popup;
}

std::shared_ptr<VoucherPopupRouting> DefaultVoucherPopupRouterFactory::make() {
    return std::make_shared<VoucherPopupRouter>();
}

}  // namespace tarsio
