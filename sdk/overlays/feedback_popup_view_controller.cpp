#include <tarsio/overlays/feedback_popup_view_controller.h>
#include <tarsio/overlays/popup_panel.h>

#include "layout_view.h"
#include "wrapping_label.h"

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/screen.h>

#include <QChildEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace tarsio {

using platform::View;

namespace {
constexpr double kSideMargin = 32;  // between the bubble and the screen's sides
// On a phone narrower than this the margin halves, so a long message takes a line less and the
// bubble keeps clear of more of the screen.
constexpr double kNarrowPhone = 375;
constexpr double kNarrowSideMargin = 16;
constexpr double kVerticalMargin = 48;
constexpr double kPaddingX = 18;  // between the bubble's edge and its text
constexpr double kPaddingY = 12;
constexpr double kCornerRadius = 14;
constexpr double kFontSize = 15;
constexpr double kPanelGap = 16;  // between the bubble and a bottom panel's card beneath it
// Opaque: a later toast over an earlier one hides it whole.
const QColor kBubbleColor{0x1C, 0x1C, 0x1E};

// The top edge, in `view`'s coordinates, of the highest bottom-panel card shown beside the toast
// on its screen (the card at rest: its frame, not where its slide-in draws it), if there is one.
std::optional<double> topOfBottomPanels(const View& view) {
    const View* toast = view.superview();
    const View* screen = toast ? toast->superview() : nullptr;
    if (screen == nullptr) return std::nullopt;
    std::optional<double> top;
    for (QWidget* sibling : screen->subviews()) {
        const auto* panel = qobject_cast<const PopupPanel*>(sibling);
        if (panel == nullptr || panel->isHidden()) continue;
        const double panelTop = panel->frame().top() - toast->frame().top() - view.frame().top();
        top = top ? std::min(*top, panelTop) : panelTop;
    }
    return top;
}

// Lays the toast out again whenever a bottom panel comes, goes, moves or is resized on the screen
// the toast is shown on, so the bubble keeps clear of a panel opened while it is up.
//
// Its events come also from widgets being destroyed (a window closed with a toast over an open
// panel tears down the screen, the panel and the toast together): inside ~QWidget a view is no
// longer a View, so the guarded pointers are of QWidget, compared as they are and cast back to a
// View only by qobject_cast, which answers null for a view half torn down.
class PanelWatcher : public QObject {
public:
    explicit PanelWatcher(View* layoutView) : QObject(layoutView), layoutView_(layoutView) {}

    // Watches `screen` from now on (once; a later screen replaces the earlier one).
    void watch(View* screen) {
        if (screen == screen_.data()) return;
        if (screen_) screen_->removeEventFilter(this);
        screen_ = screen;
        if (screen == nullptr) return;
        screen->installEventFilter(this);
        for (QWidget* sibling : screen->subviews()) watchPanel(sibling);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ChildAdded:
            case QEvent::ChildRemoved:
                if (watched != screen_.data()) break;
                if (event->type() == QEvent::ChildAdded)
                    watchPanel(static_cast<QChildEvent*>(event)->child());
                relayout();
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                if (watched != screen_.data()) relayout();
                break;
            default:
                break;
        }
        return false;
    }

private:
    void watchPanel(QObject* child) {
        if (qobject_cast<PopupPanel*>(child) != nullptr) child->installEventFilter(this);
    }
    void relayout() {
        if (auto* view = qobject_cast<View*>(layoutView_.data())) view->setNeedsLayout();
    }

    QPointer<QWidget> layoutView_;
    QPointer<QWidget> screen_;
};

}  // namespace

