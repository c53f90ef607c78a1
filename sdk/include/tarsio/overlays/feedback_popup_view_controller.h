#pragma once

#include <tarsio/platform/label.h>
#include <tarsio/platform/view_controller.h>

#include <QLabel>
#include <QPointer>
#include <QString>

#include <optional>

namespace tarsio {

class BackgroundPopupView;

namespace Ui {
// The interface file "FeedbackPopupView": over a backdrop that lets every touch through, a dark
// rounded bubble in the middle of the screen with one message in white, or just above a bottom
// panel's card open on the screen when the middle lies inside the card. The bubble is as wide as
// its text needs, at most the screen's width less its margins, and as high as the wrapped text,
// at most the screen's height less its margins.
struct FeedbackPopupView {
    BackgroundPopupView* backdropView = nullptr;
    platform::View* layoutView = nullptr;  // places the bubble; relaid when the text changes
    platform::View* bubbleView = nullptr;
    platform::TextLabel* messageLabel = nullptr;

    void setupUi(BackgroundPopupView* root);
};
}  // namespace Ui

// A short message over a screen: a child controller whose view covers its parent's view and that
// removes itself 3.0 s after it appeared. It never takes a touch. Toast::show (below) puts one up:
//
//     Toast::show(screen, QStringLiteral("Code copied to the clipboard"));
//
// The message is plain text; a long one wraps and never makes the bubble larger than the screen.
// A toast whose parent is destroyed first goes with it, and its removal then does nothing.
class FeedbackPopupViewController : public platform::ViewController {
    Q_OBJECT

public:
    // Seconds from the toast's appearance to its removal.
    static constexpr double kDisplayDuration = 3.0;

    explicit FeedbackPopupViewController(QObject* parent = nullptr);
    ~FeedbackPopupViewController() override;

    // Put into the label whenever both are there, whichever comes first; no message clears it.
    const std::optional<QString>& message() const { return message_; }
    void setMessage(std::optional<QString> message);
    // The outlet; the interface file connects it while the view loads.
    platform::TextLabel* messageLabel() const { return messageLabel_; }
    void setMessageLabel(platform::TextLabel* label);

    // Schedules the removal, 3.0 s from now. Changing the message later does not move it.
    void viewDidAppear(bool animated) override;

protected:
    void loadView() override;

private:
    void showMessage();

    std::optional<QString> message_;
    QPointer<platform::TextLabel> messageLabel_;
    Ui::FeedbackPopupView ui_;
};

// The library's toast in one call.
class Toast {
public:
    // Shows `text` in a new FeedbackPopupViewController, a child of `parent` whose view covers
    // `parent`'s and lies above everything in it (a bottom panel included), and returns it; nothing
    // (nullptr) without a parent or before the parent's view has loaded.
    static FeedbackPopupViewController* show(platform::ViewController* parent, const QString& text);
};

}  // namespace tarsio
