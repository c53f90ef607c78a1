#pragma once

// Small pieces the quiz's views share.

#include <tarsio/platform/audio_player.h>
#include <tarsio/platform/label.h>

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

// A plain-text label that wraps its text over up to `maxLines` lines, the last one ended by an
// ellipsis when the text does not fit, the block centred vertically. A QLabel would clip a long
// answer mid-letter on one line, or cut a wrapped one through a line.
class LinesLabel : public QLabel {
public:
    explicit LinesLabel(int maxLines, QWidget* parent = nullptr)
        : QLabel(parent), maxLines_(maxLines) {
        setTextFormat(Qt::PlainText);
    }

    // The lines shown at the label's width.
    [[nodiscard]] std::vector<QString> shownLines() const {
        const QFontMetricsF metrics(font());
        const int fitting = std::max(1, static_cast<int>(height() / metrics.lineSpacing()));
        return platform::wrappedLines(text(), font(), width(), std::min(maxLines_, fitting));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (text().isEmpty()) return;
        const QFontMetricsF metrics(font());
        const std::vector<QString> lines = shownLines();
        double baseline =
            (height() - metrics.lineSpacing() * double(lines.size())) / 2 + metrics.ascent();
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        for (const QString& line : lines) {
            const QString shown = metrics.elidedText(line, Qt::ElideRight, width());
            double x = 0;
            if (alignment() & Qt::AlignHCenter)
                x = (width() - metrics.horizontalAdvance(shown)) / 2;
            painter.drawText(QPointF(x, baseline), shown);
            baseline += metrics.lineSpacing();
        }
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
