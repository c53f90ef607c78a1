#include <tarsio/platform/view_controller.h>

#include "scaled_window.h"
#include "touch_routing.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarsio::platform::internal {

namespace {

// Room the window manager takes around a window: the title bar and the borders, in pixels.
constexpr int kFrameHeight = 48;
constexpr int kFrameWidth = 16;
constexpr double kSmallestScale = 0.1;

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

ScaledWindowView::~ScaledWindowView() { release(); }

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

void ScaledWindowView::hideEvent(QHideEvent* event) {
    QGraphicsView::hideEvent(event);
    if (!isVisible() && window_ && window_->isVisible()) window_->hide();
}

}  // namespace tarsio::platform::internal
