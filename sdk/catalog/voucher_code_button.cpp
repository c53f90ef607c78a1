/*
 * A pill-shaped button with a text label whose title and colours depend on whether the button is
 * enabled. Two slots, normal and disabled, each hold a title and a `Look` made of a fill and an
 * ink. Every title or look setter, and each enabled change, calls `refresh`, which paints the slot
 * for the current `state()`.
 */
#include <tarsio/catalog/voucher_code_button.h>

#include <tarsio/core/base_view.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>

#include "catalog/catalog_style.h"

#include <QEvent>
#include <QLabel>

namespace tarsio {

namespace {
// Normal maps to slot 0, and any other state to slot 1.
int index(VoucherCodeButton::State state) {
    return state == VoucherCodeButton::State::normal ? 0 : 1;
}
}  // namespace

VoucherCodeButton::VoucherCodeButton(QWidget* parent)
    : BaseButton(parent), label_(new platform::TextLabel(this)) {
    label_->setAlignment(Qt::AlignCenter);
    label_->setTextFormat(Qt::PlainText);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setFont(platform::Fonts::font(QStringLiteral("Circular-Bold"), 14));
    // A long code (or a long word for "Copied") shrinks to fit the button before it is cut.
    label_->setMinimumScaleFactor(catalog_detail::kFigureMinimumScale);
    // Default looks until `setLook` replaces them: a black fill with white ink for normal, a light
    // grey fill with white ink for disabled.
    looks_[0] = {Qt::black, Qt::white};
    looks_[1] = {Qt::lightGray, Qt::white};
    refresh();
}

void VoucherCodeButton::setTitle(const QString& title, State state) {
    titles_[index(state)] = title;
    refresh();
}

QString VoucherCodeButton::title(State state) const {
    return titles_[index(state)];
}

void VoucherCodeButton::setLook(const Look& look, State state) {
    looks_[index(state)] = look;
    refresh();
}

// Unlike the other setters, this does not call `refresh`. The title and colours are unchanged.
void VoucherCodeButton::setFontSize(double points) {
    label_->setFont(platform::Fonts::font(QStringLiteral("Circular-Bold"), points));
}

QString VoucherCodeButton::currentTitle() const {
    return titles_[index(state())];
}

void VoucherCodeButton::viewDidLoad() {
    BaseButton::viewDidLoad();
    // Beneath the base's touch receiver, which stays on top.
    core::addSubviewAndFit(this, label_, 0);
    label_->lower();
}

void VoucherCodeButton::layoutSubviews() {
    BaseButton::layoutSubviews();
    // A radius of half the height gives rounded ends at any height.
    setCornerRadius(bounds().height() / 2);
}

void VoucherCodeButton::changeEvent(QEvent* event) {
    BaseButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) refresh();
}

void VoucherCodeButton::refresh() {
    const Look& look = looks_[index(state())];
    setBackgroundColor(look.fill);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, look.ink);
    // The disabled colour group is set too. Otherwise a disabled label would draw in the palette's
    // disabled text colour instead of the look's ink.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, look.ink);
    label_->setPalette(palette);
    label_->setText(currentTitle());
}

}  // namespace tarsio
