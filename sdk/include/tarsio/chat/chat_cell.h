#pragma once

#include <tarsio/backend/response_models.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/table_view.h>

#include <QString>

#include <memory>

namespace tarsio {

namespace Ui {
// The interface file "ChatCell": the sender's name in the brand purple on the left, at the width it
// needs (at most two fifths of the row), and beside it the line itself, which wraps down to
// kMaximumLines. Both are plain text, on a clear background, so the row sits on whatever the table
// shows (the chat's white, the preview button's translucent fill).
struct ChatCell {
    platform::Label* nameLabel = nullptr;
    platform::Label* chatLabel = nullptr;

    // Text size and room around the labels: the chat's rows wrap their lines down to
    // kMaximumLines, the preview button's compact rows to two lines at most (a longer line is cut
    // there with an ellipsis), so that the newest line of a narrow preview reads whole.
    struct Metrics {
        double fontSize = 13;
        double horizontalInset = 12;
        double verticalInset = 4;
        int lines = 0;
    };
    // The lines a row of the chat takes at most: past them its line ends with an ellipsis, so that
    // no one line takes the chat from the others.
    static constexpr int kMaximumLines = 8;
    static Metrics regular() { return {13, 12, 4, kMaximumLines}; }
    static Metrics compact() { return {12, 8, 2, 2}; }
    Metrics metrics;
    // The most a row may take, in points (0: no bound): a line whose lines would make the row
    // taller shows those that fit, the last ending in an ellipsis.
    double tallest = 0;

    // Where the labels go in a row of that width, and the row's height.
    struct Geometry {
        QRectF name;
        QRectF text;
        double height = 0;
    };

    void setupUi(platform::View* root);
    void applyMetrics(const Metrics& next);
    [[nodiscard]] Geometry geometry(double width) const;
    void layout(const QRectF& bounds) const;
};
}  // namespace Ui

// One line of the chat, in the chat screen and in the chat preview button, reused under the
// identifier "ChatCell". Its height follows its text (the table measures it through sizeThatFits).
//
// Lines come from other viewers: they are shown as plain text, and one longer than
// kMaximumShownLength characters is cut there with an ellipsis, so that a hostile line cannot make
// a row thousands of lines high or stall the list while it is measured.
class ChatCell : public platform::TableViewCell {
    Q_OBJECT

public:
    static constexpr auto reuseIdentifier = "ChatCell";
    // Characters of a name or a line shown at most.
    static constexpr int kMaximumShownLength = int(platform::kMaxShownTextLength);

    explicit ChatCell(
        const QString& reuseIdentifier = QString::fromLatin1(ChatCell::reuseIdentifier),
        QWidget* parent = nullptr);

    // The compact rows of the preview button (see Ui::ChatCell).
    [[nodiscard]] bool isCompact() const;
    void setCompact(bool compact);
    // The most the row may take, in points: the height of the list that shows it, so that the
    // row reads whole wherever it is scrolled (see Ui::ChatCell::tallest). 0, no bound, until set.
    [[nodiscard]] double tallestRow() const { return ui_.tallest; }
    void setTallestRow(double height);

    [[nodiscard]] platform::Label* nameLabel() const { return ui_.nameLabel; }
    [[nodiscard]] platform::Label* chatLabel() const { return ui_.chatLabel; }

    // The name followed directly by ":" (neither for a name with nothing to show), and the line in
    // black. The user's own lines look like everyone else's: `isSelf` changes nothing.
    virtual void setMessage(const QString& name, const QString& text, bool isSelf);

    // The text as the row shows it: each of its lines trimmed and the blank ones left out (a run
    // of line breaks is one), then platform::shownText, cut before kMaximumShownLength characters
    // (never inside a character as the reader sees it) with an ellipsis.
    [[nodiscard]] static QString shownText(const QString& text);
    // The name as the row shows it: on one line, trimmed, each run of spaces and line breaks one
    // space, cut as shownText cuts.
    [[nodiscard]] static QString shownNameOf(const QString& name);
    // Whether the line has any text left to show; one that has none is not added to the chat.
    [[nodiscard]] static bool showsSomething(const ChatMessage& message);
    // A line as the chat keeps it: a name or text longer than a row can show is kept only as far
    // as the row reads it, so that a line takes a few kilobytes whatever the backend sends, and
    // the row drawn from it is the row the whole line makes (the same lines, its ellipsis in the
    // same place, at any width). Shorter ones are kept as they came.
    [[nodiscard]] static std::shared_ptr<ChatMessage> keptLine(const QString& name,
                                                               const QString& text, bool isSelf);

    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;
    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    Ui::ChatCell ui_;
};

}  // namespace tarsio
