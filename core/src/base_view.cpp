/*
 * Gives views a one-time load step and helpers to lay them out and show images. BaseView runs
 * prepareLoad and then viewDidLoad once, on the scheduler's next pass or on the first parent
 * change, polish or show event, whichever comes first. BaseXibView uses prepareLoad to find a
 * builder registered under its unqualified class name in a process-wide registry, build into a
 * transparent content view and pin that view to its own edges. addSubviewAndFit attaches a view to
 * a host and leaves an EdgeFit object that refits the view on each host resize. ImageView paints
 * an aspect-fitted, centred image, tinting template images, and setTemplateImage fills one from an
 * image or a URL.
 */
#include <tarsio/core/base_view.h>
#include <tarsio/platform/image_loader.h>
#include <tarsio/platform/scheduler.h>

#include <QEvent>
#include <QHash>
#include <QPainter>

#include <algorithm>

namespace tarsio::core {

using platform::Scheduler;
using platform::View;

// ---- BaseView

BaseView::BaseView(QWidget* parent) : View(parent) {
    // Virtual calls made during a base constructor do not reach the subclass, so only the
    // scheduling happens here; the load itself runs later.
    scheduleLoad();
}

BaseView::BaseView(const QRectF& frame, QWidget* parent) : View(frame, parent) {
    scheduleLoad();
}

BaseView::~BaseView() = default;

void BaseView::scheduleLoad() {
    // The constructor of a subclass is still to run: the load waits for the next pass at the
    // latest, and runs earlier when the view is used first (see event()).
    QPointer<BaseView> self(this);
    Scheduler::main().nextPass(
        [self] {
            if (self) self->loadIfNeeded();
        },
        this);
}

// The flag is set before the hooks run, so an event raised inside prepareLoad or viewDidLoad
// cannot start a second load.
void BaseView::loadIfNeeded() {
    if (loaded_) return;
    loaded_ = true;
    prepareLoad();
    viewDidLoad();
}

// Empty hooks for subclasses; prepareLoad always runs first, so content it builds exists by the
// time viewDidLoad runs.
void BaseView::viewDidLoad() {}

void BaseView::prepareLoad() {}

// Any of these events means the view is about to be used, so the load is pulled forward; every
// event, these included, still goes on to View::event unchanged.
bool BaseView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Polish:
        case QEvent::Show:
            loadIfNeeded();
            break;
        default:
            break;
    }
    return View::event(event);
}

// ---- BaseXibView

namespace {

// A function-local static is built on first use, so builders registered from other files' static
// initialisers find it ready.
QHash<QString, BaseXibView::XibBuilder>& xibRegistry() {
    static QHash<QString, BaseXibView::XibBuilder> registry;
    return registry;
}

}  // namespace

BaseXibView::BaseXibView(QWidget* parent) : BaseView(parent) {}

BaseXibView::BaseXibView(const QRectF& frame, QWidget* parent) : BaseView(frame, parent) {}

BaseXibView::~BaseXibView() = default;

