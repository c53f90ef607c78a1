#pragma once

#include <tarsio/platform/view.h>

#include <QList>
#include <QPointer>
#include <QSizeF>

namespace tarsio::platform {

// A row or a column of views. Its arranged subviews are laid out one after the other along the
// axis, from the leading edge, each at its natural size along the axis, with `spacing` points
// between them; across the axis the alignment places them (fill stretches them to the stack's
// width or height). A hidden arranged view takes no room. The natural size of a View is its
// intrinsicContentSize (a Label's text, a nested stack's fitting size) or, when it has none, its
// frame size; of another widget its size hint (its size when it has none).
//
// The stack lays out again when views are arranged or removed, when an arranged view is shown or
// hidden, and when its own size changes; a Label that changes its text asks its superview for a
// layout pass by itself. Its superview is asked for a layout too, since the stack's fitting size
// may have changed. The stack takes touches like any view; its user interaction can be turned off
// to let them through to what lies behind.
class StackView : public View {
    Q_OBJECT

public:
    enum class Axis { horizontal, vertical };
    enum class Alignment { fill, leading, center, trailing };

    explicit StackView(Axis axis = Axis::vertical, QWidget* parent = nullptr);
    ~StackView() override;

    [[nodiscard]] Axis axis() const { return axis_; }
    void setAxis(Axis axis);
    [[nodiscard]] double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    [[nodiscard]] Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment alignment);

    [[nodiscard]] QList<QWidget*> arrangedSubviews() const;
    // Appends the view (making it a subview), or leaves it where it is when it is arranged
    // already. A null view is a caller's mistake: asserted, then ignored.
    void addArrangedSubview(QWidget* view);
    // Inserts at `index` (clamped to the arranged views); an arranged view moves there.
    void insertArrangedSubview(QWidget* view, int index);
    // Stops arranging the view; it stays a subview, as on the phone.
    void removeArrangedSubview(QWidget* view);

    // The size the arranged views need: their natural sizes and the spacing along the axis, the
    // largest across it.
    [[nodiscard]] QSizeF fittingSize() const;
    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;
    [[nodiscard]] QSizeF intrinsicContentSize() const override { return fittingSize(); }

protected:
    void layoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QSizeF naturalSize(const QWidget* view) const;
    void arrangementChanged();

    Axis axis_;
    double spacing_ = 0;
    Alignment alignment_ = Alignment::fill;
    QList<QPointer<QWidget>> arranged_;
};

}  // namespace tarsio::platform
