#pragma once

#include <QDialog>
#include <QStringList>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;

namespace tarsio::platform {

// What the user did with a share sheet.
enum class ShareOutcome { cancelled, copied, opened };

// The share sheet. The default presentation is `ShareDialog`: the shared text with Copy (to the
// pasteboard) and Open (the first web address in it, in the browser). A host with a real share
// sheet, or a test, replaces the presenter.
class ShareService {
public:
    using Completion = std::function<void(ShareOutcome)>;
    // Shows `items` over `parent` and calls `done` once with the outcome.
    using Presenter = std::function<void(const QStringList& items, QWidget* parent, Completion done)>;

    static ShareService& shared();

    // Shares the items (texts; addresses as text) over `parent`. `completion` runs once.
    void share(const QStringList& items, QWidget* parent, Completion completion = {});

    // An empty presenter restores the default dialog.
    void setPresenter(Presenter presenter);

private:
    ShareService() = default;
    Presenter presenter_;
};

// The default share sheet. The text is shown as plain text; Open is offered only for an http or
// https address found in the items.
class ShareDialog : public QDialog {
    Q_OBJECT
public:
    explicit ShareDialog(const QStringList& items, QWidget* parent = nullptr);

    QString text() const { return text_; }
    // The address Open would open; invalid when there is none.
    QUrl link() const { return link_; }
    ShareOutcome outcome() const { return outcome_; }

    QPushButton* copyButton() const { return copy_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* closeButton() const { return close_; }

    // How Open opens the link (QDesktopServices by default); tests replace it.
    static void setLinkOpener(std::function<bool(const QUrl&)> opener);

private:
    QString text_;
    QUrl link_;
    ShareOutcome outcome_ = ShareOutcome::cancelled;
    QLabel* label_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace tarsio::platform
