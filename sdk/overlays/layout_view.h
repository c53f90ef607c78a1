#pragma once

#include <tarsio/core/base_view.h>
#include <tarsio/platform/animation.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/view.h>

#include <QEvent>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <utility>

namespace tarsio::overlays_detail {

// A view whose subviews are placed by a function: the interface-file builders of the overlays
// describe their layout as frames computed from the bounds, and a view whose height comes from its
// content also says how it measures. `Base` is the view class it stands on.
template <class Base = platform::View>
class LayoutView : public Base {
public:
    explicit LayoutView(QWidget* parent = nullptr) : Base(parent) {}

    // Runs on every layout pass, with the view's model bounds.
    std::function<void(LayoutView& view)> layout;
    // The size the view wants for a given size (the height its content takes at that width).
    std::function<QSizeF(const QSizeF& fitting)> measure;

    QSizeF sizeThatFits(const QSizeF& size) const override {
        return measure ? measure(size) : Base::sizeThatFits(size);
    }

protected:
    void layoutSubviews() override {
        Base::layoutSubviews();
        if (layout) layout(*this);
    }
};

}  // namespace tarsio::overlays_detail

namespace tarsio::overlays_detail {

// Fills `root` with a clear view that follows its size and places its subviews with `layout`;
// the builders put their subviews in it.
inline LayoutView<>* fillWithLayout(platform::View* root,
                                    std::function<void(LayoutView<>& view)> layout) {
    auto* frame = new LayoutView<>();
    frame->setObjectName(QStringLiteral("layoutView"));
    frame->layout = std::move(layout);
    platform::performWithoutAnimation([frame] { frame->setBackgroundColor(Qt::transparent); });
    core::addSubviewAndFit(root, frame, 0);
    return frame;
}

}  // namespace tarsio::overlays_detail

namespace tarsio::overlays_detail {

// Runs `onResize` whenever `target` is resized, until `owner` is destroyed or stop() is called.
// A child of `owner`.
class ResizeWatcher : public QObject {
public:
    ResizeWatcher(QWidget* target, QObject* owner, std::function<void()> onResize)
        : QObject(owner), target_(target), onResize_(std::move(onResize)) {
        if (target) target->installEventFilter(this);
    }
    ~ResizeWatcher() override { stop(); }
    void stop() {
        if (target_) target_->removeEventFilter(this);
        target_ = nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target_.data() && event->type() == QEvent::Resize && onResize_) onResize_();
        return false;
    }

private:
    QPointer<QWidget> target_;
    std::function<void()> onResize_;
};

}  // namespace tarsio::overlays_detail

namespace tarsio::overlays_detail {

// Keeps `view` the front subview of `host`: a subview added to the host later is put under it,
// until `owner` is destroyed. A child of `owner`.
class StayOnTopWatcher : public QObject {
public:
    StayOnTopWatcher(QWidget* host, QWidget* view, QObject* owner)
        : QObject(owner), host_(host), view_(view) {
        if (host) host->installEventFilter(this);
    }
    ~StayOnTopWatcher() override {
        if (host_) host_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != host_.data() || event->type() != QEvent::ChildAdded) return false;
        if (!static_cast<QChildEvent*>(event)->child()->isWidgetType()) return false;
        // The new subview is raised after it is added: raise this one on the next pass too.
        raise();
        const QPointer<StayOnTopWatcher> self(this);
        platform::Scheduler::main().nextPass(
            [self] {
                if (self) self->raise();
            },
            this);
        return false;
    }

private:
    void raise() {
        if (view_ && host_ && view_->parentWidget() == host_) view_->raise();
    }

    QPointer<QWidget> host_;
    QPointer<QWidget> view_;
};

}  // namespace tarsio::overlays_detail
