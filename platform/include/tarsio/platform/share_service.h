#pragma once

// Public API: a host application includes this header.

#include <tarsio/platform/view.h>

#include <QStringList>
#include <QUrl>

#include <functional>


namespace tarsio::platform {

class Label;

class Control;

// What the user did with a share sheet.
enum class ShareOutcome { cancelled, copied, opened };

// The share sheet. The default presentation is `ShareSheet`, a bottom sheet inside the app's
// window. A host with a real share sheet, or a test, replaces the presenter.
class ShareService {
public:
    using Completion = std::function<void(ShareOutcome)>;
    // Shows `items` over `parent` and calls `done` once with the outcome.
    using Presenter = std::function<void(const QStringList& items, QWidget* parent, Completion done)>;

    static ShareService& shared();

    // Shares the items (texts; addresses as text) over `parent`, in the window that holds it (the
    // key window when `parent` is null). `completion` runs once; with no window to show the sheet
    // in, at once, with `cancelled`.
    void share(const QStringList& items, QWidget* parent, Completion completion = {});

    // An empty presenter restores the default sheet.
    void setPresenter(Presenter presenter);

private:
    ShareService() = default;
    Presenter presenter_;
};

// The default share sheet: over a dimmed backdrop, a card rises from the bottom edge of the window
// with the shared text (plain text, up to four lines), then Copy (the whole text, to the
// pasteboard), Open (the first http or https address in the items, in the browser; disabled when
// there is none) and Cancel. A tap on the backdrop cancels. The outcome is told once, when the
// sheet has slid away; the sheet then deletes itself.
class ShareSheet : public View {
    Q_OBJECT
public:
    using Completion = ShareService::Completion;

    explicit ShareSheet(const QStringList& items, QWidget* parent = nullptr);
    ~ShareSheet() override;

    // Covers `host` (usually the window) and slides the card up; `done` gets the outcome.
    void present(View* host, Completion done);
    // Slides the card away, then tells the outcome.
    void dismiss(ShareOutcome outcome);

    QString text() const { return text_; }
    // The address Open would open; invalid when there is none.
    QUrl link() const { return link_; }
    ShareOutcome outcome() const { return outcome_; }

    View* card() const { return card_; }
    Control* copyButton() const { return copy_; }
    Control* openButton() const { return open_; }
    Control* cancelButton() const { return cancel_; }

    // How Open opens the link (QDesktopServices by default); tests replace it.
    static void setLinkOpener(std::function<bool(const QUrl&)> opener);

protected:
    void layoutSubviews() override;

private:
    QRectF cardFrame() const;

    QString text_;
    QUrl link_;
    ShareOutcome outcome_ = ShareOutcome::cancelled;
    Completion done_;
    bool shown_ = false;
    bool dismissing_ = false;
    double cardHeight_ = 0;
    View* backdrop_ = nullptr;
    View* card_ = nullptr;
    View* preview_ = nullptr;
    Label* label_ = nullptr;
    View* actions_ = nullptr;
    View* separator_ = nullptr;
    View* cancelGroup_ = nullptr;
    Control* copy_ = nullptr;
    Control* open_ = nullptr;
    Control* cancel_ = nullptr;
};

}  // namespace tarsio::platform