void Ui::FeedbackPopupView::setupUi(BackgroundPopupView* root) {
    backdropView = root;
    auto* label = new overlays_detail::WrappingLabel();
    label->setObjectName(QStringLiteral("messageLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(platform::Fonts::font(QStringLiteral("Circular-Medium"), kFontSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    messageLabel = label;

    auto* bubble = new View();
    bubbleView = bubble;
    auto watcher = std::make_shared<QPointer<PanelWatcher>>();
    auto* frame = overlays_detail::fillWithLayout(root, [bubble, label, watcher](View& view) {
        if (*watcher) (*watcher)->watch(view.superview() ? view.superview()->superview() : nullptr);
        const QRectF bounds = view.bounds();
        const double side = bounds.width() < kNarrowPhone ? kNarrowSideMargin : kSideMargin;
        const double maxTextWidth = std::max(0.0, bounds.width() - 2 * (side + kPaddingX));
        const double textWidth =
            std::min(maxTextWidth, static_cast<double>(label->sizeHint().width()));
        const double maxTextHeight =
            std::max(0.0, bounds.height() - 2 * (kVerticalMargin + kPaddingY));
        const double textHeight = std::min(maxTextHeight, label->textHeight(textWidth));
        const QSizeF size(std::ceil(textWidth) + 2 * kPaddingX, textHeight + 2 * kPaddingY);
        double top = (bounds.height() - size.height()) / 2;
        // A bottom panel open on the screen (the promo codes, the chat, the catalog) keeps its
        // title and content in view: the bubble rises above the panel's card when there is room
        // for it there. Over a panel that fills the screen it stays in the middle.
        if (const auto panelTop = topOfBottomPanels(view)) {
            const double highest = kVerticalMargin;
            const double lowest = *panelTop - kPanelGap - size.height();
            if (top > lowest && lowest >= highest) top = lowest;
        }
        bubble->setFrame(QRectF(QPointF((bounds.width() - size.width()) / 2, top), size));
        label->setGeometry(
            QRectF(kPaddingX, kPaddingY, size.width() - 2 * kPaddingX, textHeight).toRect());
    });
    layoutView = frame;
    *watcher = new PanelWatcher(frame);
    bubble->setObjectName(QStringLiteral("bubbleView"));
    frame->addSubview(bubble);
    bubble->addSubview(label);
    platform::performWithoutAnimation([&] {
        root->setBackgroundColor(Qt::transparent);
        bubble->setBackgroundColor(kBubbleColor);
        bubble->setCornerRadius(kCornerRadius);
        // A toast informs; it never takes the touch meant for the screen beneath.
        frame->setUserInteractionEnabled(false);
    });
}

FeedbackPopupViewController::FeedbackPopupViewController(QObject* parent)
    : platform::ViewController(parent) {}

FeedbackPopupViewController::~FeedbackPopupViewController() = default;

void FeedbackPopupViewController::loadView() {
    auto* root = new BackgroundPopupView();
    root->setFrame(QRectF(QPointF(0, 0), platform::Screen::main().size()));
    ui_.setupUi(root);
    setView(root);
    setMessageLabel(ui_.messageLabel);
}

void FeedbackPopupViewController::setMessage(std::optional<QString> message) {
    message_ = std::move(message);
    showMessage();
}

void FeedbackPopupViewController::setMessageLabel(platform::TextLabel* label) {
    messageLabel_ = label;
    showMessage();
}

void FeedbackPopupViewController::showMessage() {
    if (!messageLabel_) return;
    messageLabel_->setText(platform::shownText(message_.value_or(QString())));
    if (ui_.layoutView) ui_.layoutView->setNeedsLayout();
}

void FeedbackPopupViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    QPointer<FeedbackPopupViewController> self(this);
    platform::Scheduler::main().after(
        kDisplayDuration,
        [self] {
            if (self) self->willMove(nullptr);
            if (self && self->viewIfLoaded()) self->viewIfLoaded()->removeFromSuperview();
            if (self) self->removeFromParent();
        },
        this);
}

FeedbackPopupViewController* Toast::show(platform::ViewController* parent, const QString& text) {
    if (parent == nullptr || !parent->isViewLoaded()) return nullptr;
    auto* toast = new FeedbackPopupViewController();
    toast->setMessage(text);
    parent->addChild(toast);
    toast->view()->setFrame(parent->view()->bounds());
    parent->view()->addSubview(toast->view());
    toast->didMove(parent);
    return toast;
}

}  // namespace tarsio
