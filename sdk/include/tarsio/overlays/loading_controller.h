#pragma once

#include <tarsio/platform/notification_center.h>
#include <tarsio/platform/view_controller.h>

#include <QColor>
#include <QImage>

#include <functional>
#include <optional>

namespace tarsio {

class CloseButton;
class LoaderView;
namespace core {
class ImageView;
}

namespace Ui {
// The interface file "LoadingController": on the page, the host application's logo a little
// above the middle, the ring spinner under it, and the close button in the top right corner below
// the status bar.
struct LoadingController {
    LoaderView* loaderView = nullptr;
    core::ImageView* logoView = nullptr;
    CloseButton* closeButton = nullptr;

    void setupUi(platform::View* root);
};
}  // namespace Ui

// The first screen of the library's flow, shown while the show is being prepared: a spinner, the
// host application's logo and a close button. It takes the logo the core library announces
// (TarsioCore::appLogoNotification, the QImage under "image") and fades it in, and it leaves its
// navigation stack as soon as a screen has been pushed over it.
//
// Use: create it, load its view (view() or loadViewIfNeeded()), set the current logo without
// animation, make it the root of a NavigationController, present that, and set onCloseTapped.
class LoadingController : public platform::ViewController {
    Q_OBJECT

public:
    struct Configuration {
        QColor backgroundColor = Qt::white;
        // The spinner's tint and drawing colour.
        QColor tintColor = Qt::black;
        platform::StatusBarStyle preferredStatusBarStyle = platform::StatusBarStyle::automatic;
        bool operator==(const Configuration&) const = default;
    };

    static constexpr double kLogoFadeDuration = 0.35;

    explicit LoadingController(QObject* parent = nullptr);
    ~LoadingController() override;

    // The outlets, built when the view loads.
    LoaderView* loaderView() const { return ui_.loaderView; }
    core::ImageView* logoView() const { return ui_.logoView; }
    CloseButton* closeButton() const { return ui_.closeButton; }

    // The close button's tap callback (the view must be loaded).
    std::function<void()> onCloseTapped() const;
    void setOnCloseTapped(std::function<void()> callback);

    // A plain value: a change takes effect at the next configure().
    Configuration config;
    // Applies `config` to the loaded view (nothing before the view has loaded).
    virtual void configure();
    // Shows the image in the logo view (none clears it); animated, the new logo fades in over
    // 0.35 s.
    virtual void setLogoImage(const std::optional<QImage>& image, bool animated);

    platform::StatusBarStyle preferredStatusBarStyle() const override;
    void viewDidLoad() override;
    // Leaves the navigation stack when a screen has been pushed over this one (not when something
    // is presented over the stack).
    void viewDidDisappear(bool animated) override;

protected:
    void loadView() override;

private:
    Ui::LoadingController ui_;
    std::optional<platform::NotificationCenter::ObserverId> logoObserver_;
};

}  // namespace tarsio
