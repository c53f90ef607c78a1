// The question popup's result phase: the time's-up banner, then the rows right and wrong with the
// result sound, banner and confetti, then closing.
#include <tarsio/quiz/question_view_controller.h>

#include <tarsio/quiz/result_indicator_view.h>
#include <tarsio/uikit/confetti_view.h>

#include <cmath>

namespace tarsio {

// The result kind comes from the view model and the seconds left on the countdown.
ResultIndicatorType QuestionViewController::resultViewState() const {
    return tarsio::resultViewState(*viewModel, timerCurrentCount_);
}

void QuestionViewController::showResultView(double secondsDelay,
                                            std::function<void(bool)> completion) {
    // Whole milliseconds, as the main queue counts them.
    const double delay = std::trunc(secondsDelay * 1000.0) / 1000.0;
    const QPointer<QuestionViewController> self(this);
    // If the controller is gone when the delay ends, nothing runs and the completion is never
    // called.
    platform::Scheduler::main().after(delay, [self, completion = std::move(completion)]() mutable {
        if (self) self->runResultStep(std::move(completion));
    });
}

void QuestionViewController::runResultStep(std::function<void(bool)> completion) {
    ResultIndicatorView* banner = ui_.resultContainerView;
    // Time ran out while the question was still shown. This pass switches to the result
    // perspective, then re-enters at once; the second pass takes the result branch below.
    if (!viewModel->isResultPerspective() && timerCurrentCount_ <= 0) {
        // The time's-up kind has no sound: the countdown's bell goes on.
        playSoundEffect(resultSoundUrl());
        if (!banner) {
            viewModel->setResultPerspective(true);
            showResultView(0, std::move(completion));
            return;
        }
        // The banner's completion keeps the popup until the result has been shown.
        banner->animateResultViewPrestationAnimation(
            resultViewState(), true, std::nullopt,
            [this, completion = std::move(completion)]() mutable {
                viewModel->setResultPerspective(true);
                showResultView(0, std::move(completion));
            });
        return;
    }
    // Any other call outside the result perspective does nothing, and the completion is not
    // called.
    if (!viewModel->isResultPerspective()) return;

    // Reloading configures the rows again, now under the result perspective.
    ui_.tableView->reloadData();
    startConfettiAnimation();
    playSoundEffect(resultSoundUrl());
    if (banner) {
        banner->animateResultViewPrestationAnimation(resultViewState(), false, std::nullopt,
                                                     [this] {
                                                         stopConfettiAnimation();
                                                         closePopup();
                                                     });
    } else {
        const QPointer<QuestionViewController> self(this);
        // Without a banner, the confetti stops and the popup closes after kNoBannerResultHold.
        platform::Scheduler::main().after(kNoBannerResultHold, [self] {
            if (!self) return;
            self->stopConfettiAnimation();
            self->closePopup();
        });
    }
    // Reported as soon as the result has started, before the banner finishes or the popup closes.
    if (completion) completion(true);
}

void QuestionViewController::startConfettiAnimation() {
    if (!viewModel->isUserCorrect() || !ui_.containerView) return;
    // Confetti shows only for a correct user and covers the controller's whole view.
    auto* confetti = new FlurrConfettiView(view()->bounds());
    confetti->intensity = kConfettiIntensity;
    ui_.containerView->addSubview(confetti);
    confettiView_ = confetti;
    confetti->startConfetti();
}

void QuestionViewController::stopConfettiAnimation() {
    if (confettiView_) confettiView_->stopConfetti();
    // Clearing the pointer makes a second stop do nothing.
    confettiView_ = nullptr;
}

}  // namespace tarsio
