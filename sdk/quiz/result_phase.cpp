/*
 * Chooses the quiz phase's sounds and its result state. The sounds are a bundle file's URL, the
 * countdown sound for a timer value and the sound for a result type. The result type comes from
 * the states of the question's choices and from the user's lives.
 */
#include <tarsio/quiz/result_phase.h>

#include <tarsio/platform/bundle.h>
#include <tarsio/quiz/question_view_model.h>

#include <algorithm>
#include <vector>

namespace tarsio {

// A bundle URL that is invalid or empty gives no sound.
std::optional<QUrl> QuizSound::url() const {
    const QUrl address =
        platform::Bundle::main().url(QString::fromLatin1(name), QString::fromLatin1(extension));
    if (!address.isValid() || address.isEmpty()) return std::nullopt;
    return address;
}

CountdownSound countdownSound(double timerCurrentCount) {
    // Only exact values match: 3 starts the tick-tock looping until stopped (-1), and 0 rings the
    // bell once. Any other count, such as 2.5, gives an empty CountdownSound.
    if (timerCurrentCount == 3) return {quizsounds::ticktock.url(), -1};
    if (timerCurrentCount == 0) return {quizsounds::ringBell.url(), 0};
    return {};
}

std::optional<QUrl> resultSoundUrl(ResultIndicatorType type) {
    switch (type) {
        case ResultIndicatorType::correct:
            return quizsounds::correct.url();
        case ResultIndicatorType::incorrect:
            return quizsounds::wrong.url();
        case ResultIndicatorType::missed:
            return quizsounds::missedAnswer.url();
        case ResultIndicatorType::extraLife:
            return quizsounds::extraLife.url();
        // The types timesUp, disabled, none, consensus and the rest play nothing.
        default:
            return std::nullopt;
    }
}

ResultIndicatorType resultViewState(const QuestionViewModel& viewModel, double timerCurrentCount,
                                    int rowCount) {
    // From the question's perspective, a timer at or below zero gives timesUp before any choice is
    // looked at.
    if (viewModel.isQuestionPerspective() && timerCurrentCount <= 0)
        return ResultIndicatorType::timesUp;

    // Every choice counts, also one past the rows shown: the user's pick is judged against the
    // question's right answer wherever it stands. A row without a choice is disabled.
    const int judged = std::max(rowCount, viewModel.numberOfChoices());
    std::vector<ChoiceTableViewCellState> states;
    for (int row = 0; row < judged; ++row) states.push_back(viewModel.getState(row));
    const auto any = [&](ChoiceTableViewCellState state) {
        return std::ranges::find(states, state) != states.end();
    };

    // The order decides: a right pick wins over everything, then a right answer left unpicked,
    // then a disabled row.
    if (any(ChoiceTableViewCellState::selectedRight)) return ResultIndicatorType::correct;
    if (any(ChoiceTableViewCellState::unselectedRight)) {
        // With extra lives allowed and a life or an extra life left, the result is missed or
        // incorrect according to whether the user missed the answer.
        if (viewModel.isAllowedUsingExtraLife() &&
            (viewModel.userHasLife() || viewModel.userHasExtraLife())) {
            return viewModel.isUserMissedAnswer() ? ResultIndicatorType::missed
                                                  : ResultIndicatorType::incorrect;
        }
        // Otherwise a life still held reports extraLife.
        if (viewModel.userHasLife()) return ResultIndicatorType::extraLife;
        if (viewModel.userHasNoLife() && viewModel.isUserMissedAnswer())
            return ResultIndicatorType::missed;
        if (viewModel.userHasNoLife()) return ResultIndicatorType::incorrect;
        // A right answer left unpicked, with neither life state set, shows nothing.
        return ResultIndicatorType::none;
    }
    if (any(ChoiceTableViewCellState::disabled)) return ResultIndicatorType::disabled;
    return ResultIndicatorType::none;
}

}  // namespace tarsio
