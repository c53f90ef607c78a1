/*
 * Holds the simulated screen's size, scale and safe-area insets. Each setter emits changed(); a
 * scale or insets left unset fall back to the display or to values picked from the screen's shape.
 */
#include <tarsio/platform/screen.h>

#include <QGuiApplication>
#include <QScreen>

namespace tarsio::platform {

Screen& Screen::main() {
    static Screen* screen = new Screen;  // lives for the process; never destroyed after QApplication
    return *screen;
}

qreal Screen::scale() const {
    // A scale of 0 means unset: the primary screen's device pixel ratio is used, or 1 when there
    // is no screen.
    if (scale_ > 0) return scale_;
    if (auto* primary = QGuiApplication::primaryScreen()) return primary->devicePixelRatio();
    return 1.0;
}

EdgeInsets Screen::safeAreaInsets() const {
    if (insets_) return *insets_;
    // Without set insets, a screen more than twice as tall as it is wide gets deeper top and
    // bottom insets.
    if (size_.height() > 2 * size_.width()) return {47, 0, 34, 0};
    return {20, 0, 0, 0};
}

void Screen::setSize(QSizeF size) {
    if (size.isEmpty() || size == size_) return;
    size_ = size;
    Q_EMIT changed();
}

void Screen::setScale(qreal scale) {
    if (scale == scale_) return;
    scale_ = scale > 0 ? scale : 0;
    Q_EMIT changed();
}

void Screen::setSafeAreaInsets(const EdgeInsets& insets) {
    insets_ = insets;
    Q_EMIT changed();
}

void Screen::reset() {
    size_ = defaultSize;
    scale_ = 0;
    insets_.reset();
    Q_EMIT changed();
}

}  // namespace tarsio::platform
