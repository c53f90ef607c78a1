/*
 * Draws a round radio control inside the largest centred square of its bounds. When an image is
 * set for the current state it paints that image; otherwise it draws a ring in the state's colour,
 * with a filled dot when selected. Each setter stores a per-state value and asks for a repaint.
 */
#include <tarsio/quiz/quiz_controls.h>

#include <QPainter>

namespace tarsio {

namespace {
constexpr double kRingWidth = 2.0;  // points
constexpr double kDotInset = 5.5;   // points from the ring's edge to the dot
}  // namespace

RadioButton::RadioButton(QWidget* parent) : platform::Control(parent) {}

RadioButton::~RadioButton() = default;

void RadioButton::setSelected(bool selected) {
    // Setting the same value again requests no repaint.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

// Any state other than selected writes the normal slot, and the same holds for setImage.
void RadioButton::setRingColor(const QColor& color, ControlState state) {
    (state == ControlState::selected ? selectedRing_ : normalRing_) = color;
    update();
}

void RadioButton::setImage(const platform::Image& image, ControlState state) {
    (state == ControlState::selected ? selectedImage_ : normalImage_) = image;
    update();
}

platform::Image RadioButton::image(ControlState state) const {
    return state == ControlState::selected ? selectedImage_ : normalImage_;
}

platform::Image RadioButton::currentImage() const {
    // A selected button with no selected image falls back to the normal image, so one image can
    // serve both states.
    if (selected_ && !selectedImage_.isNull()) return selectedImage_;
    return normalImage_;
}

void RadioButton::draw(QPainter& painter) {
    // Example: bounds of 40×24 give a side of 24, a square running from x 8 to 32, centred on the
    // bounds.
    const QRectF square = [this] {
        const QRectF b = bounds();
        const double side = std::min(b.width(), b.height());
        return QRectF(b.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    }();
    const platform::Image image = currentImage();
    if (!image.isNull()) {
        image.paint(&painter, square);
        return;
    }
    const QColor chosen = selected_ ? selectedRing_ : normalRing_;
    // An invalid, unset colour for the state falls back to the tint colour.
    const QColor ring = chosen.isValid() ? chosen : tintColor();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, kRingWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles the outline, so the ellipse is inset by half the pen width to keep the
    // whole 2-point ring inside the square.
    const double half = kRingWidth / 2;
    painter.drawEllipse(square.adjusted(half, half, -half, -half));
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ring);
        // With a 24-point square the dot spans 13 points (24 − 2 × 5.5).
        painter.drawEllipse(square.adjusted(kDotInset, kDotInset, -kDotInset, -kDotInset));
    }
}

}  // namespace tarsio
