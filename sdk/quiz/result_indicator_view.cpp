/*
 * A pill that pops up with a result title and shrinks away after a hold. Showing a result fills
 * the title and background from its type and may widen the pill to fit the text. A spring then
 * scales the pill from the hidden scale to identity, and its completion starts the dismissal. The
 * dismissal scales the pill back, clears it, and then plays any forced result stored meanwhile.
 * Whether a result is on view is read from the label holding text, so resetResultViewProperties is
 * what frees the view for the next one.
 */
#include <tarsio/quiz/result_indicator_view.h>

#include <tarsio/foundation/brand_style.h>
#include <tarsio/platform/label.h>

#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

#include <algorithm>

namespace tarsio {

// Creates the one label over the root's bounds and hands it to the root before awakeFromNib, which
// needs the label to style it.
void Ui::ResultIndicatorView::setupUi(tarsio::ResultIndicatorView* root) {
    titleLabel = new platform::TextLabel(root);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setGeometry(root->bounds().toRect());
    root->setTitleLabel(titleLabel);
    root->awakeFromNib();
}

ResultIndicatorView::ResultIndicatorView(QWidget* parent) : platform::View(parent) {}

ResultIndicatorView::ResultIndicatorView(const QRectF& frame, QWidget* parent)
    : platform::View(frame, parent) {}

ResultIndicatorView::~ResultIndicatorView() = default;

// Text in the label marks a result on view; resetResultViewProperties clears it and so ends this
// state.
bool ResultIndicatorView::duringAnimation() const {
    return titleLabel_ && !titleLabel_->text().isEmpty();
}

void ResultIndicatorView::awakeFromNib() {
    setInterface();
    resetResultViewProperties();
}

void ResultIndicatorView::setInterface() {
    const QSizeF size = frame().size();
    // Half the shorter side rounds the ends fully: a frame 40 high gets a radius of 20.
    setCornerRadius(std::min(size.width(), size.height()) / 2);
    setClipsToBounds(true);
    if (titleLabel_) setBrandStyle(titleLabel_, typography::liveResultStatusText());
}

void ResultIndicatorView::resetResultViewProperties() {
    title_.clear();
    if (titleLabel_) titleLabel_->setText(QString());
    setBackgroundColor(Color::platformClear());
    // Alpha 0 keeps the view hidden until updateResultViewProperties sets it back to 1.
    setAlpha(0);
}

void ResultIndicatorView::updateResultViewProperties(ResultIndicatorType type,
                                                     const std::optional<QString>& message) {
    title_ = platform::shownText(getTitle(type, message));
    if (titleLabel_) titleLabel_->setText(title_);
    // A title wider than the pill's room widens the pill about its centre, within the superview.
    const QRectF frame = this->frame();
    // The pill never shrinks, and it grows at most to the parent's width less a side margin on
    // each side. Example: a frame 120 wide, a title needing 180 and a parent allowing 150 give a
    // width of 150.
    double width = std::max(frame.width(), sizeThatFits({}).width());
    if (const QWidget* parent = parentWidget()) {
        width = std::min(width, std::max(frame.width(), parent->width() - 2 * kSideMargin));
    }
    if (width > frame.width()) {
        // Widened about its centre without animation, so the spring that follows only scales.
        platform::performWithoutAnimation([&] {
            setFrame(QRectF(frame.center().x() - width / 2, frame.top(), width, frame.height()));
        });
    }
    // Laying out at once elides the title to the new room before the view turns visible.
    setNeedsLayout();
    layoutIfNeeded();
    setBackgroundColor(tarsio::backgroundColor(type));
    setAlpha(1);
}

QSizeF ResultIndicatorView::sizeThatFits(const QSizeF&) const {
    // With no label or an empty title the width is zero, so the frame's own width wins in
    // updateResultViewProperties.
    if (!titleLabel_ || title_.isEmpty()) return {0, frame().height()};
    const double text = QFontMetricsF(titleLabel_->font()).horizontalAdvance(title_);
    // Rounded up so the text and the padding on both sides never fall a fraction short.
    return {std::ceil(text + 2 * kTitlePadding), frame().height()};
}

void ResultIndicatorView::layoutSubviews() {
    platform::View::layoutSubviews();
    if (!titleLabel_) return;
    // A title still wider than the room after widening is cut with an ellipsis at its end.
    const QRectF room = bounds().adjusted(kTitlePadding, 0, -kTitlePadding, 0);
    titleLabel_->setGeometry(room.toAlignedRect());
    if (!title_.isEmpty()) {
        titleLabel_->setText(
            QFontMetricsF(titleLabel_->font()).elidedText(title_, Qt::ElideRight, room.width()));
    }
}

void ResultIndicatorView::setViewAnimationPreState() {
    setTransform(platform::Transform::scale(kHiddenScale));
}

void ResultIndicatorView::setViewAnimationPostState() {
    setTransform(platform::Transform::identity());
}

void ResultIndicatorView::animateResultViewPrestationAnimation(
    ResultIndicatorType type, bool forceDiaplay, std::optional<QString> message,
    std::function<void()> dismissalCompletion) {
    // While a result is on view, a new one is dropped unless forced. A forced one is stored with
    // its completion, replacing any earlier forced one, and is played when the current dismissal
    // ends.
    if (duringAnimation()) {
        if (forceDiaplay) {
            forceDiaplayResultAnimationType_ = type;
            forcedDismissalCompletion_ = std::move(dismissalCompletion);
        }
        return;
    }
    updateResultViewProperties(type, message);
    Animator::Parameters spring;
    spring.usingSpringWithDamping = kSpringDamping;
    spring.initialSpringVelocity = kSpringVelocity;
    spring.options = platform::AnimationOption::curveLinear;
    spring.owner = this;
    // The QPointer lets the completion skip the dismissal when the view was deleted during the
    // spring.
    const QPointer<ResultIndicatorView> self(this);
    animator().animate(
        spring, [this] { setViewAnimationPreState(); }, [this] { setViewAnimationPostState(); },
        [self, completion = std::move(dismissalCompletion)](bool) {
            // With no completion, no dismissal runs: the pill stays shown and the view stays busy.
            if (self && completion)
                self->animateResultViewDismissalAnimation(kHoldDuration, completion);
        });
}

void ResultIndicatorView::animateResultViewDismissalAnimation(
    double delay, std::function<void()> dismissalCompletion) {
    Animator::Parameters shrink;
    shrink.delay = delay;
    shrink.owner = this;
    const QPointer<ResultIndicatorView> self(this);
    animator().animate(
        shrink, [this] { setViewAnimationPostState(); }, [this] { setViewAnimationPreState(); },
        [self, completion = std::move(dismissalCompletion)](bool) {
            // A deleted view still calls its completion, so the caller is not left waiting.
            if (!self) {
                if (completion) completion();
                return;
            }
            // Reset first, so duringAnimation is false and the forced result is not dropped as
            // busy.
            self->resetResultViewProperties();
            if (self->forceDiaplayResultAnimationType_) {
                const ResultIndicatorType forced = *self->forceDiaplayResultAnimationType_;
                // The stored slots are cleared before replaying, so a forced result plays once; it
                // is passed with forceDiaplay false.
                self->forceDiaplayResultAnimationType_.reset();
                auto forcedCompletion = std::move(self->forcedDismissalCompletion_);
                self->forcedDismissalCompletion_ = {};
                self->animateResultViewPrestationAnimation(forced, false, std::nullopt,
                                                           std::move(forcedCompletion));
            }
            // The completion of the dismissed result runs after the forced one has started.
            if (completion) completion();
        });
}

}  // namespace tarsio
