#pragma once

// The logic of one live-quiz question, so that the question popup, its result phase and the choice
// rows only draw what they are told.
//
// QuestionViewModel lives as long as the popup of its question: it holds the question event (the
// question and the socket connection id), the choice the user locked in, the perspective (the
// question, then, once the countdown has ended, the result), the state of each row, and it reports
// the locked-in answer to the feature backend, at most once. ChoiceViewModel is the data of one
// row, made anew each time a row is configured.
//
// Row states: before a lock-in every row with a choice is selectable, after it no row is (the
// first choice is final); in the result perspective the rows are right or wrong, selected or not.
// Everything runs on the main thread.

#include <tarsio/backend/quiz_models.h>
#include <tarsio/backend/socket_event_models.h>
#include <tarsio/foundation/animator.h>
#include <tarsio/foundation/color.h>
#include <tarsio/quiz/choice_state.h>

#include <QFont>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarsio {

class TrackAnswerSelectionKorviAPI;

// Text in runs of one font and colour, with one paragraph style for the whole.
struct AttributedText {
    struct Run {
        QString text;
        QFont font;
        Color color;
        bool operator==(const Run&) const = default;
    };
    std::vector<Run> runs;
    double lineSpacing = 0;
    double lineHeightMultiple = 0;

    // The runs' texts, joined.
    QString string() const;
    bool operator==(const AttributedText&) const = default;
};

class ChoiceViewModel {
public:
    using State = ChoiceTableViewCellState;

    ChoiceViewModel(std::shared_ptr<QuestionnaireSocketEvent> event, std::optional<Choice> choice,
                    int life, State state, bool isAllowedUsingExtraLife,
                    std::optional<QString> selectedChoiceID, bool animationEnabled);
    virtual ~ChoiceViewModel() = default;

    const std::optional<Choice>& choice() const { return choice_; }
    State state() const { return state_; }
    // The row turns a selectable row into an unselected one through this.
    void setState(State state) { state_ = state; }
    bool animationEnabled() const { return animationEnabled_; }

    // The choice's answer text; none without a choice.
    std::optional<QString> answer() const;
    std::shared_ptr<Question> question() const;
    // The choice is marked correct (absent counts as not).
    bool isCorrentAnswer() const;

    // The quiz draws rows without extra-life colours and without respondent counts.
    bool isAllowedUsingExtraLife() const { return false; }
    QString numberOfRespondentsString() const { return {}; }
    std::optional<int> totalRespondents() const { return 1; }

    // The popup marks the locked-in row with 1, the others with 0.
    int numberOfRespondents() const { return numberOfRespondents_; }
    void setNumberOfRespondents(int count) { numberOfRespondents_ = count; }
    bool isResultPerspective() const { return isResultPerspective_; }
    void setResultPerspective(bool result) { isResultPerspective_ = result; }
    bool isQuestionPerspective() const { return !isResultPerspective_; }

    // numberOfRespondents / totalRespondents, 0 without a total: the length of the row's bar.
    double respondentsRatio() const;
    bool isUserUseExtraLife() const { return life_ > 0; }
    bool didUserAnswerWrong() const { return life_ == 0; }
    // No other choice of the question is correct (choices without ids count as one id).
    bool noSelectedRight() const;

    // The same row: the same choice.
    bool operator==(const ChoiceViewModel& other) const { return choice_ == other.choice_; }

private:
    std::shared_ptr<QuestionnaireSocketEvent> event_;
    std::optional<Choice> choice_;
    State state_;
    int life_;
    bool isAllowedUsingExtraLife_;  // kept as given; rows never use extra-life colours
    std::optional<QString> selectedChoiceID_;
    bool animationEnabled_;
    int numberOfRespondents_ = 0;
    bool isResultPerspective_ = false;
};

class QuestionViewModel {
public:
    using State = ChoiceTableViewCellState;

    // The live show screen passes the event, a zero keyboard frame, fromBackground true,
    // isAllowedUsingExtraLife true and the player mode.
    QuestionViewModel(std::shared_ptr<QuestionnaireSocketEvent> event, QRectF keyboardFrame,
                      bool fromBackground, bool isAllowedUsingExtraLife, UserMode userMode,
                      std::optional<int> timePassedFromLastViewController = std::nullopt);
    virtual ~QuestionViewModel();
    QuestionViewModel(const QuestionViewModel&) = delete;
    QuestionViewModel& operator=(const QuestionViewModel&) = delete;

