#pragma once

// What the question popup decides once its countdown has ended, and the sounds it plays: kept as
// functions of the view model and the count so that they are tested without a screen.
//
// The sound files come from the host application's bundle (platform::Bundle::main()), not the
// library's: a file the host does not ship gives no address, and that sound is skipped.

#include <tarsio/quiz/result_indicator_type.h>

#include <QString>
#include <QUrl>

#include <optional>

namespace tarsio {

class QuestionViewModel;

// A sound resource of the host's bundle.
struct QuizSound {
    const char* name;
    const char* extension;

    // The file's address, or none when the host's bundle lacks it.
    std::optional<QUrl> url() const;
};

namespace quizsounds {
inline constexpr QuizSound click{"click", "mp3"};
inline constexpr QuizSound correct{"correct", "wav"};
inline constexpr QuizSound wrong{"wrong", "wav"};
inline constexpr QuizSound missedAnswer{"wrong", "wav"};
inline constexpr QuizSound extraLife{"extra_live", "wav"};
inline constexpr QuizSound ticktock{"ticktock", "wav"};
inline constexpr QuizSound ringBell{"timesup", "mp3"};
}  // namespace quizsounds

// The sound for a countdown value: the tick-tock, repeating until replaced, at exactly 3; the
// time's-up bell, once, at exactly 0; nothing otherwise (what plays goes on).
struct CountdownSound {
    std::optional<QUrl> url;
    int numberOfLoop = 0;
    bool operator==(const CountdownSound&) const = default;
};
CountdownSound countdownSound(double timerCurrentCount);

// The sound of a result kind: correct, wrong (incorrect and missed) and extra life; none for the
// other kinds.
std::optional<QUrl> resultSoundUrl(ResultIndicatorType type);

// The popup's rows: three, whatever the question holds.
inline constexpr int kQuestionRowCount = 3;

// The banner kind for the popup's state. In the question perspective with no time left it is
// the time's-up banner. Otherwise it follows the states the view model gives the question's
// choices and the `rowCount` rows (not the rows on screen, so a question with fewer than three
// choices still shows its real result, and one whose right answer stands past the rows shown
// judges the user's pick wrong): a right choice gives `correct`; a right answer not chosen gives
// `incorrect`, `missed` or `extraLife` by the view model's life flags; a row without a choice,
// with no right answer at all, gives `disabled`; else `none`.
ResultIndicatorType resultViewState(const QuestionViewModel& viewModel, double timerCurrentCount,
                                    int rowCount = kQuestionRowCount);

}  // namespace tarsio
