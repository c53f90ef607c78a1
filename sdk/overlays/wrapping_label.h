#pragma once

#include <tarsio/platform/text_lines.h>

#include <QLabel>
#include <QString>

namespace tarsio::overlays_detail {

// A plain-text label for messages that come from outside (the toast, the error card): it wraps at
// word boundaries and, where a single word is wider than the line, inside the word, so no text can
// make it wider than it is given. Text taller than the label shows the lines that fit whole, the
// last ending in an ellipsis; each line is as tall as the fonts that set it (text_lines.h).
class WrappingLabel : public QLabel, public platform::ShowsTextLines {
public:
    explicit WrappingLabel(QWidget* parent = nullptr);

    // The height the whole text takes at `width` points.
    [[nodiscard]] double textHeight(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    [[nodiscard]] platform::TextLines shownLines() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarsio::overlays_detail
