#include "tarsio/uikit/round_button.h"

#include "centred_image_view.h"

#include <tarsio/core/base_view.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>

#include <QLabel>

#include <algorithm>

namespace tarsio {

namespace {
// Points kept clear on either side of a caption, and the least share of its size it shrinks to.
constexpr double kCaptionInset = 4;
constexpr double kCaptionMinimumScale = 0.6;
}  // namespace

RoundButton::RoundButton(QWidget* parent)
    : BaseButton(parent),
      imageView_(new uikit_detail::CentredImageView(this)),
      label_(new platform::TextLabel(this)),
      stack_(new platform::StackView(platform::StackView::Axis::vertical, this)) {
    // A column centred across, without spacing, that lets every touch through to the button.
    stack_->setAlignment(platform::StackView::Alignment::center);
    stack_->setUserInteractionEnabled(false);
    stack_->setAttribute(Qt::WA_TransparentForMouseEvents);
    imageView_->setUserInteractionEnabled(false);
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setFont(platform::Fonts::font(QStringLiteral("Circular-Regular"), 10));
    label_->setTextFormat(Qt::PlainText);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->hide();  // shown once a caption joins the stack
    // A long caption (a count in the billions, a long word) shrinks to the button's width.
    label_->setMinimumScaleFactor(kCaptionMinimumScale);
}

RoundButton::~RoundButton() = default;

void RoundButton::viewDidLoad() {
    BaseButton::viewDidLoad();
    // First in the column: a caption set before the load joined the stack already.
    stack_->insertArrangedSubview(imageView_, 0);
    addSubview(stack_);  // above the invisible control
    setupImageLayouts();
    configure();
}

void RoundButton::setupImageLayouts() {
    setStackPlacement([](const QRectF& bounds, const QSizeF& size) {
        return QRectF(bounds.center().x() - size.width() / 2.0,
                      bounds.center().y() - size.height() / 2.0, size.width(), size.height());
    });
}

void RoundButton::setStackPlacement(StackPlacement placement) {
    placement_ = std::move(placement);
    setNeedsLayout();
}

void RoundButton::configure() {
    setBackgroundColor(config().backgroundColor);
    core::setTemplateImage(imageView_, config().image, config().imageURL);
    imageView_->setTintColor(config().tintColor);
    const QRectF imageFrame = imageView_->frame();
    imageView_->setFrame(
        QRectF(imageFrame.topLeft(), QSizeF(config().imageSize, config().imageSize)));
    if (config().text) {
        label_->setText(*config().text);
        label_->show();
        stack_->addArrangedSubview(label_);
    }
    stack_->setNeedsLayout();
    setNeedsLayout();
}

void RoundButton::layoutSubviews() {
    BaseButton::layoutSubviews();
    label_->setMaximumWidth(std::max(0, int(bounds().width() - 2 * kCaptionInset)));
    if (placement_) stack_->setFrame(placement_(bounds(), stack_->fittingSize()));
    stack_->layoutIfNeeded();
    // The rounding applies to the fill; nothing is clipped.
    setCornerRadius(frame().height() / 2.0);
}

namespace {
// The feature buttons' common step: the configured background at 60 % opacity, then the icon
// from the library's bundle (none when it is missing). Two changes, two re-applications.
void translucentWithIcon(RoundButton* button, const QString& icon) {
    button->updateConfig([](RoundButton::Configuration& c) { c.backgroundColor.setAlphaF(0.6f); });
    button->updateConfig([icon](RoundButton::Configuration& c) {
        const platform::Image image = platform::Bundle::library().image(icon);
        c.image = image.isNull() ? std::nullopt : std::optional<platform::Image>(image);
    });
}
}  // namespace

void CartButton::viewDidLoad() {
    RoundButton::viewDidLoad();
    translucentWithIcon(this, QStringLiteral("cart_button"));
    updateConfig([](Configuration& c) { c.imageSize = 24; });
    updateConfig([](Configuration& c) { c.text = QStringLiteral("Shop"); });
}

void ChatButton::viewDidLoad() {
    RoundButton::viewDidLoad();
    translucentWithIcon(this, QStringLiteral("chat_button"));
}

void PromoCodeButton::viewDidLoad() {
    RoundButton::viewDidLoad();
    translucentWithIcon(this, QStringLiteral("promo"));
    updateConfig([](Configuration& c) { c.imageSize = 24; });
    updateConfig([](Configuration& c) { c.text = QStringLiteral("Promo"); });
}

void ShareButton::viewDidLoad() {
    RoundButton::viewDidLoad();
    translucentWithIcon(this, QStringLiteral("share_button"));
    updateConfig([](Configuration& c) { c.imageSize = 24; });
    updateConfig([](Configuration& c) { c.text = QStringLiteral("Share"); });
}

}  // namespace tarsio
