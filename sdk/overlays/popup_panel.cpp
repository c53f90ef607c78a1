#include <tarsio/overlays/popup_panel.h>

#include "layout_view.h"

#include <tarsio/platform/animation.h>

#include <QPainterPath>

#include <algorithm>

namespace tarsio {

using LayoutView = overlays_detail::LayoutView<>;
using platform::View;

namespace {
// The grab handle and the strip it sits in, above the content area.
constexpr QSizeF kHandleSize{36, 5};
constexpr double kHandleTop = 6;
const QColor kHandleColor{0xD1, 0xD1, 0xD6};
}  // namespace

void Ui::PopupPanel::setupUi(View* root) {
    // Fills the card and places the body in it.
    auto* frame = new LayoutView();
    frame->setObjectName(QStringLiteral("cardFrame"));
    auto* body = new LayoutView(frame);
    body->setObjectName(QStringLiteral("roundView"));
    handleView = new View(body);
    handleView->setObjectName(QStringLiteral("handleView"));
    contentView = new View(body);
    contentView->setObjectName(QStringLiteral("contentView"));
    roundView = body;
    platform::performWithoutAnimation([&] {
        frame->setBackgroundColor(Qt::transparent);
        body->setBackgroundColor(Qt::white);
        body->setClipsToBounds(true);
        handleView->setBackgroundColor(kHandleColor);
        handleView->setCornerRadius(kHandleSize.height() / 2);
        handleView->setUserInteractionEnabled(false);
        contentView->setBackgroundColor(Qt::transparent);
    });

    // The body reaches one corner radius below the card, where the card cuts it off: only the top
    // corners show rounded, as on a sheet standing on the bottom edge of the screen.
    frame->layout = [body](LayoutView& view) {
        const QRectF bounds = view.bounds();
        body->setFrame(
            QRectF(0, 0, bounds.width(), bounds.height() + tarsio::PopupPanel::kCornerRadius));
    };
    View* handle = handleView;
    View* content = contentView;
    body->layout = [handle, content](LayoutView& view) {
        const QRectF bounds = view.bounds();
        const double visibleHeight = bounds.height() - tarsio::PopupPanel::kCornerRadius;
        handle->setFrame(
            QRectF(QPointF((bounds.width() - kHandleSize.width()) / 2, kHandleTop), kHandleSize));
        content->setFrame(QRectF(0, tarsio::PopupPanel::kContentTop, bounds.width(),
                                 std::max(0.0, visibleHeight - tarsio::PopupPanel::kContentTop)));
    };
    core::addSubviewAndFit(root, frame, 0);
}

PopupPanel::PopupPanel(QWidget* parent) : core::BaseXibView(parent) {}

PopupPanel::~PopupPanel() = default;

bool PopupPanel::buildXib(View* content) {
    ui_.setupUi(content);
    // The shadow is the card's shape, given at each layout of the card: its top corners rounded,
    // its bottom square where the card cuts the body off. A known shape is blurred once per size,
    // where the shadow of what the card holds would be drawn and blurred again at every change of
    // its content (a chat line).
    auto* card = static_cast<LayoutView*>(ui_.roundView->superview());
    card->layout = [this, placeBody = std::move(card->layout)](LayoutView& view) {
        placeBody(view);
        const QRectF bounds = view.bounds();
        if (bounds.isEmpty()) {
            if (shadowPath()) setShadowPath(std::nullopt);
            return;
        }
        const QRectF body(0, 0, bounds.width(), bounds.height() + kCornerRadius);
        const double radius = std::min({kCornerRadius, body.width() / 2, body.height() / 2});
        QPainterPath rounded;
        rounded.addRoundedRect(body, radius, radius);
        QPainterPath within;
        within.addRect(QRectF(QPointF(0, 0), bounds.size()));
        const QPainterPath shape = rounded.intersected(within);
        if (shadowPath() != shape) setShadowPath(shape);
    };
    return true;
}

void PopupPanel::viewDidLoad() {
    core::BaseXibView::viewDidLoad();
    platform::performWithoutAnimation([this] {
        setBackgroundColor(Qt::transparent);
        ui_.roundView->setCornerRadius(kCornerRadius);
        setShadowRadius(kShadowRadius);
        setShadowOpacity(kShadowOpacity);
        setShadowOffset(kShadowOffset);
        setShadowColor(Qt::black);
    });
}

void PopupPanel::setContentView(QWidget* view) {
    loadIfNeeded();
    core::addSubviewAndFit(ui_.contentView, view, 0);
}

BackgroundPopupView::BackgroundPopupView(QWidget* parent) : View(parent) {}

BackgroundPopupView::~BackgroundPopupView() = default;

bool BackgroundPopupView::pointInside(const QPointF& point) const {
    for (QWidget* child : subviews()) {
        if (child->isHidden()) continue;
        if (auto* view = qobject_cast<View*>(child)) {
            if (!view->isUserInteractionEnabled()) continue;
            if (view->pointInside(platform::mapPoint(point, this, view))) return true;
        } else if (!child->testAttribute(Qt::WA_TransparentForMouseEvents) &&
                   child->geometry().contains(point.toPoint())) {
            return true;
        }
    }
    return false;
}

}  // namespace tarsio
