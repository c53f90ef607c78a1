#pragma once

// The live-quiz question popup: the question, three choice rows and a countdown ring over the live
// show screen, one item of the screen's popup queue.
//
// Timeline (t counts from the end of the popup's show animation; the banner present; animations
// on):
//   t = 0      first tick: the label reads 10 (blank before), the ring stands at 36 degrees;
//              one tick a second after that, the ring 36 degrees further each time, full at 1
//   t = 7      3 left: the ring and label turn orange, the tick-tock starts and repeats;
//              at 3, 2, 1 and 0 the ring, fill and label pulse from 125 % back to their size
//   t = 10     0: the bell replaces the tick-tock, the rows still selectable turn unselected and
//              the locked-in answer is reported to the feature backend (once)
//   t = 10.3   the time's-up banner (5.6 s)
//   t = 15.9   the result: rows right and wrong, the result sound and banner, confetti for a right
//              answer, and the delegate hears of the locked-in choice (once, only when there is
//              one)
//   t = 21.5   the result banner has gone: the popup closes and its queue moves on
// Without a banner the result comes at t = 10.3 and the popup closes 5.0 s later; with animations
// off the time's-up banner shows from 10.3 to 15.3, the result at 15.3, closing at 20.3.
//
// The first selectable row pressed locks the answer in; pressing another row then shakes it and
// vibrates the device. The popup is shown in its parent controller's view, beneath an open bottom
// panel. It calls its queue's completion once, when it has left the screen for good (at once when
// it has no parent to show in), starts its countdown once and reports the answer at most once,
// even when a pushed screen covers it and it is shown again. Main thread only.

#include <tarsio/backend/quiz_models.h>
#include <tarsio/backend/socket_event_models.h>
#include <tarsio/foundation/keyboard_support.h>
#include <tarsio/foundation/weak_delegate.h>
#include <tarsio/overlays/popup_controller.h>
#include <tarsio/overlays/popup_view_controller.h>
#include <tarsio/platform/audio_player.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/quiz/question_view_model.h>
#include <tarsio/quiz/quiz_controls.h>
#include <tarsio/quiz/result_phase.h>
#include <tarsio/uikit/base_table_view_cell.h>
#include <tarsio/uikit/confetti_view.h>

#include <QLabel>
#include <QPointer>
#include <QSizeF>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tarsio {

namespace core {
class ImageView;
}

class QuestionViewController;
class ResultIndicatorView;
class ZelCircularProgress;

// The popup's report of the locked-in choice, once the result is on screen. The popup holds its
// delegate weakly: a destroyed delegate reads as none.
class QuestionViewControllerDelegate : public virtual WeaklyReferenced {
public:
    // `choiceIndex` is the 0-based row, `choice` its choice, `event` the question's event.
    virtual void userDidSelectedChoice(int choiceIndex, const Choice& choice,
                                       const std::shared_ptr<QuestionnaireSocketEvent>& event) = 0;
};

namespace Ui {
// The interface file "ZenaroQuestion": the dimming overlay, and the card with the countdown (ring,
// coloured fill, count), the title, the table of rows and the result banner.
struct ZenaroQuestion {
    platform::View* overlayView = nullptr;
    platform::View* containerView = nullptr;
    // The question: as many whole lines as its box holds, the last cut with an ellipsis.
    platform::Label* titleLabel = nullptr;
    QPointer<ResultIndicatorView> resultContainerView;  // may be absent
    platform::TableView* tableView = nullptr;
    platform::View* timerProgressFillView = nullptr;
    // The count; it sits in its own view so that it can pulse with the ring.
    platform::TextLabel* timerProgressLabel = nullptr;
    platform::View* timerProgressLabelView = nullptr;
    ZelCircularProgress* timerProgressBar = nullptr;
    core::ImageView* appLogoImageView = nullptr;
    std::unique_ptr<LayoutConstraint> timerProgressLineConstraint;
    std::unique_ptr<LayoutConstraint> tableViewHeightConstraint;
    std::unique_ptr<LayoutConstraint> containerViewConterVerticalConstraint;
    // From time-up on the card has a band for the result banner below the answers; before, the
    // card ends below them.
    bool showsResultBanner = false;

    void setupUi(platform::View* root);
    // Places the card and its content for the root's size and the constraints.
    void layout(platform::View* root);
    // The table's and the question's widths on a screen `width` points wide.
    [[nodiscard]] static double tableWidth(double width);
    [[nodiscard]] static double titleWidth(double width);
    // The height the question and the table share on a screen `height` points high: what the
    // card may take of it, less the ring, the gaps and the result banner's band.
    [[nodiscard]] static double textRoom(double height);
};
}  // namespace Ui

