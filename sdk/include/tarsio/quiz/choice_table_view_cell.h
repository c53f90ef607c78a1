#pragma once

// One answer row of the quiz popup: the choice text on a bordered card with a radio, a highlight
// bar inside the card, a result icon and a respondents label. It draws one of the eight row states
// (choice_state.h) from the row view model it is configured with; it never decides a state.
//
// On each configuration it redraws at once; in a result state its icon pops in 0.6 s to 0.9 s
// later (when the view model's animations are on), and 1.0 s later its bar grows to its share of
// the card over 1.0 s (the locked-in row's to the full width, the others' to 35 pt; no bar in the
// question perspective). Every press plays the host's click sound (cutting a click still sounding)
// and is reported to the delegate, whatever the state: the popup decides what a press means. When
// the popup refuses a press the row shakes its card (8 pt left, right, and a spring back; a shake
// asked for while one runs is ignored).

#include <tarsio/platform/audio_player.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/quiz/choice_state.h>
#include <tarsio/quiz/question_view_model.h>
#include <tarsio/quiz/quiz_controls.h>
#include <tarsio/uikit/base_table_view_cell.h>

#include <QPointer>

#include <memory>
#include <optional>

namespace tarsio {

namespace core {
class ImageView;
}

class ChoiceTableViewCell;

namespace Ui {
// The row prototype "ChoiceTableViewCell": the card with its bar, radio, title, respondents label
// and result icon, and a transparent button over the whole row that sends the press.
struct ChoiceTableViewCell {
    platform::View* containerView = nullptr;
    platform::View* highlightView = nullptr;
    RadioButton* radioButton = nullptr;
    platform::TextLabel* titleLabel = nullptr;
    platform::TextLabel* numberOfRespondentsLabel = nullptr;
    core::ImageView* resultIndicatorImageView = nullptr;
    platform::Control* transparentButton = nullptr;
    std::unique_ptr<LayoutConstraint> highlightViewWidthConstraint;

    void setupUi(tarsio::ChoiceTableViewCell* root);
};
}  // namespace Ui

class ChoiceTableViewCell : public BaseTableViewCell {
    Q_OBJECT

public:
    using State = ChoiceTableViewCellState;

    static constexpr auto kReuseIdentifier = "ChoiceTableViewCell";
    static constexpr double kShakeOffset = 8;           // points
    static constexpr double kShakeStepDuration = 0.15;  // seconds
    static constexpr double kShakeSpringDamping = 0.3;
    static constexpr double kShakeSpringVelocity = 10.0;
    static constexpr double kHighlightMinimumWidth = 35;  // points
    static constexpr double kHighlightDelay = 1.0;        // seconds after a configuration
    static constexpr double kHighlightDuration = 1.0;     // seconds
    static constexpr double kIconHiddenScale = 0.75;

    // A row is at least this tall, and taller where its answer needs more lines (up to
    // kTitleMaximumLines, in the script's own line height), so that answers which differ only in
    // their last words are told apart.
    static constexpr double kMinimumRowHeight = 52;  // points
    static constexpr int kTitleMaximumLines = 4;
    // The height a row `rowWidth` points wide takes for `answer` in up to `maxLines` lines (past
    // them the row ends the answer with an ellipsis), in whichever state the row is (the bold
    // face of a chosen answer, the respondents' count beside it): it never changes as the
    // question goes on.
    [[nodiscard]] static double rowHeight(const QString& answer, double rowWidth,
                                          int maxLines = kTitleMaximumLines);

    explicit ChoiceTableViewCell(QString reuseIdentifier = QString::fromLatin1(kReuseIdentifier),
                                 QWidget* parent = nullptr);
    ~ChoiceTableViewCell() override;

    // Stores the row model and the delegate, then draws the row from the model.
    void setProperties(std::shared_ptr<ChoiceViewModel> viewModel,
                       BaseTableViewCellDelegate* delegate);
    const std::shared_ptr<ChoiceViewModel>& viewModel() const { return viewModel_; }
    // The row model's state (the row must be configured).
    State state() const;
    // A selectable row becomes unselected (colours, radio and font redrawn); others stay.
    void disabledSelectable();
    void shakeDisabledChoiceTableViewCell();

    // The outlets.
    const Ui::ChoiceTableViewCell& ui() const { return ui_; }
    platform::View* containerView() const { return ui_.containerView; }
    platform::Control* transparentButton() const { return ui_.transparentButton; }

    // The player of the last click, while it lives.
    platform::AudioPlayer* selectingChoiceAudioPlayer() const {
        return selectingChoiceAudioPlayer_.get();
    }
    bool isShaking() const { return duringAnimation_; }

    void awakeFromNib();

protected:
    void layoutSubviews() override;

private:
    void setResultIndicatorImageView();
    void animateResultIndicatorImageView();
    void setHighlightSelectedChoice();
    void setContent();
    void setInterface();
    void updateHighlightViewWidht();
    void setHighlightViewWidthConstraint();
    double getHighlightWidthConstraint(double ratio) const;
    void cellDidPress();
    void checkRadioButton();
    void playSelectingChoiceSoundEffect();

    Ui::ChoiceTableViewCell ui_;
    std::unique_ptr<platform::AudioPlayer> selectingChoiceAudioPlayer_;
    bool duringAnimation_ = false;
    std::shared_ptr<ChoiceViewModel> viewModel_;
    platform::TimerHandle highlightUpdate_;
    QSizeF laidOutSize_;
};

}  // namespace tarsio
