#pragma once

// Small pieces the quiz's views share.

#include <tarsio/platform/audio_player.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/text_lines.h>

#include "foundation/logging.h"

#include <QColor>
#include <QDebug>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace tarsio::quizviews {

inline void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A plain-text label that wraps its text over up to `maxLines` lines, as many as its height holds
// whole, the last one ended by an ellipsis when the text does not fit, the block centred
// vertically. A QLabel would clip a long answer mid-letter on one line, or cut a wrapped one
// through a line.
class LinesLabel : public QLabel, public platform::ShowsTextLines {
public:
    explicit LinesLabel(int maxLines, QWidget* parent = nullptr)
        : QLabel(parent), maxLines_(maxLines) {
        setTextFormat(Qt::PlainText);
    }

    // The lines shown at the label's size.
    [[nodiscard]] platform::TextLines shownLines() const override {
        if (text().isEmpty() || width() <= 0 || height() <= 0) return {};
        return platform::layOutText(text(), font(), QSizeF(size()), maxLines_,
                                    (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        platform::drawTextLines(painter, shownLines());
    }

private:
    int maxLines_;
};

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
