// The question popup's sounds: one player, each new sound stopping the one before.
#include <tarsio/quiz/question_view_controller.h>

#include "quiz_view_helpers.h"

namespace tarsio {

CountdownSound QuestionViewController::countdownSound() const {
    return tarsio::countdownSound(timerCurrentCount_);
}

std::optional<QUrl> QuestionViewController::resultSoundUrl() const {
    return tarsio::resultSoundUrl(resultViewState());
}

void QuestionViewController::playSoundEffect(const std::optional<QUrl>& url, int numberOfLoops) {
    // No address: what plays goes on.
    if (!url) return;
    // Covered by a screen pushed over the show (the host's product page): the countdown and the
    // result go on in silence, over somebody else's screen.
    const platform::AppearanceState state = appearanceState();
    if (state != platform::AppearanceState::appeared &&
        state != platform::AppearanceState::appearing) {
        return;
    }
    quizviews::playSound(soundEffectAudioPlayer_, *url, numberOfLoops);
}

void QuestionViewController::deallocateAudioPlayers() {
    soundEffectAudioPlayer_.reset();
}

}  // namespace tarsio