// Example: a class name "tarsio::core::ChatView" gives "ChatView", and a name without "::" is
// returned whole. A subclass without its own meta-object reports its nearest ancestor's class
// name.
QString BaseXibView::xibName() const {
    const QString name = QString::fromLatin1(metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

// An empty builder is ignored; registering a name twice replaces the earlier builder.
void BaseXibView::registerXib(const QString& name, XibBuilder builder) {
    if (builder) xibRegistry().insert(name, std::move(builder));
}

void BaseXibView::unregisterXib(const QString& name) {
    xibRegistry().remove(name);
}

bool BaseXibView::hasXib(const QString& name) {
    return xibRegistry().contains(name);
}

// The builder gets this view and the content view to fill; false means no builder is registered
// for this class's name.
bool BaseXibView::buildXib(View* content) {
    const auto it = xibRegistry().constFind(xibName());
    if (it == xibRegistry().constEnd()) return false;
    it.value()(this, content);
    return true;
}

// The flag is set first, so the lookup happens only once even when no builder is found; in that
// case the content view is deleted and xibContentView_ stays unset.
void BaseXibView::loadXib() {
    if (xibLoaded_) return;
    xibLoaded_ = true;
    auto* content = new View();
    content->setBackgroundColor(Qt::transparent);
    content->setObjectName(QStringLiteral("xibContentView"));
    if (!buildXib(content)) {
        delete content;
        return;
    }
    // A margin of 0 keeps the content covering all of this view's bounds, and it keeps doing so as
    // the view resizes.
    addSubviewAndFit(this, content, 0);
    xibContentView_ = content;
}

// The base preparation runs before the content is built.
void BaseXibView::prepareLoad() {
    BaseView::prepareLoad();
    loadXib();
}

// ---- addSubviewAndFit

namespace {

// Keeps a subview's edges at a margin inside its host. A child of the subview, so it ends with it.
class EdgeFit : public QObject {
public:
    // The fit is a child of the view, so deleting the view deletes it. It filters the host's
    // events and applies once at once, so the first frame is right before any resize.
    EdgeFit(QWidget* host, QWidget* view, double margin)
        : QObject(view), host_(host), view_(view), margin_(margin) {
        setObjectName(QStringLiteral("EdgeFit"));
        host->installEventFilter(this);
        apply();
    }

    // Example: host bounds 200 by 100 with margin 8 give the frame (8, 8, 184, 84). A margin of
    // more than half a side clamps that side to 0. View hosts and subviews go through bounds and
    // setFrame; plain widgets use rect and setGeometry, rounded by toRect.
    void apply() {
        if (!host_ || !view_) return;
        QRectF bounds;
        if (auto* hostView = qobject_cast<View*>(host_.data())) {
            bounds = hostView->bounds();
        } else {
            bounds = QRectF(host_->rect());
        }
        const double width = std::max(0.0, bounds.width() - 2 * margin_);
        const double height = std::max(0.0, bounds.height() - 2 * margin_);
        const QRectF frame(margin_, margin_, width, height);
        if (auto* view = qobject_cast<View*>(view_.data())) {
            view->setFrame(frame);
        } else {
            view_->setGeometry(frame.toRect());
        }
    }

protected:
    // When the view has been destroyed or moved to another parent, the fit detaches from the host
    // and deletes itself later. It returns false, so the host still handles its own resize.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == host_ && event->type() == QEvent::Resize) {
            if (view_ && view_->parentWidget() == host_) {
                apply();
            } else {
                host_->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }

private:
    QPointer<QWidget> host_;
    QPointer<QWidget> view_;
    double margin_;
};

}  // namespace

void addSubviewAndFit(QWidget* host, QWidget* view, double margin) {
    // Null arguments and a view added to itself are ignored.
    if (host == nullptr || view == nullptr || host == view) return;
    // An earlier fit on this view is removed, so repeated calls leave one fit with the latest
    // margin instead of stacking fits.
    for (QObject* child : view->children()) {
        if (auto* fit = dynamic_cast<EdgeFit*>(child)) delete fit;
    }
    // View hosts use their own subview calls; a view that is already a subview is only brought to
    // the front.
    if (auto* hostView = qobject_cast<View*>(host)) {
        if (view->parentWidget() == host) {
            hostView->bringSubviewToFront(view);
        } else {
            hostView->addSubview(view);
        }
    } else {
        if (view->parentWidget() != host) view->setParent(host);
        view->raise();
        // A plain widget is shown unless it was explicitly hidden.
        if (!view->isHidden() || !view->testAttribute(Qt::WA_WState_ExplicitShowHide)) view->show();
    }
    new EdgeFit(host, view, margin);
}

// ---- ImageView

ImageView::ImageView(QWidget* parent) : View(parent) {
    // Transparent, so the area left around an aspect-fitted image shows what lies behind the view.
    setBackgroundColor(Qt::transparent);
}

ImageView::ImageView(const platform::Image& image, QWidget* parent) : ImageView(parent) {
    setImage(image);
}

void ImageView::setImage(const platform::Image& image) {
    // An equal image returns early and causes no repaint.
    if (image == image_) return;
    image_ = image;
    update();
}

// The proposed size is ignored: the image's own size, or an empty QSizeF when there is no image.
QSizeF ImageView::sizeThatFits(const QSizeF&) const {
    return image_.isNull() ? QSizeF() : image_.size();
}

void ImageView::draw(QPainter& painter) {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    const QSizeF natural = image_.size();
    if (natural.isEmpty()) return;
    // Example: a 100 by 50 image in a 300 by 300 view scales to 300 by 150 and is drawn from (0,
    // 75).
    const QSizeF fitted = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                        fitted);
    const platform::Image shown = image_.isTemplate() ? image_.withTint(tintColor()) : image_;
    shown.paint(&painter, target);
}

// Only a template image depends on the tint, so only that case repaints.
void ImageView::tintColorDidChange() {
    View::tintColorDidChange();
    if (image_.isTemplate()) update();
}

void setTemplateImage(ImageView* imageView, const std::optional<platform::Image>& image,
                      const std::optional<QUrl>& url) {
    if (imageView == nullptr) return;
    auto& loader = platform::ImageLoader::shared();
    // A newer call wins over a load still under way.
    loader.cancel(imageView);
    // A given image wins over the URL and is set straight away.
    if (image && !image->isNull()) {
        imageView->setImage(image->asTemplate());
        return;
    }
    // The old image is cleared first, so it does not stay on screen while the URL loads or when
    // there is no valid URL.
    imageView->setImage({});
    if (!url || !url->isValid()) return;
    QPointer<ImageView> target(imageView);
    loader.load(
        *url,
        [target](const platform::ImageLoadResult& result) {
            // The view may have been destroyed meanwhile, or the load may have failed; in both
            // cases nothing is set.
            if (!target || !result) return;
            target->setImage(platform::Image::fromImage(*result).asTemplate());
        },
        imageView);
}

}  // namespace tarsio::core
