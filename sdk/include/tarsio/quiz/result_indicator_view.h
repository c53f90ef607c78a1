#pragma once

// The quiz's result banner: a small pill inside the question popup that says what happened (time
// is up, right, wrong, ...). A request names a kind; the banner takes the kind's title and colour,
// springs in from a dot to full size over 0.3 s, stays 5.0 s, shrinks back over 0.3 s, hides and
// then runs the requester's completion: 5.6 s in all (5.0 s with animations off, when it shows at
// full size at once). Without a completion it is shown and stays.
//
// One banner at a time: a request made while one is on view is dropped, except a forced one,
// which waits and is shown, with its own completion, as soon as the banner on view has gone (whose
// completion still runs). A later forced request replaces a waiting one.
//
// The popup's interface file places the banner and builds its label (Ui::ResultIndicatorView),
// which ends with awakeFromNib(). The title keeps clear of the pill's rounded ends: a title wider
// than the pill's room widens the pill about its centre, as far as its superview leaves room (the
// popup's layout asks sizeThatFits too), and is elided only past that. Main thread only; late
// animation completions do nothing once the banner is gone.

#include <tarsio/foundation/animator.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/view.h>
#include <tarsio/quiz/result_indicator_type.h>

#include <QLabel>
#include <QPointer>

#include <functional>
#include <optional>

namespace tarsio {

class ResultIndicatorView;

namespace Ui {
// The banner's content: one centred, single-line title label filling it.
struct ResultIndicatorView {
    platform::TextLabel* titleLabel = nullptr;
    void setupUi(tarsio::ResultIndicatorView* root);
};
}  // namespace Ui

class ResultIndicatorView : public platform::View {
    Q_OBJECT

public:
    static constexpr double kHoldDuration = 5.0;  // seconds on view between spring-in and shrink
    static constexpr double kSpringDamping = 0.5;
    static constexpr double kSpringVelocity = 10;
    static constexpr double kHiddenScale = 0.01;
    // Between the title and the pill's ends, and between the pill and its superview's sides.
    static constexpr double kTitlePadding = 14;
    static constexpr double kSideMargin = 16;

    explicit ResultIndicatorView(QWidget* parent = nullptr);
    explicit ResultIndicatorView(const QRectF& frame, QWidget* parent = nullptr);
    ~ResultIndicatorView() override;

    // The title label (required); the interface file connects it.
    platform::TextLabel* titleLabel() const { return titleLabel_; }
    void setTitleLabel(platform::TextLabel* label) { titleLabel_ = label; }

    // The kind of a forced request waiting for the banner on view to go.
    const std::optional<ResultIndicatorType>& forceDiaplayResultAnimationType() const {
        return forceDiaplayResultAnimationType_;
    }

    Animator& animator() const { return Animator::shared(); }
    // A banner is on view while its title is not empty.
    bool duringAnimation() const;

    void animateResultViewPrestationAnimation(ResultIndicatorType type, bool forceDiaplay = false,
                                              std::optional<QString> message = std::nullopt,
                                              std::function<void()> dismissalCompletion = {});

    // Rounds the banner into a pill (half the shorter side, as laid out now), styles the title
    // and hides the banner.
    void awakeFromNib();

    // The pill's size for its title: the title's width with kTitlePadding at each end, at the
    // banner's height (0 wide without a title).
    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void layoutSubviews() override;

private:
    void animateResultViewDismissalAnimation(double delay,
                                             std::function<void()> dismissalCompletion);
    void setInterface();
    void resetResultViewProperties();
    void updateResultViewProperties(ResultIndicatorType type,
                                    const std::optional<QString>& message);
    void setViewAnimationPreState();
    void setViewAnimationPostState();

    QPointer<platform::TextLabel> titleLabel_;
    QString title_;  // whole; the label shows it elided where even the widest pill is too narrow
    std::optional<ResultIndicatorType> forceDiaplayResultAnimationType_;
    // The waiting forced request's completion.
    std::function<void()> forcedDismissalCompletion_;
};

}  // namespace tarsio
