/*
 * Maps each result indicator type to the title and background colour of the result pill. Most
 * titles are looked up by localization key. Consensus instead shows the caller's message, and none
 * shows nothing. Colours come from the colour scheme, and several failure types share the "wrong"
 * colour.
 */
#include <tarsio/quiz/result_indicator_type.h>

#include <tarsio/foundation/color_scheme.h>
#include <tarsio/foundation/localizable.h>

namespace tarsio {

// The message is read only for consensus; an absent message there gives an empty title.
QString getTitle(ResultIndicatorType type, const std::optional<QString>& message) {
    const auto text = [](const char* key) { return localized(QString::fromLatin1(key)); };
    switch (type) {
        case ResultIndicatorType::correct:
            return text("LiveQuizResult_Correct_Text");
        case ResultIndicatorType::incorrect:
            return text("LiveQuizResult_Wrong_Text");
        case ResultIndicatorType::missed:
            return text("LiveQuizResult_Missed_Text");
        case ResultIndicatorType::extraLife:
            return text("LiveQuizResult_ExtraLife_Text");
        case ResultIndicatorType::disabled:
            return text("LiveQuiz_Eliminated_Text");
        case ResultIndicatorType::timesUp:
            return text("LiveQuiz_TimeUp_Text");
        case ResultIndicatorType::watchOnly:
            return text("LiveQuiz_Spectator_Text");
        case ResultIndicatorType::notAllowed:
            return text("LiveQuiz_NotAllow_Text");
        // An empty title makes the view's sizeThatFits return zero width, so the pill keeps its
        // own frame.
        case ResultIndicatorType::none:
            return {};
        case ResultIndicatorType::consensus:
            return message.value_or(QString());
        case ResultIndicatorType::noneConsensus:
            return text("LiveNewsResult_NotReceivedScore_Text");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return {};
}

// The types incorrect, missed, disabled and notAllowed share one colour, and none is transparent.
Color backgroundColor(ResultIndicatorType type) {
    using enum ColorScheme;
    switch (type) {
        case ResultIndicatorType::correct:
            return color(resultIndicatorViewBackgroundRight);
        case ResultIndicatorType::incorrect:
        case ResultIndicatorType::missed:
        case ResultIndicatorType::disabled:
        case ResultIndicatorType::notAllowed:
            return color(resultIndicatorViewBackgroundWrong);
        case ResultIndicatorType::extraLife:
            return color(resultIndicatorViewBackgroundExtraLife);
        case ResultIndicatorType::timesUp:
            return color(resultIndicatorViewBackgroundTimesUp);
        case ResultIndicatorType::watchOnly:
            return color(resultIndicatorViewBackgroundWatchOnly);
        case ResultIndicatorType::none:
            return Color::platformClear();
        case ResultIndicatorType::consensus:
            return color(consensusIndicatorViewBackground);
        case ResultIndicatorType::noneConsensus:
            return color(noneConsensusIndicatorViewBackground);
    }
    // Same fallback as getTitle, for a value outside the enumerators.
    return Color::platformClear();
}

}  // namespace tarsio
