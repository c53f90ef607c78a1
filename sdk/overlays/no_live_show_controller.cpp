/*
 * Builds a full-screen page that says no live show is on. It has an offline badge above the
 * middle, a wrapped message under it, a back button under that and a close button at the top
 * right. setupUi creates the subviews inside a layout view that places them from the bounds on
 * every pass. viewDidLoad first sets the badge up as offline, with its insets and spacing, and
 * then configure applies the colours, fonts and text. The close and back actions go straight onto
 * the buttons, so they can be set only once the view is loaded.
 */
#include <tarsio/overlays/no_live_show_controller.h>

#include "layout_view.h"
#include "wrapping_label.h"

#include <tarsio/core/extensions.h>
#include <tarsio/platform/animation.h>
#include <tarsio/platform/screen.h>
#include <tarsio/uikit/alert_button.h>
#include <tarsio/uikit/close_button.h>
#include <tarsio/uikit/indicator_view.h>

#include <algorithm>

namespace tarsio {

using overlays_detail::WrappingLabel;
using platform::View;

namespace {
constexpr double kBadgeAboveCentre = 80;  // the badge's centre above the page's middle
constexpr double kTextGap = 20;           // between the badge and the message
constexpr double kTextMargin = 40;        // the message's side margins
constexpr double kButtonGap = 28;         // between the message and the back button
constexpr QSizeF kBackSize{148, 40};
constexpr double kCloseSize = 44;
constexpr double kCloseMargin = 8;
// The badge's fixed colours here: a light grey pill, half clear, and grey text.
constexpr auto kLiveBackgroundHex = "e4e4e4";
constexpr double kLiveBackgroundAlpha = 0.5;
constexpr unsigned kLiveTint = 0xA1A1A1;
}  // namespace

void Ui::NoLiveShowController::setupUi(View* root) {
    auto* close = new CloseButton();
    close->setObjectName(QStringLiteral("closeButton"));
    auto* live = new LiveIndicatorView();
    live->setObjectName(QStringLiteral("liveView"));
    auto* text = new WrappingLabel();
    text->setObjectName(QStringLiteral("textLabel"));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* back = new BackAlertButton();
    back->setObjectName(QStringLiteral("backButton"));
    closeButton = close;
    liveView = live;
    textLabel = text;
    backButton = back;
    platform::performWithoutAnimation([&] {
        // Their sizes, as the file gives them: the buttons round their corners from these.
        back->setFrame(QRectF(QPointF(0, 0), kBackSize));
        close->setFrame(QRectF(0, 0, kCloseSize, kCloseSize));
    });

    // Worked example for 390x844 bounds and an 80x28 badge: the badge is at (155, 328) and ends at
    // 356. The message starts at 376 and is 310 wide. The back button is at x 121, y 356 + 20 +
    // textHeight + 28.
    auto* frame = overlays_detail::fillWithLayout(root, [=](View& view) {
        const QRectF bounds = view.bounds();
        const double top = platform::Screen::main().safeAreaInsets().top;
        close->setFrame(QRectF(bounds.width() - kCloseMargin - kCloseSize, top + kCloseMargin,
                               kCloseSize, kCloseSize));
        // An empty size makes the badge report its own natural size.
        const QSizeF badge = live->sizeThatFits({});
        live->setFrame(QRectF(QPointF((bounds.width() - badge.width()) / 2,
                                      bounds.center().y() - kBadgeAboveCentre - badge.height() / 2),
                              badge));
        const double width = std::max(0.0, bounds.width() - 2 * kTextMargin);
        // The back button is placed from this unrounded height, while the label itself gets
        // rounded integer geometry.
        const double textHeight = text->textHeight(width);
        text->setGeometry(
            QRectF(kTextMargin, live->frame().bottom() + kTextGap, width, textHeight).toRect());
        back->setFrame(QRectF(QPointF((bounds.width() - kBackSize.width()) / 2,
                                      live->frame().bottom() + kTextGap + textHeight + kButtonGap),
                              kBackSize));
    });
    frame->addSubview(live);
    frame->addSubview(text);
    frame->addSubview(back);
    frame->addSubview(close);
}

NoLiveShowController::NoLiveShowController(QObject* parent) : platform::ViewController(parent) {}

NoLiveShowController::~NoLiveShowController() = default;

void NoLiveShowController::loadView() {
    auto* root = new View(QRectF(QPointF(0, 0), platform::Screen::main().size()));
    ui_.setupUi(root);
    setView(root);
}

void NoLiveShowController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // The badge has to be loaded and switched to offline before configure restyles it.
    setupLiveView();
    configure();
}