    const std::shared_ptr<QuestionnaireSocketEvent>& event() const { return event_; }
    const std::shared_ptr<QuestionnaireSocketEvent>& socketEvent() const { return event_; }

    // The outcome flags the result phase reads; the same for every question (one life, an extra
    // life at hand).
    virtual int extraLife() const { return 10; }
    virtual int userLife() const { return 10; }
    virtual bool userHasExtraLife() const { return true; }
    virtual bool userHasLife() const { return false; }
    virtual bool userHasNoLife() const { return true; }
    virtual bool isUserEliminated() const { return true; }
    virtual bool isUserMissedAnswer() const { return false; }
    virtual bool isAllowUserAnswer() const { return true; }

    // True while less than a second has passed (timePassedFromLastViewController, else timePassed).
    bool animationEnabled() const;
    int timePassed() const { return timePassed_; }
    void setTimePassed(int seconds) { timePassed_ = seconds; }
    UserMode userMode() const { return userMode_; }
    bool isAllowedUsingExtraLife() const { return isAllowedUsingExtraLife_; }

    bool isResultPerspective() const { return isResultPerspective_; }
    void setResultPerspective(bool result) { isResultPerspective_ = result; }
    bool isQuestionPerspective() const { return !isResultPerspective_; }

    std::optional<QString> questionTitle() const;
    // The title and, when the question gives extra lives and answers are allowed, a line saying
    // how many.
    AttributedText questionTitleAttributedText() const;
    std::optional<std::int64_t> bonusLife() const;
    // 0 without a question.
    int numberOfChoices() const;

    double keyboardFrameHeight() const { return keyboardFrame_.height(); }
    void setKeyboardFrame(const QRectF& frame) { keyboardFrame_ = frame; }

    // The locked-in choice; the popup sets both, once, when the user picks a selectable row.
    const std::optional<QString>& userSelectedChoiceId() const { return userSelectedChoiceId_; }
    const std::optional<int>& userSelectedChoiceIndex() const { return userSelectedChoiceIndex_; }
    void setUserSelectedChoice(const QString& choiceId) { userSelectedChoiceId_ = choiceId; }
    void setUserSelectedChoiceIndex(int choiceIndex) { userSelectedChoiceIndex_ = choiceIndex; }
    // The locked-in choice is a correct one.
    virtual bool isUserCorrect() const;

    // The state of a row: disabled for a row without a choice.
    State getState(int choiceIndex) const;
    // A new row view model, or none for a row without a choice.
    std::shared_ptr<ChoiceViewModel> getChoiceViewModel(int choiceIndex) const;

    // The sponsor banner, from the question's sponsor record.
    bool sponsorContainerViewShouldHidden() const;
    double sponsorContainerViewHeightConstant() const;
    std::optional<QString> sponsorTitleText() const;
    std::optional<QString> sponsorSubtitleText() const;
    Color sponsorTextColor() const;
    Color sponsorBackgroundColor() const;
    std::optional<QUrl> sponsorImageURL() const;

    // Reports the locked-in answer to the feature backend with the event's socket id, and prints
    // the outcome. Nothing is sent without a question id or a locked-in choice, and nothing after
    // the first report: one question is answered once.
    void trackAnswerSelection();
    bool hasTrackedAnswerSelection() const { return answerTracked_; }

private:
    const SponserQuestion* sponsor() const;
    QString extraLifeGivenText() const;

    std::shared_ptr<QuestionnaireSocketEvent> event_;
    QRectF keyboardFrame_;
    bool fromBackground_ = false;  // kept as given; nothing reads it
    bool isAllowedUsingExtraLife_;
    UserMode userMode_;
    std::optional<int> timePassedFromLastViewController_;
    std::optional<QString> userSelectedChoiceId_;
    std::optional<int> userSelectedChoiceIndex_;
    std::unique_ptr<TrackAnswerSelectionKorviAPI> trackAnswerSelectionKorviAPI_;
    int timePassed_ = 0;
    bool isResultPerspective_ = false;
    bool answerTracked_ = false;
};

}  // namespace tarsio
