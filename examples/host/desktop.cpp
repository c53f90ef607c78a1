#include "desktop.h"

#include "host_app.h"
#include "screen_probe.h"

#include <tarsio/catalog/catalog_controller.h>
#include <tarsio/chat/chat_input_field.h>
#include <tarsio/chat/chat_text_button.h>
#include <tarsio/liveshow/indicator_view.h>
#include <tarsio/liveshow/like_button.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/overlays/no_live_show_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/share_service.h>
#include <tarsio/platform/text_field.h>
#include <tarsio/quiz/choice_table_view_cell.h>
#include <tarsio/show/live_commerce_session.h>
#include <tarsio/uikit/cachable_image_view.h>
#include <tarsio/uikit/close_button.h>
#include <tarsio/uikit/round_button.h>

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>
#include <QTextStream>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tarsio::demo {

namespace {

// Room the window manager takes around a window: the title bar and the borders.
constexpr int kFrameHeight = 48;
constexpr int kFrameWidth = 16;
constexpr int kPollMilliseconds = 150;

// The view a phone window too large for the screen is drawn in, scaled down. It gives the window
// back when it goes, since the host owns it.
//
// The mouse. The window's views take touches by their own hit testing, from mouse events that
// reach widgets of the window; the graphics view would hand its mouse events to whatever widget Qt
// picks under the point, through the scene. So the view's own mouse events are taken first (an
// application-wide filter, installed after the window's touch routing, sees them before it) and
// sent to the window instead, at the point of the window under the mouse.
class ScaledPhoneView : public QGraphicsView {
public:
    ScaledPhoneView(platform::Window& window, double scale) : window_(&window) {
        auto* scene = new QGraphicsScene(this);
        proxy_ = scene->addWidget(&window);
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
        { platform::TapGestureRecognizer routing; }  // the touch routing is installed by now
        qApp->installEventFilter(this);
    }
    ~ScaledPhoneView() override {
        qApp->removeEventFilter(this);
        if (proxy_) proxy_->setWidget(nullptr);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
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
        QPointer<QWidget> target = pressed_;
        if (type == QEvent::MouseButtonRelease) pressed_ = nullptr;
        QMouseEvent copy(type, target->mapFrom(window_, point), point, mouse->globalPosition(),
                         mouse->button(), mouse->buttons(), mouse->modifiers(),
                         mouse->pointingDevice());
        copy.setTimestamp(mouse->timestamp());
        QApplication::sendEvent(target, &copy);
        return true;
    }

private:
    QPointer<platform::Window> window_;
    QPointer<QGraphicsProxyWidget> proxy_;
    QPointer<QWidget> pressed_;
};

QString describeAt(const DesktopWindow& desktop, platform::Window& window, const QString& key,
                   QWidget* widget) {
    if (!isTouchable(window, widget)) return {};
    const QPoint point =
        desktop.displayPoint(widget->mapTo(&window, QPointF(widget->rect().center())));
    return QStringLiteral(" %1=%2,%3").arg(key).arg(point.x()).arg(point.y());
}

QString quoted(QString text) {
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1Char('\'')) +
           QLatin1Char('"');
}

}  // namespace

double fittingScale(const QSizeF& phone, const QRect& available) {
    if (phone.isEmpty() || available.isEmpty()) return 1;
    const double byHeight = (available.height() - kFrameHeight) / phone.height();
    const double byWidth = (available.width() - kFrameWidth) / phone.width();
    return std::clamp(std::min(byHeight, byWidth), 0.1, 1.0);
}

DesktopWindow::DesktopWindow(HostApp& app, double scale) : app_(app) {
    if (scale < 1) view_ = std::make_unique<ScaledPhoneView>(app.window(), scale);
    app.window().makeKeyAndVisible();
    if (view_) view_->show();
    // Escape closes what is on top (HostApp::closeTopmost); Ctrl+Q closes the window, which
    // quits, as the window manager's close button does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), topLevel());
    escape->setContext(Qt::ApplicationShortcut);
    connect(escape, &QShortcut::activated, this, [this] { app_.closeTopmost(); });
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), topLevel());
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, [this] { topLevel()->close(); });
}

DesktopWindow::~DesktopWindow() = default;

