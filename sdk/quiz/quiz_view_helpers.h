#pragma once

// Small pieces the quiz's views share.

#include <tarsio/platform/audio_player.h>

#include <QColor>
#include <QDebug>
#include <QLabel>
#include <QPalette>
#include <QUrl>

#include <memory>

namespace tarsio::quizviews {

inline void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Stops what `player` plays and plays the file at `url` in a new player kept there (0 loops:
// once; -1: until stopped). A file that cannot be played is told on the console; the stopped
// player stays.
inline void playSound(std::unique_ptr<platform::AudioPlayer>& player, const QUrl& url, int loops) {
    if (player) player->stop();
    auto created = platform::AudioPlayer::create(url);
    if (!created) {
        qInfo().noquote() << created.error();
        return;
    }
    player = std::move(*created);
    player->setNumberOfLoops(loops);
    player->prepareToPlay();
    player->play();
}

}  // namespace tarsio::quizviews
