#pragma once

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/view_controller.h>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <functional>

namespace tarsio {

class CloseButton;
class RetryAlertButton;

namespace Ui {
// The interface file "NetworkErrorController": the root view is the dimmed backdrop; in it the
// rounded card (contentView) holds the close button in its top right corner and, centred below
// one another, the header, the wrapped explanatory text and the retry button.
struct NetworkErrorController {
    CloseButton* closeButton = nullptr;
    platform::TextLabel* headerLabel = nullptr;
    platform::TextLabel* textLabel = nullptr;
    platform::View* contentView = nullptr;
    RetryAlertButton* retryButton = nullptr;

    void setupUi(platform::View* root);
    // The card's height at `width`, from its texts (the card has no height of its own).
    [[nodiscard]] double heightForWidth(double width) const;
};
}  // namespace Ui

// A "Connection Error" card over another screen, with a retry and a close button. It is not
// presented modally: the controller becomes a child of the host and its root view, a backdrop
// that dims the whole host (config.backgroundColor) and takes its touches, is placed in the host's
// view above everything there, popups and panels included, and stays above what the host shows
// later. The opaque card (contentView) sits in it 12 points from either side and on the host's
// vertical centre, as high as its content (at most the host's height less a margin; the text
// wraps and is cut off beyond that).
//
//     auto* card = NetworkErrorController::presentPopup(screen, true);
//     card->setOnRetryTapped([weak = QPointer(card), retry] {
//         if (weak) weak->dismissPopup(true, retry);
//     });
//
// The close button closes the card (animated) unless onCloseTapped is set to something else.
// Texts are plain text.
class NetworkErrorController : public platform::ViewController {
    Q_OBJECT

public:
    struct Configuration {
        struct FontSet {
            QFont header = platform::Fonts::systemFont(17, QFont::Bold);
            QFont text = platform::Fonts::systemFont(17, QFont::Normal);
            QFont button = platform::Fonts::systemFont(14, QFont::Bold);
            bool operator==(const FontSet&) const = default;
        };
        // The backdrop that dims the host around the card.
        QColor backgroundColor = QColor(0, 0, 0, 77);  // black, alpha 0.3
        QColor tintColor = Qt::white;
        QString header = QStringLiteral("Connection Error");
        QString text = QStringLiteral("Please check your network connectivity and try again");
        platform::StatusBarStyle preferredStatusBarStyle = platform::StatusBarStyle::lightContent;
        FontSet fonts;
        // The card itself: opaque, so what lies under it never shows through its texts.
        QColor cardColor = QColor(34, 34, 38);
        bool operator==(const Configuration&) const = default;
    };

    // Seconds of the fade in and out.
    static constexpr double kFadeDuration = 0.25;
    // Between the card and the host view's sides.
    static constexpr double kSideMargin = 12;

    explicit NetworkErrorController(QObject* parent = nullptr);
    ~NetworkErrorController() override;

    // Shows a new card over `host` (a card already there goes at once, without a fade), fading it
    // in when `animated`; returns its controller, whose view is loaded.
    static NetworkErrorController* presentPopup(platform::ViewController* host, bool animated);
    // Closes the host's card, if it has one (otherwise the completion does not run).
    static void dismissPopup(platform::ViewController* host, bool animated,
                             std::function<void()> completion = {});
    // Fades the card out when `animated` (whether or not the fade finishes), takes it out of the
    // host and the controller out of its parent, then runs the completion.
    virtual void dismissPopup(bool animated, std::function<void()> completion = {});

    // The outlets, built when the view loads.
    CloseButton* closeButton() const { return ui_.closeButton; }
    platform::TextLabel* headerLabel() const { return ui_.headerLabel; }
    platform::TextLabel* textLabel() const { return ui_.textLabel; }
    platform::View* contentView() const { return ui_.contentView; }
    RetryAlertButton* retryButton() const { return ui_.retryButton; }

    // The buttons' tap callbacks (the view must be loaded).
    std::function<void()> onCloseTapped() const;
    void setOnCloseTapped(std::function<void()> callback);
    std::function<void()> onRetryTapped() const;
    void setOnRetryTapped(std::function<void()> callback);

    // A plain value: a change takes effect at the next configure().
    Configuration config;
    virtual void configure();

    platform::StatusBarStyle preferredStatusBarStyle() const override;
    void viewDidLoad() override;

protected:
    void loadView() override;

private:
    // Puts the card at its place in the host's view (again when the host is resized).
    void placeCard();

    Ui::NetworkErrorController ui_;
    QPointer<platform::View> hostView_;
    QPointer<QObject> hostWatcher_;  // places the card when the host is resized
    QPointer<QObject> topWatcher_;   // keeps the card above what the host shows later
};

}  // namespace tarsio