// Loads the badge's contents first, then switches it to offline and sets the four insets of its
// stack view and their spacing. A missing badge trips the assertion in debug builds and otherwise
// leaves the badge untouched.
void NoLiveShowController::setupLiveView() {
    LiveIndicatorView* live = ui_.liveView;
    Q_ASSERT_X(live, "NoLiveShowController", "the interface file connects the live badge");
    if (live == nullptr) return;
    live->loadIfNeeded();
    live->offline();
    live->stackViewTopConstraint()->setConstant(kLiveInsetVertical);
    live->stackViewBottomConstraint()->setConstant(kLiveInsetVertical);
    live->stackViewLeftConstraint()->setConstant(kLiveInsetHorizontal);
    live->stackViewRightConstraint()->setConstant(kLiveInsetHorizontal);
    live->setStackViewSpacing(kLiveSpacing);
}

void NoLiveShowController::configure() {
    // Does nothing until the view is loaded. The message text is set as given, without the
    // shownText step the network-error card uses.
    View* root = viewIfLoaded();
    if (root == nullptr) return;
    platform::performWithoutAnimation([&] { root->setBackgroundColor(config.backgroundColor); });

    ui_.textLabel->setText(config.text);
    ui_.textLabel->setFont(config.fonts.text);
    QPalette palette = ui_.textLabel->palette();
    palette.setColor(QPalette::WindowText, config.tintColor);
    ui_.textLabel->setPalette(palette);

    // The title and the rest stay as the button's class set them.
    ui_.backButton->updateConfig([&](AlertButton::Configuration& c) {
        c.font = config.fonts.backButton;
        c.tintColor = config.tintColor;
    });
    ui_.backButton->setCornerRadius(kBackButtonCornerRadius);
    // Lays the button out now, so the new radius and config take effect at once.
    ui_.backButton->layoutIfNeeded();

    // Redraws the dot at the new size, in the offline grey setupLiveView() gave it.
    ui_.liveView->updateConfig([&](IndicatorView::Configuration& c) {
        c.backgroundColor =
            core::colorFromHex(QString::fromLatin1(kLiveBackgroundHex), kLiveBackgroundAlpha);
        c.tintColor = core::colorFromRGB(kLiveTint);
        c.imageSize = kLiveDotSize;
        c.font = config.fonts.liveButton;
    });
    // Runs the layout function again, because the message and the badge's font and dot size change
    // their sizes.
    root->setNeedsLayout();
}

std::function<void()> NoLiveShowController::onCloseTapped() const {
    // Returns an empty function until the view is loaded and the button exists.
    return ui_.closeButton ? ui_.closeButton->onTapped : nullptr;
}

void NoLiveShowController::setOnCloseTapped(std::function<void()> callback) {
    Q_ASSERT_X(ui_.closeButton, "NoLiveShowController", "load the view before setting callbacks");
    if (ui_.closeButton) ui_.closeButton->onTapped = std::move(callback);
}

std::function<void()> NoLiveShowController::onBackTapped() const {
    return ui_.backButton ? ui_.backButton->onTapped : nullptr;
}

void NoLiveShowController::setOnBackTapped(std::function<void()> callback) {
    // The assertion only fires in debug builds; in a release build a callback set before loading
    // is dropped.
    Q_ASSERT_X(ui_.backButton, "NoLiveShowController", "load the view before setting callbacks");
    if (ui_.backButton) ui_.backButton->onTapped = std::move(callback);
}

platform::StatusBarStyle NoLiveShowController::preferredStatusBarStyle() const {
    return config.preferredStatusBarStyle;
}

}  // namespace tarsio
