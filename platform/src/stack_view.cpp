/*
 * Lays out its arranged subviews one after another along a vertical or horizontal axis, with
 * spacing between them and an alignment across the axis. The arranged views are kept as guarded
 * pointers, in order. Each is watched by an event filter, so that showing or hiding one lays out
 * this stack and its superview again. fittingSize() sums the shown views' natural lengths along
 * the axis and takes the largest across it; layoutSubviews() places them with the same sizes.
 */
#include <tarsio/platform/stack_view.h>

#include <QEvent>

#include <algorithm>

namespace tarsio::platform {

namespace {

// Lengths along and across the axis, whichever way the stack runs.
double along(StackView::Axis axis, const QSizeF& size) {
    return axis == StackView::Axis::vertical ? size.height() : size.width();
}

double across(StackView::Axis axis, const QSizeF& size) {
    return axis == StackView::Axis::vertical ? size.width() : size.height();
}

}  // namespace

StackView::StackView(Axis axis, QWidget* parent) : View(parent), axis_(axis) {}

StackView::~StackView() {
    // Only views still alive get their filter removed; deleted ones are null here.
    for (const auto& view : arranged_) {
        if (view) view->removeEventFilter(this);
    }
}

void StackView::setAxis(Axis axis) {
    axis_ = axis;
    arrangementChanged();
}

void StackView::setSpacing(double spacing) {
    // Negative spacing is treated as 0.
    spacing_ = std::max(0.0, spacing);
    arrangementChanged();
}

void StackView::setAlignment(Alignment alignment) {
    alignment_ = alignment;
    arrangementChanged();
}

QList<QWidget*> StackView::arrangedSubviews() const {
    QList<QWidget*> views;
    for (const auto& view : arranged_) {
        // A view that was deleted, or moved to another parent, stays in arranged_ but is skipped
        // everywhere this list is used.
        if (view && view->parentWidget() == this) views.push_back(view);
    }
    return views;
}

void StackView::addArrangedSubview(QWidget* view) {
    Q_ASSERT_X(view != nullptr, "StackView::addArrangedSubview", "no view to arrange");
    if (view == nullptr) return;
    // Adding a view that is already arranged leaves its position unchanged.
    if (arrangedSubviews().contains(view)) return;
    insertArrangedSubview(view, static_cast<int>(arranged_.size()));
}

void StackView::insertArrangedSubview(QWidget* view, int index) {
    Q_ASSERT_X(view != nullptr, "StackView::insertArrangedSubview", "no view to arrange");
    if (view == nullptr) return;
    // The view's old entry and any deleted entries are dropped before the index is clamped, so
    // re-inserting moves it. For example, inserting a into [a, b, c] at 2 gives [b, c] and then
    // [b, c, a].
    arranged_.removeIf([view](const QPointer<QWidget>& v) { return v.isNull() || v == view; });
    arranged_.insert(std::clamp<qsizetype>(index, 0, arranged_.size()), view);
    // Already a child: only its order among the arranged views changes.
    if (view->parentWidget() != this) addSubview(view);
    view->installEventFilter(this);
    arrangementChanged();
}

void StackView::removeArrangedSubview(QWidget* view) {
    if (view == nullptr || !arranged_.contains(view)) return;
    arranged_.removeAll(view);
    view->removeEventFilter(this);
    arrangementChanged();
}

// A View gives its intrinsic content size, or its frame size when it has none; any other widget
// gives its size hint, or its current size.
QSizeF StackView::naturalSize(const QWidget* view) const {
    if (const auto* v = qobject_cast<const View*>(view)) {
        const QSizeF intrinsic = v->intrinsicContentSize();
        return intrinsic.isValid() ? intrinsic : v->frame().size();
    }
    const QSize hint = view->sizeHint();
    return hint.isValid() ? QSizeF(hint) : QSizeF(view->size());
}

QSizeF StackView::fittingSize() const {
    double length = 0;
    double thickness = 0;
    int shown = 0;
    for (QWidget* view : arrangedSubviews()) {
        if (view->isHidden()) continue;
        const QSizeF size = naturalSize(view);
        length += along(axis_, size);
        thickness = std::max(thickness, across(axis_, size));
        ++shown;
    }
    // Hidden views take neither room nor spacing. For example, three shown views 30 long with
    // spacing 8 measure 30 × 3 + 8 × 2 = 106.
    if (shown > 1) length += spacing_ * (shown - 1);
    return axis_ == Axis::vertical ? QSizeF(thickness, length) : QSizeF(length, thickness);
}

// The proposed size is ignored; the stack always reports its natural size.
QSizeF StackView::sizeThatFits(const QSizeF& /*size*/) const {
    return fittingSize();
}

void StackView::layoutSubviews() {
    View::layoutSubviews();
    const double room = across(axis_, bounds().size());
    double position = 0;
    for (QWidget* view : arrangedSubviews()) {
        if (view->isHidden()) continue;
        const QSizeF natural = naturalSize(view);
        const double length = along(axis_, natural);
        double thickness = across(axis_, natural);
        double offset = 0;
        // Fill stretches each view to the room across the axis. With center or trailing, a view
        // thicker than the room gets a negative offset and overhangs the leading edge.
        switch (alignment_) {
            case Alignment::fill:
                thickness = room;
                break;
            case Alignment::leading:
                break;
            case Alignment::center:
                offset = (room - thickness) / 2;
                break;
            case Alignment::trailing:
                offset = room - thickness;
                break;
        }
        const QRectF frame = axis_ == Axis::vertical ? QRectF(offset, position, thickness, length)
                                                     : QRectF(position, offset, length, thickness);
        if (auto* v = qobject_cast<View*>(view)) {
            v->setFrame(frame);
        } else {
            // Plain widgets get their frame rounded to whole pixels.
            view->setGeometry(frame.toRect());
        }
        position += length + spacing_;
    }
}

bool StackView::eventFilter(QObject* watched, QEvent* event) {
    // A watched view being shown or hidden changes which views take room, so the stack lays out
    // again.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        arrangementChanged();
    }
    return View::eventFilter(watched, event);
}

void StackView::arrangementChanged() {
    setNeedsLayout();
    // The stack's fitting size may have changed, so its superview lays out too.
    if (View* parent = superview()) parent->setNeedsLayout();
}

}  // namespace tarsio::platform
