#include <tarsio/platform/keyboard.h>
#include <tarsio/platform/scheduler.h>

#include <algorithm>

#include <QGuiApplication>
#include <QInputDevice>
#include <QInputMethod>
#include <QWidget>

namespace tarsio::platform {

std::optional<QRectF> keyboardEndFrame(const Notification& notification) {
    const auto it = notification.userInfo.constFind(keyboardFrameEndUserInfoKey);
    if (it == notification.userInfo.constEnd()) return std::nullopt;
    const QMetaType type = it->metaType();
    if (type == QMetaType::fromType<QRectF>()) return it->toRectF();
    if (type == QMetaType::fromType<QRect>()) return QRectF(it->toRect());
    return std::nullopt;
}

std::optional<double> keyboardAnimationDuration(const Notification& notification) {
    const auto it = notification.userInfo.constFind(keyboardAnimationDurationUserInfoKey);
    if (it == notification.userInfo.constEnd()) return std::nullopt;
    bool ok = false;
    const double value = it->toDouble(&ok);
    const auto id = it->metaType().id();
    if (!ok || (id != QMetaType::Double && id != QMetaType::Float && id != QMetaType::Int &&
                id != QMetaType::LongLong))
        return std::nullopt;
    return value;
}

namespace {
std::optional<bool>& standInOverride() {
    static std::optional<bool> enabled;
    return enabled;
}

// A keyboard would cover the window: offscreen (standing for the phone) or on a touch screen.
// A desktop display is typed on with a keyboard of its own, beside the window.
bool keyboardCoversWindow() {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return true;
    const auto devices = QInputDevice::devices();
    return std::any_of(devices.cbegin(), devices.cend(), [](const QInputDevice* device) {
        return device->type() == QInputDevice::DeviceType::TouchScreen;
    });
}
}  // namespace

bool KeyboardMonitor::standInKeyboardEnabled() {
    if (standInOverride()) return *standInOverride();
    return keyboardCoversWindow();
}

void KeyboardMonitor::setStandInKeyboardEnabled(std::optional<bool> enabled) {
    standInOverride() = enabled;
}

KeyboardMonitor& KeyboardMonitor::shared() {
    static KeyboardMonitor* monitor = new KeyboardMonitor;  // lives for the process
    return *monitor;
}

KeyboardMonitor::KeyboardMonitor() {
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, keyboardWillShowNotification, [this](const Notification& n) {
        visible_ = true;
        frame_ = keyboardEndFrame(n).value_or(QRectF());
    });
    center.addObserver(this, keyboardWillHideNotification, [this](const Notification&) {
        visible_ = false;
        frame_ = {};
    });
    if (auto* im = QGuiApplication::inputMethod()) {
        connect(im, &QInputMethod::visibleChanged, this, &KeyboardMonitor::inputMethodChanged);
        connect(im, &QInputMethod::keyboardRectangleChanged, this,
                &KeyboardMonitor::inputMethodChanged);
    }
}

void KeyboardMonitor::inputMethodChanged() {
    auto* im = QGuiApplication::inputMethod();
    if (im == nullptr) return;
    const bool nowVisible = im->isVisible() && !im->keyboardRectangle().isEmpty();
    const QRectF rect = im->keyboardRectangle();
    if (nowVisible && (!visible_ || rect != frame_)) {
        postShow(rect);
    } else if (!nowVisible && visible_) {
        postHide(frame_);
    }
}

void KeyboardMonitor::post(const QString& name, const QRectF& endFrame, double duration,
                           NotificationCenter& center) {
    center.post(name, {{keyboardFrameEndUserInfoKey, endFrame},
                       {keyboardAnimationDurationUserInfoKey, duration}});
}

void KeyboardMonitor::postShow(const QRectF& endFrame, double duration, NotificationCenter& center) {
    shared();  // the monitor follows every notice from the first one on
    post(keyboardWillShowNotification, endFrame, duration, center);
    post(keyboardDidShowNotification, endFrame, duration, center);
}

void KeyboardMonitor::postHide(const QRectF& endFrame, double duration, NotificationCenter& center) {
    shared();
    post(keyboardWillHideNotification, endFrame, duration, center);
    post(keyboardDidHideNotification, endFrame, duration, center);
}

QRectF KeyboardMonitor::phoneKeyboardFrame(const QSizeF& windowSize) {
    // A phone no taller than twice its width has no home indicator under its keyboard.
    const bool tall = windowSize.height() > 2 * windowSize.width();
    const double height = tall ? kPhoneKeyboardHeight : kShortPhoneKeyboardHeight;
    return {0, windowSize.height() - height, windowSize.width(), height};
}

bool KeyboardMonitor::platformShowsKeyboard() {
    auto* im = QGuiApplication::inputMethod();
    return im != nullptr && im->isVisible() && !im->keyboardRectangle().isEmpty();
}

void KeyboardMonitor::standInBegan(QWidget* editor, const QRectF& endFrame) {
    standInEditor_ = editor;
    if (platformShowsKeyboard() || !standInKeyboardEnabled()) return;
    standInShown_ = true;
    postShow(endFrame, kPhoneKeyboardAnimationDuration);
}

void KeyboardMonitor::standInEnded(QWidget* editor) {
    if (standInEditor_ != editor) return;
    standInEditor_ = nullptr;
    if (!standInShown_) return;
    // Focus moving to another text view takes this one's focus first: wait for the pass to end.
    Scheduler::main().nextPass(
        [this] {
            if (standInEditor_ || !standInShown_) return;
            standInShown_ = false;
            // Its end frame lies just below the window, where the keyboard slides to.
            postHide(frame_.translated(0, frame_.height()), kPhoneKeyboardAnimationDuration);
        },
        this);
}

void KeyboardMonitor::dismissKeyboard(QWidget* root) {
    if (root == nullptr) return;
    // The window's focus widget, which is kept even while the window is not active.
    QWidget* focus = root->window()->focusWidget();
    if (focus != nullptr && (focus == root || root->isAncestorOf(focus))) focus->clearFocus();
    if (auto* im = QGuiApplication::inputMethod()) im->hide();
}

}  // namespace tarsio::platform
