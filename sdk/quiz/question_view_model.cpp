/*
 * Turns a quiz socket event into what the question card shows. Each choice gets a fresh view model
 * that shares the event and takes a state from the user's selected choice id and whether the
 * result perspective is on. The title becomes styled runs, with an extra-life line added when it
 * applies. Sponsor texts, colours and the image URL come from the question's optional sponsor. The
 * selected answer is reported to a tracking API at most once, and only after a choice has been
 * selected and the question has an id.
 */
#include <tarsio/quiz/question_view_model.h>

#include "foundation/logging.h"

#include <tarsio/foundation/brand_style.h>
#include <tarsio/foundation/localizable.h>
#include <tarsio/quiz/track_answer_selection.h>

#include <QDebug>

namespace tarsio {

namespace {

// The sponsor band's height when a sponsor exists; sponsorContainerViewHeightConstant gives 0
// otherwise.
constexpr double kSponsorContainerHeight = 51;  // points
constexpr double kTitleLineSpacing = 5.0;       // points
constexpr double kTitleLineHeightMultiple = 0.7;

// The choice at a row, when the row has one.
const Choice* choiceAt(const QuestionnaireSocketEvent& event, int index) {
    // Returns null for a missing question, a negative index or one past the end: with four
    // choices, index 4 gives null, so callers see the row as disabled or absent.
    if (!event.question || index < 0) return nullptr;
    const auto& choices = event.question->choices;
    if (static_cast<std::size_t>(index) >= choices.size()) return nullptr;
    return &choices[static_cast<std::size_t>(index)];
}

}  // namespace

// Joins the runs' texts with no separator; an empty run adds nothing.
QString AttributedText::string() const {
    QString text;
    for (const Run& run : runs) text += run.text;
    return text;
}

ChoiceViewModel::ChoiceViewModel(std::shared_ptr<QuestionnaireSocketEvent> event,
                                 std::optional<Choice> choice, int life, State state,
                                 bool isAllowedUsingExtraLife,
                                 std::optional<QString> selectedChoiceID, bool animationEnabled)
    : event_(std::move(event)),
      choice_(std::move(choice)),
      state_(state),
      life_(life),
      isAllowedUsingExtraLife_(isAllowedUsingExtraLife),
      selectedChoiceID_(std::move(selectedChoiceID)),
      animationEnabled_(animationEnabled) {}

std::optional<QString> ChoiceViewModel::answer() const {
    return choice_ ? choice_->answer : std::nullopt;
}

std::shared_ptr<Question> ChoiceViewModel::question() const {
    return event_ ? event_->question : nullptr;
}

// A missing choice or an unset flag counts as not correct.
bool ChoiceViewModel::isCorrentAnswer() const {
    return choice_ && choice_->isCorrentAnswer.value_or(false);
}

double ChoiceViewModel::respondentsRatio() const {
    const auto total = totalRespondents();
    // A total that is absent or zero gives 0 instead of dividing; 3 respondents of 12 give 0.25.
    if (!total || *total == 0) return 0;
    return static_cast<double>(numberOfRespondents_) / static_cast<double>(*total);
}

bool ChoiceViewModel::noSelectedRight() const {
    const auto q = question();
    if (!q) return true;
    const std::optional<QString> ownId = choice_ ? choice_->choiceID : std::nullopt;
    // Any correct choice whose id differs from this one's gives false. Two choices without ids
    // compare equal here, so when this choice has no id, a correct choice without an id does not
    // count.
    for (const Choice& other : q->choices) {
        if (other.isCorrentAnswer.value_or(false) && other.choiceID != ownId) return false;
    }
    return true;
}

QuestionViewModel::QuestionViewModel(std::shared_ptr<QuestionnaireSocketEvent> event,
                                     QRectF keyboardFrame, bool fromBackground,
                                     bool isAllowedUsingExtraLife, UserMode userMode,
                                     std::optional<int> timePassedFromLastViewController)
    : event_(std::move(event)),
      keyboardFrame_(keyboardFrame),
      fromBackground_(fromBackground),
      isAllowedUsingExtraLife_(isAllowedUsingExtraLife),
      userMode_(userMode),
      timePassedFromLastViewController_(timePassedFromLastViewController),
      trackAnswerSelectionKorviAPI_(std::make_unique<TrackAnswerSelectionKorviAPI>()) {
    // Checked only in debug builds; every method below dereferences event_ without a check.
    Q_ASSERT(event_);
}

QuestionViewModel::~QuestionViewModel() = default;

bool QuestionViewModel::animationEnabled() const {
    // A passed-in time wins over timePassed_; animation runs only below 1, so 0 enables it and 1
    // disables it.
    return timePassedFromLastViewController_.value_or(timePassed_) < 1;
}

std::optional<QString> QuestionViewModel::questionTitle() const {
    return event_->question ? event_->question->title : std::nullopt;
}

std::optional<std::int64_t> QuestionViewModel::bonusLife() const {
    return event_->question ? event_->question->extraLifeGiven : std::nullopt;
}

int QuestionViewModel::numberOfChoices() const {
    return event_->question ? static_cast<int>(event_->question->choices.size()) : 0;
}

QString QuestionViewModel::extraLifeGivenText() const {
    const auto given = bonusLife();
    // Empty when the user may not answer or no positive bonus is given. Otherwise a leading
    // newline puts the extra-life text on its own line below the title.
    if (!isAllowUserAnswer() || !given || *given <= 0) return {};
    return QStringLiteral("\n") +
           stringWithFormat(localized(QStringLiteral("LiveQuiz_GetExtraLife_Text")),
                            {QString::number(*given)});
}

AttributedText QuestionViewModel::questionTitleAttributedText() const {
    const BrandStyle& title = typography::liveQuestionText();
    const BrandStyle& extra = typography::liveQuestionAnswerReceiveExtraLiveText();
    AttributedText text;
    // The title and extra-life runs are always both added; the second run may be empty.
    text.runs.push_back({questionTitle().value_or(QString()), title.customFont(), title.textColor});
    text.runs.push_back({extraLifeGivenText(), extra.customFont(), extra.textColor});
    text.lineSpacing = kTitleLineSpacing;
    text.lineHeightMultiple = kTitleLineHeightMultiple;
    return text;
}

bool QuestionViewModel::isUserCorrect() const {
    // The first choice whose id matches the selection decides, and a selection that matches no
    // choice is not correct.
    if (!userSelectedChoiceId_ || !event_->question) return false;
    for (const Choice& choice : event_->question->choices) {
        if (choice.choiceID == userSelectedChoiceId_) return choice.isCorrentAnswer.value_or(false);
    }
    return false;
}

QuestionViewModel::State QuestionViewModel::getState(int choiceIndex) const {
    const Choice* choice = choiceAt(*event_, choiceIndex);
    if (!choice) return State::disabled;
    // A choice without an id is never the selected one.
    const bool selected = userSelectedChoiceId_ && choice->choiceID == userSelectedChoiceId_;
    const bool correct = choice->isCorrentAnswer.value_or(false);
    // In the result perspective, each choice shows both its correctness and whether it was
    // selected. Before that, every choice is selectable until one is picked, and then each is
    // either selected or unselected.
    if (isResultPerspective_) {
        if (selected) return correct ? State::selectedRight : State::selectedWrong;
        return correct ? State::unselectedRight : State::unselectedWrong;
    }
    if (!userSelectedChoiceId_) return State::selectable;
    return selected ? State::selected : State::unselected;
}

std::shared_ptr<ChoiceViewModel> QuestionViewModel::getChoiceViewModel(int choiceIndex) const {
    const Choice* choice = choiceAt(*event_, choiceIndex);
    if (!choice) return nullptr;
    // Builds a new model on every call, with the user's lives and the extra lives passed as one
    // sum.
    return std::make_shared<ChoiceViewModel>(event_, *choice, userLife() + extraLife(),
                                             getState(choiceIndex), isAllowedUsingExtraLife_,
                                             userSelectedChoiceId_, animationEnabled());
}

const SponserQuestion* QuestionViewModel::sponsor() const {
    if (!event_->question || !event_->question->sponser) return nullptr;
    // Points into the event's question, so it is only meaningful while that question is held.
    return &*event_->question->sponser;
}

bool QuestionViewModel::sponsorContainerViewShouldHidden() const {
    return sponsor() == nullptr;
}

double QuestionViewModel::sponsorContainerViewHeightConstant() const {
    return sponsorContainerViewShouldHidden() ? 0 : kSponsorContainerHeight;
}

std::optional<QString> QuestionViewModel::sponsorTitleText() const {
    return sponsor() ? sponsor()->title : std::nullopt;
}

std::optional<QString> QuestionViewModel::sponsorSubtitleText() const {
    return sponsor() ? sponsor()->subtitle : std::nullopt;
}

Color QuestionViewModel::sponsorTextColor() const {
    // A missing sponsor or hex string gives a clear colour, so nothing is drawn.
    if (!sponsor() || !sponsor()->titleTextColorHexString) return Color::platformClear();
    return Color::fromHexString(*sponsor()->titleTextColorHexString);
}

Color QuestionViewModel::sponsorBackgroundColor() const {
    if (!sponsor() || !sponsor()->titleBackgroundColorHexString) return Color::platformClear();
    return Color::fromHexString(*sponsor()->titleBackgroundColorHexString);
}

std::optional<QUrl> QuestionViewModel::sponsorImageURL() const {
    if (!sponsor() || !sponsor()->titleImageUrlString) return std::nullopt;
    // Strict parsing rejects malformed text, and a valid but empty URL is treated as none.
    const QUrl url(*sponsor()->titleImageUrlString, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) return std::nullopt;
    return url;
}

void QuestionViewModel::trackAnswerSelection() {
    // The flag is set only after the question id and the selection both exist, so an early call
    // leaves the report free to go out later.
    if (answerTracked_ || !event_->question) return;
    const auto& questionId = event_->question->questionID;
    if (!questionId || !userSelectedChoiceId_) return;
    answerTracked_ = true;
    const TrackAnswerSelectionGatewayModel input{*userSelectedChoiceId_, *questionId,
                                                 event_->socketId()};
    // The callback only logs the result; nothing waits on it.
    trackAnswerSelectionKorviAPI_->trackAnswerSelection(
        input, [](const TrackAnswerSelectionResult& result) {
            // The outcome is only told: the popup neither waits for it nor shows it.
            if (result) {
                qCDebug(lcQuiz).noquote() << ">>> trackAnswerSelection: success";
            } else {
                qCWarning(lcQuiz).noquote()
                    << ">>> trackAnswerSelection: failure(" + result.error().description() + u')';
            }
        });
}

}  // namespace tarsio