class QuestionViewController : public PopUpViewController,
                               public PopupView,
                               public BaseTableViewCellDelegate,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public KeyboardNotificationSupport {
    Q_OBJECT

public:
    static constexpr double timerMaxCount = 11.0;
    static constexpr int kRowCount = kQuestionRowCount;
    // The least height of a row and of the table of kRowCount rows; a row whose answer needs more
    // lines is taller (ChoiceTableViewCell::rowHeight), and the card with it.
    static constexpr double kRowHeight = 52;  // points
    static constexpr double kTableHeight = kRowHeight * kRowCount;
    static constexpr double kTickInterval = 1.0;  // seconds
    static constexpr double kPulseScale = 1.25;
    static constexpr double kPulseDuration = 0.875;     // seconds
    static constexpr double kPulseFromCount = 3;        // the last seconds pulse
    static constexpr double kNoBannerResultHold = 5.0;  // seconds the result shows without a banner
    static constexpr float kConfettiIntensity = 0.5f;

    // A popup held the way its queue holds it: destroying the last reference deletes it later,
    // unless its parent controller already did.
    static std::shared_ptr<QuestionViewController> make();

    explicit QuestionViewController(QObject* parent = nullptr);
    ~QuestionViewController() override;

    // Set before display. The view model is required from then on.
    std::shared_ptr<QuestionViewModel> viewModel;
    QPointer<platform::ViewController> parentController;
    QuestionViewControllerDelegate* delegate() const;
    void setDelegate(QuestionViewControllerDelegate* delegate);

    // PopupView: shows the popup in the parent controller's view (beneath an open bottom panel)
    // and keeps `completion` for when it has gone.
    void display(std::function<void()> completion) override;
    // Removes the popup from its parent; the result phase calls it when the result has gone.
    void closePopup();
    // The interface file's close action.
    void dismiss();
    using PopUpViewController::dismiss;

    // The countdown's state.
    double timerCurrentCount() const { return timerCurrentCount_; }
    bool isCounting() const { return timer_.isActive(); }
    // The colour of the current count, and the ring's angle for it, in degrees.
    Color progressColor() const;
    double currentAngle() const;

    // The result phase (question_result_view.cpp): one step, `secondsDelay` from now; `completion`
    // runs with true when the result is on screen.
    void showResultView(double secondsDelay, std::function<void(bool)> completion = {});
    ResultIndicatorType resultViewState() const;

    // The sounds (question_sound_effects.cpp).
    CountdownSound countdownSound() const;
    std::optional<QUrl> resultSoundUrl() const;
    void playSoundEffect(const std::optional<QUrl>& url, int numberOfLoops = 0);
    void deallocateAudioPlayers();
    platform::AudioPlayer* soundEffectAudioPlayer() const { return soundEffectAudioPlayer_.get(); }

    FlurrConfettiView* confettiView() const { return confettiView_; }
    const Ui::ZenaroQuestion& ui() const { return ui_; }

    bool prefersStatusBarHidden() const override { return true; }

    // Lifecycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    using PopUpViewController::viewDidAppear;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Rows.
    int numberOfRows(platform::TableView& table) override;
    platform::TableViewCell* cellForRow(platform::TableView& table, int row) override;
    std::optional<double> heightForRow(platform::TableView& table, int row) override;
    void didSelectTableViewCell(BaseTableViewCell* cell) override;

    // Keyboard hooks: the view model keeps the keyboard's frame.
    void keyboardWillShow(const QRectF& frame) override;
    void keyboardWillHide(const QRectF& frame) override;

protected:
    QObject* keyboardNotificationOwner() override { return this; }
    QWidget* keyboardRootView() override { return view(); }

private:
    bool shouldStartTimer();
    void setTimerCurrentCount();
    void startTimer();
    void timerDidSchedule();
    void vibrateDevice();
    void updateTimerProgressBarColor();
    void updateTimerLabel();
    void updateTimerProgressLine();
    void updateTimerIndicatorAnimation();
    void setupInterface();
    void disabledSelectableCells();
    platform::TableViewCell* getChoiceTableViewCell(platform::TableView& table, int row);
    void handleSelectingChoice(BaseTableViewCell* cell, int row);
    void reportSelectedChoice();
    void showResultBannerBand();
    // Gives each row the height its answer takes in the table on a screen of that size, in as
    // many lines as leave the question its own, and the table the sum of them.
    void fitRowsTo(const QSizeF& screen);
    void completeDisplay();
    // Stops the countdown and the sound and lets the queue move on.
    void finish();
    void startConfettiAnimation();
    void stopConfettiAnimation();
    void runResultStep(std::function<void(bool)> completion);

    Ui::ZenaroQuestion ui_;
    std::array<double, kRowCount> rowHeights_{};  // 0: not measured yet
    std::optional<QSizeF> rowsFittedTo_;          // the screen the rows were measured for
    QPointer<FlurrConfettiView> confettiView_;
    platform::TimerHandle timer_;
    double timerCurrentCount_ = timerMaxCount;
    std::function<void()> displayCompletion_;
    WeakDelegate<QuestionViewControllerDelegate> delegate_;
    std::unique_ptr<platform::AudioPlayer> soundEffectAudioPlayer_;
    bool interfaceSetUp_ = false;
    bool countdownStarted_ = false;
    bool displayCompleted_ = false;
    bool choiceReported_ = false;
    bool closing_ = false;
};

}  // namespace tarsio
