/*
 * Shows a template icon centred on a button, at a square size taken from the configuration. The
 * icon view ignores input, so presses reach the button beneath it. Replacing or editing the
 * configuration re-applies the image and tint and lays the button out at once. viewDidLoad adds
 * the icon view and applies the configuration the first time.
 */
#include "tarsio/uikit/close_button.h"

#include "centred_image_view.h"

#include <tarsio/core/base_view.h>
#include <tarsio/platform/bundle.h>

namespace tarsio {

std::optional<platform::Image> CloseButton::Configuration::defaultImage() {
    const platform::Image image = platform::Bundle::library().image(QStringLiteral("close_button"));
    // A null image from the library bundle becomes nullopt, so no default image is set.
    if (image.isNull()) return std::nullopt;
    return image;
}

CloseButton::CloseButton(QWidget* parent)
    : BaseButton(parent), imageView_(new uikit_detail::CentredImageView(this)) {
    imageView_->setUserInteractionEnabled(false);
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

CloseButton::~CloseButton() = default;

void CloseButton::setConfig(const Configuration& config) {
    config_ = config;
    configure();
}

void CloseButton::updateConfig(const std::function<void(Configuration&)>& change) {
    // The callback edits the stored configuration in place, and configure runs once after it, so
    // several fields can change with a single re-apply.
    change(config_);
    configure();
}

void CloseButton::viewDidLoad() {
    BaseButton::viewDidLoad();
    addSubview(imageView_);  // above the invisible control
    configure();
}

void CloseButton::configure() {
    core::setTemplateImage(imageView_, config_.image, config_.imageURL);
    imageView_->setTintColor(config_.tintColor);
    // Layout is flagged and then run at once, so a new imageSize moves the icon's frame before
    // this returns.
    setNeedsLayout();
    layoutIfNeeded();
}

void CloseButton::layoutSubviews() {
    BaseButton::layoutSubviews();
    // The icon's view is imageSize square, its centre on the button's centre.
    const double size = config_.imageSize;
    const QPointF centre = bounds().center();
    // For example, 44 by 44 bounds with imageSize 24 give a centre of (22, 22) and an icon frame
    // of (10, 10, 24, 24).
    imageView_->setFrame(QRectF(centre.x() - size / 2.0, centre.y() - size / 2.0, size, size));
}

}  // namespace tarsio
