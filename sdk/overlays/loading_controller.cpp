/*
 * Builds and runs a full-screen loading screen: a logo above the middle, a spinner under it and a
 * close button at the top right. setupUi makes the three subviews and puts them in a layout view
 * whose function places them from the bounds on every pass. loadView sizes the root to the main
 * screen before setupUi runs. viewDidLoad then applies the config, starts the spinner and
 * subscribes to the app-logo notification, whose image fades in through setLogoImage. When a
 * screen pushed above it in a navigation stack hides it, the controller takes itself out of that
 * stack.
 */
#include <tarsio/overlays/loading_controller.h>

#include "layout_view.h"

#include <tarsio/core/base_view.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/screen.h>
#include <tarsio/platform/transition.h>
#include <tarsio/uikit/close_button.h>
#include <tarsio/uikit/loader_view.h>

#include <QPointer>

namespace tarsio {

using platform::View;

namespace {
constexpr QSizeF kLogoSize{200, 88};
constexpr double kLogoAboveCentre = 60;  // the logo's centre above the screen's middle
constexpr double kSpinnerSize = 36;
constexpr double kSpinnerGap = 32;  // between the logo and the spinner
constexpr double kCloseSize = 44;
constexpr double kCloseMargin = 8;
}  // namespace

void Ui::LoadingController::setupUi(View* root) {
    auto* logo = new core::ImageView();
    logo->setObjectName(QStringLiteral("logoView"));
    auto* loader = new LoaderView();
    loader->setObjectName(QStringLiteral("loaderView"));
    auto* close = new CloseButton();
    close->setObjectName(QStringLiteral("closeButton"));
    // The ui members are set here, before any layout, so the accessors and configure can reach the
    // subviews as soon as setupUi returns.
    logoView = logo;
    loaderView = loader;
    closeButton = close;
    // Worked example for 390x844 bounds: the logo centre is (195, 362), so the logo frame is (95,
    // 318, 200, 88). The spinner is at x 177, y 406 + 32 = 438. The close button is at x 390 - 8 -
    // 44 = 338, y top + 8.
    auto* frame = overlays_detail::fillWithLayout(root, [logo, loader, close](View& view) {
        const QRectF bounds = view.bounds();
        // The inset is read from the main screen on every pass, not from the view, so the close
        // button clears the status area even in a view that does not touch the top.
        const double top = platform::Screen::main().safeAreaInsets().top;
        const QPointF logoCentre(bounds.center().x(), bounds.center().y() - kLogoAboveCentre);
        logo->setFrame(
            QRectF(logoCentre - QPointF(kLogoSize.width(), kLogoSize.height()) / 2, kLogoSize));
        // This depends on the logo frame set just above, so the logo has to be placed first.
        loader->setFrame(QRectF(bounds.center().x() - kSpinnerSize / 2,
                                logo->frame().bottom() + kSpinnerGap, kSpinnerSize, kSpinnerSize));
        close->setFrame(QRectF(bounds.width() - kCloseMargin - kCloseSize, top + kCloseMargin,
                               kCloseSize, kCloseSize));
    });
    // The subviews go into the layout view, not the root, so that its layout function is what
    // places them.
    frame->addSubview(logo);
    frame->addSubview(loader);
    frame->addSubview(close);
}

LoadingController::LoadingController(QObject* parent) : platform::ViewController(parent) {}

// The observer exists only once viewDidLoad has run, so this removal is skipped for a controller
// whose view never loaded.
LoadingController::~LoadingController() {
    if (logoObserver_) platform::NotificationCenter::defaultCenter().removeObserver(*logoObserver_);
}

void LoadingController::loadView() {
    auto* root = new View(QRectF(QPointF(0, 0), platform::Screen::main().size()));
    ui_.setupUi(root);
    setView(root);
}

std::function<void()> LoadingController::onCloseTapped() const {
    // Returns an empty function until the view is loaded, because the button exists only after
    // setupUi.
    return ui_.closeButton ? ui_.closeButton->onTapped : nullptr;
}

void LoadingController::setOnCloseTapped(std::function<void()> callback) {
    // The assertion only fires in debug builds; in a release build a callback set before loading
    // is dropped.
    Q_ASSERT_X(ui_.closeButton, "LoadingController", "load the view before setting callbacks");
    if (ui_.closeButton) ui_.closeButton->onTapped = std::move(callback);
}

platform::StatusBarStyle LoadingController::preferredStatusBarStyle() const {
    return config.preferredStatusBarStyle;
}

void LoadingController::configure() {
    // Does nothing until the view is loaded. The spinner takes the tint colour both as its tint
    // and as its colour.
    View* root = viewIfLoaded();
    if (root == nullptr) return;
    platform::performWithoutAnimation([&] { root->setBackgroundColor(config.backgroundColor); });
    if (ui_.loaderView) {
        ui_.loaderView->setTintColor(config.tintColor);
        ui_.loaderView->setColor(config.tintColor);
    }
}

// A missing or null image clears the logo with an empty platform image. Any other image keeps its
// device pixel ratio.
void LoadingController::setLogoImage(const std::optional<QImage>& image, bool animated) {
    core::ImageView* logo = ui_.logoView;
    if (logo == nullptr) return;
    // The image is captured by value, so the transition can run this after the caller's reference
    // is gone.
    const auto apply = [logo, image] {
        logo->setImage(image && !image->isNull()
                           ? platform::Image::fromImage(*image, image->devicePixelRatio())
                           : platform::Image());
    };
    if (animated) {
        platform::transition(logo, platform::TransitionKind::fade, kLogoFadeDuration, apply);
    } else {
        apply();
    }
}

void LoadingController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    configure();
    Q_ASSERT_X(ui_.loaderView, "LoadingController", "the interface file connects the spinner");
    if (ui_.loaderView) ui_.loaderView->startAnimating();
    // The weak pointer makes a notification that arrives after the controller is destroyed do
    // nothing. Values that are not a non-null QImage are also ignored.
    QPointer<LoadingController> self(this);
    logoObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(core::TarsioCore::appLogoNotification),
        [self](const platform::Notification& notification) {
            const QVariant value = notification.userInfo.value(QStringLiteral("image"));
            if (!self || value.typeId() != QMetaType::QImage) return;
            const auto image = value.value<QImage>();
            if (image.isNull()) return;
            self->setLogoImage(image, true);
        });
}

void LoadingController::viewDidDisappear(bool animated) {
    platform::ViewController::viewDidDisappear(animated);
    platform::NavigationController* navigation = navigationController();
    if (navigation == nullptr) return;
    QList<platform::ViewController*> stack = navigation->viewControllers();
    // Example: with the stack [A, loading, B], index is 1, so the stack becomes [A, B], with no
    // animation.
    const qsizetype index = stack.indexOf(this);
    // Only a screen pushed above this one takes its place; a presentation over the whole stack
    // (or the stack's dismissal) leaves it where it is, to be seen again.
    if (index < 0 || index == stack.size() - 1) return;
    stack.removeAt(index);
    navigation->setViewControllers(stack, false);
}

}  // namespace tarsio
