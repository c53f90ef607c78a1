#pragma once

// Small pieces the quiz's views share.

#include <tarsio/platform/audio_player.h>
#include <tarsio/platform/label.h>

#include "foundation/logging.h"

#include <QColor>
#include <QDebug>
#include <QLabel>
#include <QPalette>
#include <QUrl>

#include <memory>

namespace tarsio::quizviews {

inline void setTextColour(platform::TextLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A plain-text label that wraps its text over up to `maxLines` lines, as many as its height holds
// whole, the last one ended by an ellipsis when the text does not fit, the block centred
// vertically. A QLabel would clip a long answer mid-letter on one line, or cut a wrapped one
// through a line.
inline platform::TextLabel* makeLinesLabel(int maxLines, QWidget* parent) {
    auto* label = new platform::TextLabel(parent);
    label->setWordWrap(true);
    label->setMaximumLines(maxLines);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// Stops what `player` plays and plays the file at `url` in a new player kept there (0 loops:
// once; -1: until stopped). A file that cannot be played is told on the console; the stopped
// player stays.
inline void playSound(std::unique_ptr<platform::AudioPlayer>& player, const QUrl& url, int loops) {
    if (player) player->stop();
    auto created = platform::AudioPlayer::create(url);
    if (!created) {
        qCDebug(lcQuiz).noquote() << created.error();
        return;
    }
    player = std::move(*created);
    player->setNumberOfLoops(loops);
    player->prepareToPlay();
    player->play();
}

}  // namespace tarsio::quizviews
