/*
 * Two like buttons that show a like count as their caption. NewLikeButton is a RoundButton driven
 * through its configuration; LikeButton is a BaseButton that builds a heart image above a label
 * through Ui::LikeButton and lays them out itself. Both keep the count in value_, and an animated
 * change runs the caption update inside pushText so the new count slides in. Setting the count a
 * button already holds does nothing in either.
 */
#include "tarsio/liveshow/like_button.h"

#include <tarsio/uikit/text_push.h>

#include <tarsio/core/base_view.h>
#include <tarsio/foundation/color.h>
#include <tarsio/foundation/configuration.h>
#include <tarsio/foundation/extensions.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/uikit/indicator_view.h>

#include <QLabel>

namespace tarsio {

namespace {
// None when the SDK bundle has no such image.
std::optional<platform::Image> heartImage() {
    const platform::Image image = currentSDKBundle().image(QStringLiteral("heart_floating"));
    return image.isNull() ? std::nullopt : std::optional<platform::Image>(image);
}

// Formatted by readableString, which takes a double.
QString countText(std::int64_t value) {
    return readableString(static_cast<double>(value));
}
}  // namespace

// ---- NewLikeButton

NewLikeButton::NewLikeButton(QWidget* parent) : RoundButton(parent) {}

NewLikeButton::~NewLikeButton() = default;

// Stores the count and writes its text into the configuration, which renders the caption.
void NewLikeButton::setValue(std::int64_t value) {
    value_ = value;
    updateConfig([value](Configuration& c) { c.text = countText(value); });
}

// The same count does nothing, not even a push. Otherwise pushText calls the plain setter inside
// its change, so the caption is replaced before the slide starts.
void NewLikeButton::setValue(std::int64_t value, bool animated) {
    if (value == value_) return;
    if (animated) {
        pushText(label(), [this, value] { setValue(value); });
    } else {
        setValue(value);
    }
}

void NewLikeButton::viewDidLoad() {
    RoundButton::viewDidLoad();
    // Each change lands separately on the base's configuration: the background keeps its colour at
    // 60% opacity, and the heart is pink at size 24.
    updateConfig([](Configuration& c) { c.backgroundColor.setAlphaF(0.6f); });
    updateConfig([](Configuration& c) { c.image = heartImage(); });
    updateConfig([](Configuration& c) { c.tintColor = palette::zenaroPink(); });
    updateConfig([](Configuration& c) { c.imageSize = 24; });
    setValue(value_);  // 0, unless a count came before the button was first shown
}

// ---- Ui::LikeButton

void Ui::LikeButton::setupUi(tarsio::LikeButton* owner, platform::View* content) {
    imageView = new core::ImageView(content);
    imageView->setObjectName(QStringLiteral("imageView"));
    imageView->setUserInteractionEnabled(false);
    imageViewHeightConstraint = std::make_unique<LayoutConstraint>(owner, 20);
    imageViewWidthConstraint = std::make_unique<LayoutConstraint>(owner, 20);
    label = new platform::TextLabel(QStringLiteral("Like"), content);
    label->setObjectName(QStringLiteral("label"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->show();
}

// Image over caption, the pair centred vertically. In bounds 56 high with a 20-point image and a
// 17-point caption, top is (56 − 20 − 17) / 2 = 9.5 and the full-width label starts at 29.5.
// Before the build there is nothing to place.
void Ui::LikeButton::layout(const QRectF& bounds) const {
    if (label == nullptr) return;
    const double width = imageViewWidthConstraint->constant();
    const double height = imageViewHeightConstraint->constant();
    const double textHeight = label->sizeHint().height();
    const double top = bounds.top() + (bounds.height() - height - textHeight) / 2.0;
    imageView->setFrame(QRectF(bounds.center().x() - width / 2.0, top, width, height));
    label->setGeometry(QRectF(bounds.left(), top + height, bounds.width(), textHeight).toRect());
}

// ---- LikeButton

QColor LikeButtonConfiguration::defaultBackgroundColor() {
    // The base button's default background at 60% opacity.
    QColor color = BaseButton::DefaultConfiguration::backgroungColor();
    color.setAlphaF(0.6f);
    return color;
}

std::optional<platform::Image> LikeButtonConfiguration::defaultImage() {
    return heartImage();
}

// None when the Circular family is not installed; configure then falls back to a 17-point system
// font.
std::optional<QFont> LikeButtonConfiguration::defaultFont() {
    const platform::FontFace face =
        platform::Fonts::parsePostScriptName(QStringLiteral("Circular-Regular"));
    if (!platform::Fonts::isFamilyAvailable(face.family)) return std::nullopt;
    return platform::Fonts::font(QStringLiteral("Circular-Regular"), 14);
}

LikeButton::LikeButton(QWidget* parent) : BaseButton(parent) {}

LikeButton::~LikeButton() = default;

bool LikeButton::buildXib(platform::View* content) {
    ui_.setupUi(this, content);
    return true;
}

void LikeButton::viewDidLoad() {
    BaseButton::viewDidLoad();
    setValue(0, false);
    configure();
}

void LikeButton::layoutSubviews() {
    BaseButton::layoutSubviews();
    setClipsToBounds(true);
    // Half the width rounds a square button into a circle, and the clip keeps the background
    // inside it.
    setCornerRadius(frame().width() / 2.0);
    ui_.layout(bounds());
}

void LikeButton::configure() {
    if (ui_.label == nullptr) return;  // not loaded yet: the load applies it
    setBackgroundColor(config().backgroundColor);
    QPalette palette = ui_.label->palette();
    palette.setColor(QPalette::WindowText, config().tintColor);
    ui_.label->setPalette(palette);
    ui_.label->setFont(config().font.value_or(platform::Fonts::systemFont(17)));
    core::setTemplateImage(ui_.imageView, config().image, config().imageURL);
    // The heart is always pink; the configured tint colours the caption only.
    ui_.imageView->setTintColor(palette::zenaroPink());
    // The image size drives both constraints, which Ui::LikeButton::layout reads; setNeedsLayout
    // applies them.
    ui_.imageViewHeightConstraint->setConstant(config().imageSize);
    ui_.imageViewWidthConstraint->setConstant(config().imageSize);
    setNeedsLayout();
}

// Before the label exists, only the count is kept.
void LikeButton::setValue(std::int64_t value) {
    value_ = value;
    if (ui_.label != nullptr) ui_.label->setText(countText(value));
}

void LikeButton::setValue(std::int64_t value, bool animated) {
    if (value == value_) return;
    if (animated) {
        pushText(ui_.label, [this, value] { setValue(value); });
    } else {
        setValue(value);
    }
}

}  // namespace tarsio