QWidget* DesktopWindow::topLevel() const {
    return view_ ? static_cast<QWidget*>(view_.get()) : &app_.window();
}

QPoint DesktopWindow::displayPoint(const QPointF& windowPoint) const {
    const QPointF logical =
        view_ ? QPointF(view_->viewport()->mapToGlobal(view_->mapFromScene(windowPoint)))
              : app_.window().mapToGlobal(windowPoint);
    const QWindow* native = topLevel()->windowHandle();
    return (logical * (native ? native->devicePixelRatio() : 1.0)).toPoint();
}

void DesktopWindow::printScreens() {
    poll_.setInterval(kPollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, [this] {
        const QString now = describe();
        // Printed once it has stood still for a poll: not every step of an animation.
        if (now == seen_ && now != printed_) {
            printed_ = now;
            QTextStream(stdout) << "Screen: " << now << Qt::endl;
        }
        seen_ = now;
    });
    poll_.start();
}

QString DesktopWindow::describe() const {
    platform::Window& window = app_.window();
    const auto show = app_.live();
    if (!show) return QStringLiteral("home") + describeAt(*this, window, QStringLiteral("watch-live"),
                                                          app_.home()->watchLiveButton());
    if (auto* page = app_.delegates().productPage.data();
        page && page->viewIfLoaded() && page->viewIfLoaded()->isVisibleTo(&window)) {
        return QStringLiteral("product-page") +
               describeAt(*this, window, QStringLiteral("back"), page->backButton()) +
               describeAt(*this, window, QStringLiteral("add-to-bag"), page->addToCartButton());
    }
    if (auto* noShow = screenOnView<NoLiveShowController>(window)) {
        return QStringLiteral("no-live-show") +
               describeAt(*this, window, QStringLiteral("close"), noShow->closeButton());
    }
    auto* screen =
        qobject_cast<LiveShowController*>(LiveCommerceSession::of(*show).liveShowController());
    if (!screen) return QStringLiteral("loading");

    QString name = screen->liveView()->isHidden() ? QStringLiteral("countdown")
                                                  : QStringLiteral("live");
    QString targets = describeAt(*this, window, QStringLiteral("close"), screen->closeButton()) +
                      describeAt(*this, window, QStringLiteral("chat"), screen->chatButton()) +
                      describeAt(*this, window, QStringLiteral("cart"), screen->cartButton()) +
                      describeAt(*this, window, QStringLiteral("share"), screen->shareButton()) +
                      describeAt(*this, window, QStringLiteral("like"), screen->likeButton());
    QList<ChoiceTableViewCell*> answers;
    for (auto* cell : window.findChildren<ChoiceTableViewCell*>()) {
        if (isTouchable(window, cell)) answers << cell;
    }
    std::sort(answers.begin(), answers.end(), [&window](QWidget* a, QWidget* b) {
        return a->mapTo(&window, QPoint()).y() < b->mapTo(&window, QPoint()).y();
    });
    if (!answers.isEmpty()) name = QStringLiteral("quiz");
    for (int i = 0; i < answers.size(); ++i) {
        targets += describeAt(*this, window, QStringLiteral("answer%1").arg(i + 1),
                              answers[i]);
    }
    if (auto* product = touchable<ProductCell>(window)) {
        name = QStringLiteral("catalog");
        targets += describeAt(*this, window, QStringLiteral("product"), product->picView());
    }
    if (auto* input = touchable<ChatInputField>(window)) {
        name = QStringLiteral("chat");
        targets += describeAt(*this, window, QStringLiteral("field"), input->textField()) +
                   describeAt(*this, window, QStringLiteral("send"), input->sendButton()) +
                   QStringLiteral(" typed=") + quoted(input->textField()->text());
        if (const auto& lines = LiveCommerceSession::of(*show).chatDataSource();
            lines && !lines->isEmpty()) {
            targets += QStringLiteral(" last-line=") + quoted(lines->items().back()->text);
        }
    }
    if (auto* sheet = touchable<platform::ShareSheet>(window)) {
        name = QStringLiteral("share");
        targets += describeAt(*this, window, QStringLiteral("cancel"), sheet->cancelButton());
    }
    return name + targets;
}

}  // namespace tarsio::demo
