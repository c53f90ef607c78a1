/*
 * A rounded pill that lays out an icon and a text label in a row. The layout lives in a hand-built
 * Ui helper whose constraint constants hold the insets and the icon size. The configuration sets
 * the colours, icon, font and icon size. Each content change flags both this view and its
 * superview for layout, because the pill's size follows its content. Animated text keeps room for
 * the outgoing text until the push ends. LiveIndicatorView replaces the icon with a dot coloured
 * by process-wide online and offline tints. ViewersIndicatorView shows a count next to a bundle
 * icon.
 */
#include <tarsio/uikit/indicator_view.h>

#include <tarsio/uikit/text_push.h>

#include <tarsio/core/extensions.h>
#include <tarsio/foundation/configuration.h>
#include <tarsio/foundation/extensions.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace tarsio {

// ---- Ui::IndicatorView

void Ui::IndicatorView::setupUi(tarsio::IndicatorView* owner, platform::View* content) {
    stackView = new platform::View(content);
    stackView->setObjectName(QStringLiteral("stackView"));
    stackView->setUserInteractionEnabled(false);
    imageView = new core::ImageView(stackView);
    imageView->setObjectName(QStringLiteral("imageView"));
    label = new platform::TextLabel(stackView);
    label->setObjectName(QStringLiteral("label"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->show();
    // Initial constants: a 14 by 14 icon, insets of 4 at top and bottom, 8 at the left and 10 at
    // the right. fittingSize and layout read these, and configure overwrites the icon size.
    imageViewHeightConstraint = std::make_unique<LayoutConstraint>(owner, 14);
    imageViewWidthConstraint = std::make_unique<LayoutConstraint>(owner, 14);
    stackViewTopConstraint = std::make_unique<LayoutConstraint>(owner, 4);
    stackViewBottomConstraint = std::make_unique<LayoutConstraint>(owner, 4);
    stackViewLeftConstraint = std::make_unique<LayoutConstraint>(owner, 8);
    stackViewRightConstraint = std::make_unique<LayoutConstraint>(owner, 10);
}

QSizeF Ui::IndicatorView::fittingSize() const {
    if (label == nullptr) return {};
    // The text width is never below leavingTextWidth, so during an animated change the pill stays
    // wide enough for the outgoing text.
    const QSizeF text(std::max<double>(label->sizeHint().width(), leavingTextWidth),
                      label->sizeHint().height());
    const double iconWidth = imageViewWidthConstraint->constant();
    const double iconHeight = imageViewHeightConstraint->constant();
    const double width = stackViewLeftConstraint->constant() + iconWidth + spacing + text.width() +
                         stackViewRightConstraint->constant();
    const double height = stackViewTopConstraint->constant() +
                          std::max<double>(iconHeight, text.height()) +
                          stackViewBottomConstraint->constant();
    // For example, with spacing 4 and a label hint of 40 by 16, the width is 8+14+4+40+10 = 76 and
    // the height is 4+max(14,16)+4 = 24. Both are rounded up to whole points.
    return {std::ceil(width), std::ceil(height)};
}

void Ui::IndicatorView::layout(const QRectF& bounds) const {
    if (stackView == nullptr) return;
    const QRectF row = bounds.adjusted(
        stackViewLeftConstraint->constant(), stackViewTopConstraint->constant(),
        -stackViewRightConstraint->constant(), -stackViewBottomConstraint->constant());
    stackView->setFrame(row);
    const double iconWidth = imageViewWidthConstraint->constant();
    const double iconHeight = imageViewHeightConstraint->constant();
    // The icon is centred vertically in the row. The text starts after the icon plus the spacing
    // and fills the rest of the row; its width is clamped at zero when the row is too narrow.
    imageView->setFrame(QRectF(0, (row.height() - iconHeight) / 2.0, iconWidth, iconHeight));
    const double textX = iconWidth + spacing;
    label->setGeometry(QRectF(textX, 0, std::max(0.0, row.width() - textX), row.height()).toRect());
}

// ---- IndicatorView

std::optional<QFont> IndicatorViewConfiguration::defaultFont() {
    const platform::FontFace face =
        platform::Fonts::parsePostScriptName(QStringLiteral("Circular-Regular"));
    // When the family is not installed this returns nullopt, and configure then uses the 17-point
    // system font.
    if (!platform::Fonts::isFamilyAvailable(face.family)) return std::nullopt;
    return platform::Fonts::font(QStringLiteral("Circular-Regular"), 12);
}

IndicatorView::IndicatorView(QWidget* parent) : core::BaseXibView(parent) {}

IndicatorView::~IndicatorView() = default;

bool IndicatorView::buildXib(platform::View* content) {
    ui_.setupUi(this, content);
    return true;
}

void IndicatorView::viewDidLoad() {
    core::BaseXibView::viewDidLoad();
    configure();
    setClipsToBounds(true);
}

void IndicatorView::configure() {
    if (ui_.label == nullptr) return;  // not loaded yet: the load applies it
    setBackgroundColor(config().backgroundColor);
    core::setTemplateImage(ui_.imageView, config().image, config().imageURL);
    ui_.imageView->setTintColor(config().tintColor);
    ui_.imageViewHeightConstraint->setConstant(config().imageSize);
    ui_.imageViewWidthConstraint->setConstant(config().imageSize);
    QPalette palette = ui_.label->palette();
    palette.setColor(QPalette::WindowText, config().tintColor);
    ui_.label->setPalette(palette);
    ui_.label->setFont(config().font.value_or(platform::Fonts::systemFont(17)));
    contentSizeChanged();
}

void IndicatorView::setText(const QString& text, bool animated) {
    // setText may be called before the view loads, and loading first makes sure the label exists
    // before it is used below.
    if (ui_.label == nullptr) loadIfNeeded();
    const auto change = [this, text] {
        ui_.label->setText(text);
        contentSizeChanged();
    };
    if (animated) {
        // The larger of any earlier leaving width and the current text's width is kept, so quick
        // successive changes never shrink the pill mid-push.
        ui_.leavingTextWidth =
            std::max<double>(ui_.leavingTextWidth, ui_.label->sizeHint().width());
        pushText(ui_.label, change);
        // Once the push duration has passed, the leaving width is dropped and the size is
        // recomputed to fit only the new text.
        pushEnd_ = platform::Scheduler::main().after(
            kTextPushDuration,
            [this] {
                ui_.leavingTextWidth = 0;
                contentSizeChanged();
            },
            this);
    } else {
        // Any pending reset from an earlier animated change is cancelled so that it cannot
        // relayout later. The extra width is dropped immediately.
        pushEnd_.cancel();
        ui_.leavingTextWidth = 0;
        change();
    }
}

QString IndicatorView::text() const {
    return ui_.label != nullptr ? ui_.label->text() : QString();
}

void IndicatorView::setStackViewSpacing(double spacing) {
    // Setting the same spacing again triggers no relayout.
    if (spacing == ui_.spacing) return;
    ui_.spacing = spacing;
    contentSizeChanged();
}

QSizeF IndicatorView::sizeThatFits(const QSizeF&) const {
    return ui_.fittingSize();
}

void IndicatorView::contentSizeChanged() {
    setNeedsLayout();
    // The superview is flagged too, because it places this view and the pill's fitting size may
    // have changed.
    if (platform::View* parent = superview()) parent->setNeedsLayout();
}

void IndicatorView::layoutSubviews() {
    core::BaseXibView::layoutSubviews();
    // A radius of half the height makes the ends fully round. It is set on every layout, so it
    // follows changes in height.
    setCornerRadius(frame().height() / 2.0);
    ui_.layout(bounds());
}

// ---- LiveIndicatorView

namespace {
std::optional<QColor>& onlineTint() {
    // Function-local statics hold the process-wide overrides. Empty means the built-in colour is
    // used.
    static std::optional<QColor> color;
    return color;
}
std::optional<QColor>& offlineTint() {
    static std::optional<QColor> color;
    return color;
}
}  // namespace

QColor LiveIndicatorView::defaultOnlineTintColor() {
    return onlineTint().value_or(core::colorFromRGB(0xFF5E6C));
}

void LiveIndicatorView::setDefaultOnlineTintColor(const QColor& color) {
    onlineTint() = color;
}

QColor LiveIndicatorView::defaultOfflineTintColor() {
    return offlineTint().value_or(core::colorFromRGB(0xA1A1A1));
}

void LiveIndicatorView::setDefaultOfflineTintColor(const QColor& color) {
    offlineTint() = color;
}

void LiveIndicatorView::resetDefaultTintColors() {
    // Once both are cleared, the default getters return the built-in colours again. Views that
    // were already configured keep their current dot colour until they are configured again.
    onlineTint().reset();
    offlineTint().reset();
}

void LiveIndicatorView::viewDidLoad() {
    IndicatorView::viewDidLoad();
    // The dot is 6 points across, and the label is set to LIVE without animation.
    updateConfig([](Configuration& c) { c.imageSize = 6; });
    setText(QStringLiteral("LIVE"), false);
}

void LiveIndicatorView::configure() {
    IndicatorView::configure();
    // The image view may not exist yet before load, so the dot is not drawn until it does.
    if (imageView() == nullptr) return;
    // The dot takes the icon's place.
    imageView()->setImage(platform::Image::circle(config().imageSize, config().indicatorTintColor));
}

void LiveIndicatorView::online() {
    // online and offline change only the dot's colour; the label's text stays as it was.
    updateConfig([](Configuration& c) { c.indicatorTintColor = defaultOnlineTintColor(); });
}

void LiveIndicatorView::offline() {
    updateConfig([](Configuration& c) { c.indicatorTintColor = defaultOfflineTintColor(); });
}

// ---- ViewersIndicatorView

void ViewersIndicatorView::viewDidLoad() {
    IndicatorView::viewDidLoad();
    const platform::Image icon = currentSDKBundle().image(QStringLiteral("live_indicator"));
    updateConfig([&icon](Configuration& c) {
        // A null bundle icon is stored as no image rather than as a null image.
        c.image = icon.isNull() ? std::nullopt : std::optional<platform::Image>(icon);
    });
}

void ViewersIndicatorView::setNumber(std::int64_t number, bool animated) {
    setText(readableString(static_cast<double>(number)), animated);
}

}  // namespace tarsio
