/*
 * AlertButton lays a centred plain-text label over a BaseButton and styles both from its
 * configuration. The configuration supplies the background colour, a 2-point border and label in
 * the tint colour, the font and the title. The corners are rounded to half the height, which gives
 * a pill shape. The Back and Retry variants run the base load and then set their title from a
 * process-wide default. Each default is the upper-cased English word until a setter replaces it.
 */
#include "tarsio/uikit/alert_button.h"

#include <tarsio/core/extensions.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>

#include <QLabel>

#include <optional>

namespace tarsio {

namespace {
// Empty until first read or set, and shared by every Back button in the process.
std::optional<QString>& backTitle() {
    static std::optional<QString> title;
    return title;
}
std::optional<QString>& retryTitle() {
    static std::optional<QString> title;
    return title;
}
}  // namespace

QFont AlertButtonConfiguration::defaultFont() {
    return platform::Fonts::systemFont(14, QFont::Bold);
}

AlertButton::AlertButton(QWidget* parent)
    : BaseButton(parent), label_(new platform::TextLabel(this)) {
    label_->setAlignment(Qt::AlignCenter);
    label_->setTextFormat(Qt::PlainText);
    // Touches pass through the label to the button's control beneath it.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AlertButton::viewDidLoad() {
    BaseButton::viewDidLoad();
    // The label is added before configure() runs, so configure() styles it where it already sits.
    core::addSubviewAndFit(this, label_, 4);
    configure();
}

void AlertButton::configure() {
    setBackgroundColor(config().backgroundColor);
    setBorderWidth(2);
    setBorderColor(config().tintColor);
    // The radius follows the height at the time of this call: a frame 40 points high gets a radius
    // of 20.
    setCornerRadius(frame().height() / 2.0);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, config().tintColor);
    label_->setPalette(palette);
    label_->setAutoFillBackground(false);
    label_->setFont(config().font);
    label_->setText(config().title);
}

BackAlertButton::BackAlertButton(QWidget* parent) : AlertButton(parent) {}

QString BackAlertButton::defaultButtonTitle() {
    // Filled on first read: "Back" upper-cased gives "BACK". A title set through
    // setDefaultButtonTitle is returned unchanged.
    if (!backTitle()) backTitle() = QStringLiteral("Back").toUpper();
    return *backTitle();
}

void BackAlertButton::setDefaultButtonTitle(const QString& title) { backTitle() = title; }

void BackAlertButton::viewDidLoad() {
    AlertButton::viewDidLoad();
    // Runs after the base load, so the shared default title replaces the configuration's title.
    updateConfig([](Configuration& c) { c.title = defaultButtonTitle(); });
}

RetryAlertButton::RetryAlertButton(QWidget* parent) : AlertButton(parent) {}

QString RetryAlertButton::defaultButtonTitle() {
    if (!retryTitle()) retryTitle() = QStringLiteral("Retry").toUpper();
    return *retryTitle();
}

void RetryAlertButton::setDefaultButtonTitle(const QString& title) { retryTitle() = title; }

void RetryAlertButton::viewDidLoad() {
    AlertButton::viewDidLoad();
    updateConfig([](Configuration& c) { c.title = defaultButtonTitle(); });
}

}  // namespace tarsio
