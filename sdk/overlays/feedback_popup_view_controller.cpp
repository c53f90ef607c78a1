#include <tarsio/overlays/feedback_popup_view_controller.h>
#include <tarsio/overlays/popup_panel.h>

#include "layout_view.h"
#include "wrapping_label.h"

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/screen.h>

#include <algorithm>
#include <cmath>

namespace tarsio {

using platform::View;

namespace {
constexpr double kSideMargin = 32;  // between the bubble and the screen's sides
constexpr double kVerticalMargin = 48;
constexpr double kPaddingX = 18;  // between the bubble's edge and its text
constexpr double kPaddingY = 12;
constexpr double kCornerRadius = 14;
constexpr double kFontSize = 15;
const QColor kBubbleColor{0x1C, 0x1C, 0x1E, 230};
}  // namespace

void Ui::FeedbackPopupView::setupUi(BackgroundPopupView* root) {
    backdropView = root;
    auto* label = new overlays_detail::WrappingLabel();
    label->setObjectName(QStringLiteral("messageLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(platform::Fonts::font(QStringLiteral("Circular-Medium"), kFontSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    messageLabel = label;

    auto* bubble = new View();
    bubbleView = bubble;
    auto* frame = overlays_detail::fillWithLayout(root, [bubble, label](View& view) {
        const QRectF bounds = view.bounds();
        const double maxTextWidth = std::max(0.0, bounds.width() - 2 * (kSideMargin + kPaddingX));
        const double textWidth =
            std::min(maxTextWidth, static_cast<double>(label->sizeHint().width()));
        const double maxTextHeight =
            std::max(0.0, bounds.height() - 2 * (kVerticalMargin + kPaddingY));
        const double textHeight = std::min(maxTextHeight, label->textHeight(textWidth));
        const QSizeF size(std::ceil(textWidth) + 2 * kPaddingX, textHeight + 2 * kPaddingY);
        bubble->setFrame(QRectF(
            QPointF((bounds.width() - size.width()) / 2, (bounds.height() - size.height()) / 2),
            size));
        label->setGeometry(
            QRectF(kPaddingX, kPaddingY, size.width() - 2 * kPaddingX, textHeight).toRect());
    });
    layoutView = frame;
    bubble->setObjectName(QStringLiteral("bubbleView"));
    frame->addSubview(bubble);
    bubble->addSubview(label);
    platform::performWithoutAnimation([&] {
        root->setBackgroundColor(Qt::transparent);
        bubble->setBackgroundColor(kBubbleColor);
        bubble->setCornerRadius(kCornerRadius);
        // A toast informs; it never takes the touch meant for the screen beneath.
        frame->setUserInteractionEnabled(false);
    });
}

FeedbackPopupViewController::FeedbackPopupViewController(QObject* parent)
    : platform::ViewController(parent) {}

FeedbackPopupViewController::~FeedbackPopupViewController() = default;

void FeedbackPopupViewController::loadView() {
    auto* root = new BackgroundPopupView();
    root->setFrame(QRectF(QPointF(0, 0), platform::Screen::main().size()));
    ui_.setupUi(root);
    setView(root);
    setMessageLabel(ui_.messageLabel);
}

void FeedbackPopupViewController::setMessage(std::optional<QString> message) {
    message_ = std::move(message);
    showMessage();
}

void FeedbackPopupViewController::setMessageLabel(QLabel* label) {
    messageLabel_ = label;
    showMessage();
}

void FeedbackPopupViewController::showMessage() {
    if (!messageLabel_) return;
    messageLabel_->setText(platform::shownText(message_.value_or(QString())));
    if (ui_.layoutView) ui_.layoutView->setNeedsLayout();
}

void FeedbackPopupViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    QPointer<FeedbackPopupViewController> self(this);
    platform::Scheduler::main().after(
        kDisplayDuration,
        [self] {
            if (self) self->willMove(nullptr);
            if (self && self->viewIfLoaded()) self->viewIfLoaded()->removeFromSuperview();
            if (self) self->removeFromParent();
        },
        this);
}

}  // namespace tarsio
