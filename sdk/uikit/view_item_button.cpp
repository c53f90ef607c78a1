/*
 * A button showing one centred, plain-text title label that fills it. Replacing the configuration,
 * or changing it in place, runs configure, which re-applies the background, tint and title with a
 * fixed bold 14-point font and corner radius 8.
 */
#include "tarsio/uikit/view_item_button.h"

#include <tarsio/core/extensions.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>

#include <QLabel>

namespace tarsio {

ViewItemButton::ViewItemButton(QWidget* parent)
    : BaseButton(parent), label_(new platform::TextLabel(this)) {
    label_->setAlignment(Qt::AlignCenter);
    label_->setTextFormat(Qt::PlainText);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ViewItemButton::setConfig(const Configuration& config) {
    config_ = config;
    configure();
}

void ViewItemButton::updateConfig(const std::function<void(Configuration&)>& change) {
    change(config_);
    configure();
}

std::optional<QString> ViewItemButton::title() const {
    // A null label text maps to no title, while an empty but non-null text comes back as an empty
    // string.
    if (label_->text().isNull()) return std::nullopt;
    return label_->text();
}

void ViewItemButton::setTitle(const std::optional<QString>& title) {
    // No title clears the label; the next configure sets it back to config_.title.
    label_->setText(title.value_or(QString()));
}

void ViewItemButton::viewDidLoad() {
    BaseButton::viewDidLoad();
    // The label is added with zero margin, so it covers the whole button and passes touches
    // through to it.
    core::addSubviewAndFit(this, label_, 0);
    configure();
}

void ViewItemButton::configure() {
    setBackgroundColor(config_.backgroundColor);
    label_->setFont(platform::Fonts::font(QStringLiteral("Circular-Bold"), 14));
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, config_.tintColor);
    label_->setPalette(palette);
    label_->setText(config_.title);
    setCornerRadius(8);
}

}  // namespace tarsio
