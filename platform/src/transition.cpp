/*
 * Animates a view from its look before a block of changes to its look after, drawing two snapshots
 * in place of its content. transition snapshots the view, runs the changes, lays out and snapshots
 * again. It hands both snapshots to a SnapshotTransition child object and installs that child's
 * paint as the view's content override. animate then drives the child's progress from 0 to 1, and
 * each presented step repaints the view. When the animation ends, the completion clears the
 * override and deletes the child, unless a later transition on the same view has already deleted
 * it.
 */
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/transition.h>

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace tarsio::platform {

namespace {

// Object name that marks the transition child, so a later call can find it among the view's direct
// children.
const char* const kTransitionName = "tarsio.snapshotTransition";

// The running transition of one view: the two snapshots and the progress between them.
class SnapshotTransition : public QObject {
public:
    // The child's QObject parent is the view, so it is destroyed with the view. view_ is a guarded
    // pointer, so the repaint callback skips a view that is already gone.
    SnapshotTransition(View* view, TransitionKind kind, QPixmap from, QPixmap to)
        : QObject(view), view_(view), kind_(kind), from_(std::move(from)), to_(std::move(to)) {
        setObjectName(QString::fromLatin1(kTransitionName));
        progress_.setOnPresentedChanged([this] {
            if (view_) view_->update();
        });
    }

    AnimatableProperty<double>& progress() { return progress_; }

    // Draws both snapshots into the view's box at the clamped progress p. In the push cases they
    // stay edge to edge. Example: at p=0.25 on a 400-wide view pushing from the right, the old
    // snapshot sits at x=−100 and the new one at x=300.
    void paint(QPainter& painter) const {
        const QRectF box(QPointF(0, 0), view_->size());
        const double p = std::clamp(progress_.presented(), 0.0, 1.0);
        const double w = box.width();
        const double h = box.height();
        const auto drawAt = [&](const QPixmap& pixmap, QPointF offset, double opacity) {
            painter.save();
            painter.setOpacity(painter.opacity() * opacity);
            painter.drawPixmap(box.translated(offset), pixmap, QRectF(pixmap.rect()));
            painter.restore();
        };
        switch (kind_) {
            case TransitionKind::fade: {
                // Added rather than stacked, so an opaque pixel stays opaque half way through.
                const auto faded = [](const QPixmap& source, double opacity) {
                    QPixmap out(source.size());
                    out.setDevicePixelRatio(source.devicePixelRatio());
                    out.fill(Qt::transparent);
                    QPainter painter(&out);
                    painter.setOpacity(opacity);
                    painter.drawPixmap(0, 0, source);
                    return out;
                };
                // Example at p=0.3: where both snapshots are opaque, 0.7 and 0.3 add up to full
                // alpha. Drawing one over the other would leave 0.3+0.7·0.7=0.79.
                QPixmap mix = faded(from_, 1 - p);
                const QPixmap incoming = faded(to_, p);
                QPainter blend(&mix);
                blend.setCompositionMode(QPainter::CompositionMode_Plus);
                blend.drawPixmap(0, 0, incoming);
                // Painting on mix ends before mix itself is drawn onto the view.
                blend.end();
                drawAt(mix, {}, 1);
                break;
            }
            case TransitionKind::pushFromRight:
                drawAt(from_, {-w * p, 0}, 1);
                drawAt(to_, {w * (1 - p), 0}, 1);
                break;
            case TransitionKind::pushFromLeft:
                drawAt(from_, {w * p, 0}, 1);
                drawAt(to_, {-w * (1 - p), 0}, 1);
                break;
            case TransitionKind::pushFromTop:
                drawAt(from_, {0, h * p}, 1);
                drawAt(to_, {0, -h * (1 - p)}, 1);
                break;
            case TransitionKind::pushFromBottom:
                drawAt(from_, {0, -h * p}, 1);
                drawAt(to_, {0, h * (1 - p)}, 1);
                break;
        }
    }

private:
    QPointer<View> view_;
    TransitionKind kind_;
    QPixmap from_;
    QPixmap to_;
    AnimatableProperty<double> progress_{0.0};
};

}  // namespace

void transition(View* view, TransitionKind kind, double duration,
                const std::function<void()>& changes,
                std::function<void(bool finished)> completion) {
    // Used only by the early exits, which report to the completion on the next scheduler pass
    // rather than inside this call.
    const auto finishLater = [&completion](bool finished) {
        if (completion) {
            Scheduler::main().nextPass([completion, finished] { completion(finished); });
        }
    };
    // Without a view, the changes still run and the completion is told the transition finished.
    if (view == nullptr) {
        if (changes) changes();
        finishLater(true);
        return;
    }
    // A transition already running on the view ends here; its block learns it did not finish.
    if (auto* running = view->findChild<QObject*>(QString::fromLatin1(kTransitionName),
                                                  Qt::FindDirectChildrenOnly)) {
        // Deleting the old child nulls the guarded pointer held by its animation's completion.
        // That completion then skips clearing the override, so it cannot clear the one this call
        // installs.
        view->setContentOverride({});
        delete running;
    }
    // With animations off or no positive duration, the changes apply at once, layout runs, and the
    // completion reports finished on the next pass.
    if (!areAnimationsEnabled() || duration <= 0) {
        if (changes) changes();
        view->layoutIfNeeded();
        finishLater(true);
        return;
    }
    // At the phone's density at least, so that text stays sharp while it moves; uncut, since the
    // view cuts its corners around the sliding snapshots.
    const double ratio = std::max(3.0, view->devicePixelRatioF());
    // The changes run between the two snapshots, so before and after differ only by them and the
    // layout they cause.
    QPixmap before = view->snapshot(ratio, false);
    if (changes) changes();
    view->layoutIfNeeded();
    QPixmap after = view->snapshot(ratio, false);

    // The view owns the child as its QObject parent until the animation's completion deletes it.
    auto* state = new SnapshotTransition(view, kind, std::move(before), std::move(after));
    QPointer<SnapshotTransition> stateRef(state);
    QPointer<View> viewRef(view);
    // The override holds only a guarded pointer, so it paints nothing once the child is gone.
    view->setContentOverride([stateRef](QPainter& painter) {
        if (stateRef) stateRef->paint(painter);
    });
    // Setting progress to 1 inside the animation block is what animate turns into a 0-to-1
    // ease-in-out over the duration. The completion deletes the child and clears the override only
    // if the child is still alive, then always reports.
    animate(
        duration, 0, AnimationOption::curveEaseInOut, [state] { state->progress().set(1.0); },
        [stateRef, viewRef, completion](bool finished) {
            if (stateRef) {
                if (viewRef) viewRef->setContentOverride({});
                delete stateRef.data();
            }
            if (completion) completion(finished);
        });
}

}  // namespace tarsio::platform
