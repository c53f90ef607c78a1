#pragma once

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/view_controller.h>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

#include <functional>

namespace tarsio {

class BackAlertButton;
class CloseButton;
class LiveIndicatorView;

namespace Ui {
// The interface file "NoLiveShowController": on the page, a little above its middle, the grey
// "LIVE" badge; under it the message, centred and wrapped; under that the back button; the close
// button in the top right corner below the status bar.
struct NoLiveShowController {
    CloseButton* closeButton = nullptr;
    LiveIndicatorView* liveView = nullptr;
    platform::TextLabel* textLabel = nullptr;
    BackAlertButton* backButton = nullptr;

    void setupUi(platform::View* root);
};
}  // namespace Ui

// The screen that says no live show is on: an offline "LIVE" badge, a message, a back button and
// a close button on a white page. It has no logic beyond its look; the entry object pushes it on
// the library's navigation container and hands it one callback per button:
//
//     auto* screen = new NoLiveShowController();
//     screen->loadViewIfNeeded();
//     navigation->push(screen, true);
//     screen->setOnCloseTapped([weak] { ... dismiss the library ... });
//     screen->setOnBackTapped([weak] { ... dismiss the library ... });
//
// `config` is a plain value applied when the view loads; a later change shows at the next
// configure(). The message is plain text.
class NoLiveShowController : public platform::ViewController {
    Q_OBJECT

public:
    struct Configuration {
        struct FontSet {
            QFont text = platform::Fonts::font(QStringLiteral("Circular-Regular"), 16);
            QFont liveButton = platform::Fonts::font(QStringLiteral("Circular-Medium"), 20);
            QFont backButton = platform::Fonts::font(QStringLiteral("Circular-Medium"), 14);
            bool operator==(const FontSet&) const = default;
        };
        QColor backgroundColor = Qt::white;
        QColor tintColor = Qt::black;  // the message and the back button
        // Carried for callers; the badge keeps its fixed grey look.
        QColor liveColor = Qt::white;
        QString text = QStringLiteral("No live show is broadcasting now.");
        platform::StatusBarStyle preferredStatusBarStyle = platform::StatusBarStyle::automatic;
        FontSet fonts;
        bool operator==(const Configuration&) const = default;
    };

    // The badge's look on this screen: a larger grey dot on a light grey, half-clear pill.
    static constexpr double kLiveDotSize = 12;
    static constexpr double kLiveInsetVertical = 7;
    static constexpr double kLiveInsetHorizontal = 11;
    static constexpr double kLiveSpacing = 7;
    static constexpr double kBackButtonCornerRadius = 8;

    explicit NoLiveShowController(QObject* parent = nullptr);
    ~NoLiveShowController() override;

    // The outlets, built when the view loads.
    CloseButton* closeButton() const { return ui_.closeButton; }
    LiveIndicatorView* liveView() const { return ui_.liveView; }
    platform::TextLabel* textLabel() const { return ui_.textLabel; }
    BackAlertButton* backButton() const { return ui_.backButton; }

    // The buttons' tap callbacks (the view must be loaded).
    std::function<void()> onCloseTapped() const;
    void setOnCloseTapped(std::function<void()> callback);
    std::function<void()> onBackTapped() const;
    void setOnBackTapped(std::function<void()> callback);

    // A plain value: a change takes effect at the next configure().
    Configuration config;
    // Applies `config` to the loaded view (nothing before the view has loaded).
    virtual void configure();

    platform::StatusBarStyle preferredStatusBarStyle() const override;
    void viewDidLoad() override;

protected:
    void loadView() override;
    // The badge offline, with the screen's insets and spacing.
    virtual void setupLiveView();

private:
    Ui::NoLiveShowController ui_;
};

}  // namespace tarsio
