#include <tarsio/platform/view_controller.h>

#include "scaled_window.h"
#include "touch_routing.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace tarsio::platform::internal {

namespace {

// Room the window manager takes around a window: the title bar and the borders, in pixels.
constexpr int kFrameHeight = 48;
constexpr int kFrameWidth = 16;
constexpr double kSmallestScale = 0.1;
// The view is the window's frame and nothing more: a style sheet around it (a host's rules for
// QFrame or QWidget) would give it a border, padding or a background that cut the window; its
// own sheet comes before any other and says none.
constexpr char kViewBox[] =
    "QGraphicsView { background: black; border: none; padding: 0px; margin: 0px; }";

// Draws the window as its own render, made at its own size and laid on the view scaled down,
// rather than letting the scene paint it under the view's scale: a view drawn through a graphics
// effect (cut to rounded corners, under a transform or an alpha, with a shadow) is cut by a clip
// the scale throws off otherwise. The render is kept between paints, so that each paint renders
// only what changed.
class RenderedWindowProxy : public QGraphicsProxyWidget {
public:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
        QWidget* shown = widget();
        if (!shown) return;
        const QRect exposed = option->exposedRect.toAlignedRect() & shown->rect();
        if (exposed.isEmpty()) return;
        const double ratio = painter->device()->devicePixelRatioF();
        const QSize pixels = (QSizeF(shown->size()) * ratio).toSize();
        if (render_.size() != pixels || render_.devicePixelRatio() != ratio) {
            render_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            render_.setDevicePixelRatio(ratio);
        }
        {
            QPainter clear(&render_);
            clear.setCompositionMode(QPainter::CompositionMode_Source);
            clear.fillRect(exposed, Qt::transparent);
        }
        shown->render(&render_, exposed.topLeft(), QRegion(exposed), QWidget::DrawChildren);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(
            QRectF(exposed), render_,
            QRectF(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio));
    }

private:
    QImage render_;
};

}  // namespace

bool hasDisplay() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

double fittingScale(const QSizeF& size, const QRect& available) {
    if (size.isEmpty() || available.isEmpty()) return 1;
    const double byHeight = (available.height() - kFrameHeight) / size.height();
    const double byWidth = (available.width() - kFrameWidth) / size.width();
    return std::clamp(std::min(byHeight, byWidth), kSmallestScale, 1.0);
}

ScaledWindowView::ScaledWindowView(Window& window, double scale)
    : scale_(scale), window_(&window) {
    auto* scene = new QGraphicsScene(this);
    proxy_ = new RenderedWindowProxy();
    proxy_->setWidget(&window);
    scene->addItem(proxy_);
    setScene(scene);
    setTransform(QTransform::fromScale(scale, scale));
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QString::fromLatin1(kViewBox));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                   QPainter::TextAntialiasing);
    setBackgroundBrush(Qt::black);
    setSceneRect(QRectF(QPointF(0, 0), window.size()));
    setFixedSize(static_cast<int>(std::ceil(window.width() * scale)),
                 static_cast<int>(std::ceil(window.height() * scale)));
    setWindowTitle(window.windowTitle());
    ensureTouchRouting();  // installed first, so that this filter sees the view's mouse first
    qApp->installEventFilter(this);
}

ScaledWindowView* ScaledWindowView::drawScaled(Window& window, double scale) {
    QWidget* parent = window.parentWidget();
    if (parent == nullptr) return new ScaledWindowView(window, scale);
    // The window's place, kept while it leaves: a graphics view draws only a parentless widget.
    auto* stack = qobject_cast<QStackedWidget*>(parent);
    const int page = stack != nullptr ? stack->indexOf(&window) : -1;
    const bool current = stack != nullptr && stack->currentWidget() == &window;
    QLayout* layout = stack == nullptr ? parent->layout() : nullptr;
    std::unique_ptr<QWidget> spot;
    if (layout != nullptr) {
        spot = std::make_unique<QWidget>();
        if (std::unique_ptr<QLayoutItem>(layout->replaceWidget(&window, spot.get())) == nullptr) {
            spot.reset();  // the window is placed by its geometry, not by the layout
            layout = nullptr;
        }
    }
    const QRect geometry = window.geometry();
    const bool visible = !window.isHidden();
    window.setParent(nullptr);
    auto* view = new ScaledWindowView(window, scale);
    if (stack != nullptr && page >= 0) {
        stack->insertWidget(page, view);
        if (current) stack->setCurrentWidget(view);
    } else if (layout != nullptr) {
        delete layout->replaceWidget(spot.get(), view);
    } else {
        view->setParent(parent);
        view->move(geometry.topLeft());
        view->setVisible(visible);
    }
    // The host's layouts ask their sizes again: before the host's window is first shown they
    // would keep what they found with the window at its full size.
    for (QWidget* w = parent; w != nullptr; w = w->parentWidget()) {
        w->updateGeometry();
        if (QLayout* around = w->layout()) around->invalidate();
    }
    return view;
}

ScaledWindowView::~ScaledWindowView() {
    going_ = true;
    const QPointer<Window> window = window_;
    const bool embedded = isEmbedded();
    release();
    if (embedded && window) delete window.data();
}

void ScaledWindowView::release() {
    qApp->removeEventFilter(this);
    const QPointer<Window> window = std::exchange(window_, nullptr);
    if (proxy_) proxy_->setWidget(nullptr);
    if (window) window->hide();
}

bool ScaledWindowView::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched != viewport() || !window_ ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
         type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF point = mapToScene(mouse->position().toPoint());
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        QWidget* picked = window_->childAt(point.toPoint());
        pressed_ = picked ? picked : window_.data();
    } else if (!pressed_) {
        return true;  // a hover: the window's views take no hover
    }
    const QPointer<QWidget> target = pressed_;
    if (type == QEvent::MouseButtonRelease) pressed_ = nullptr;
    QMouseEvent copy(type, target->mapFrom(window_, point), point, mouse->globalPosition(),
                     mouse->button(), mouse->buttons(), mouse->modifiers(),
                     mouse->pointingDevice());
    copy.setTimestamp(mouse->timestamp());
    QApplication::sendEvent(target, &copy);
    return true;
}

void ScaledWindowView::showEvent(QShowEvent* event) {
    QGraphicsView::showEvent(event);
    // In a host's widgets the view is shown as a page comes back; the window comes back with it.
    if (isEmbedded() && window_ && !window_->isVisible()) window_->show();
}

void ScaledWindowView::hideEvent(QHideEvent* event) {
    QGraphicsView::hideEvent(event);
    if (!isVisible() && window_ && window_->isVisible()) window_->hide();
}

}  // namespace tarsio::platform::internal
