#include <tarsio/uikit/text_push.h>

#include <tarsio/platform/animation.h>

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <algorithm>

namespace tarsio {

namespace {

const char* const kPushName = "tarsio.textPush";

// The label's own drawing, without its children (the push itself is one).
QPixmap renderLabel(QWidget* label) {
    const qreal dpr = std::max<qreal>(1.0, label->devicePixelRatioF());
    QPixmap pixmap((QSizeF(label->size()) * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    label->render(&pixmap, QPoint(), QRegion(), QWidget::RenderFlags());
    return pixmap;
}

// Laid over the label while its text is pushed: the label draws nothing of its own meanwhile, and
// this draws the old text moving down and out and the label's current text coming in from above.
class TextPush : public QWidget {
public:
    TextPush(QLabel* label, QPixmap old) : QWidget(label), label_(label), old_(std::move(old)) {
        setObjectName(QString::fromLatin1(kPushName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(label->rect());
        progress_.setOnPresentedChanged([this] { update(); });
        label->installEventFilter(this);
        show();
        raise();
    }

    ~TextPush() override {
        if (label_) {
            label_->removeEventFilter(this);
            label_->update();
        }
    }

    platform::AnimatableProperty<double>& progress() { return progress_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != label_) return false;
        if (event->type() == QEvent::Resize) setGeometry(label_->rect());
        // The label's own text is drawn by this view until the push ends.
        return event->type() == QEvent::Paint && !capturing_;
    }

    void paintEvent(QPaintEvent*) override {
        if (!label_) return;
        capturing_ = true;
        const QPixmap current = renderLabel(label_);
        capturing_ = false;
        const double p = std::clamp(progress_.presented(), 0.0, 1.0);
        const double h = height();
        QPainter painter(this);
        painter.drawPixmap(QPointF(0, h * p), old_);
        painter.drawPixmap(QPointF(0, -h * (1 - p)), current);
    }

private:
    // A QWidget pointer: the push also ends while its label is being destroyed, when the label is
    // no longer a QLabel.
    QPointer<QWidget> label_;
    QPixmap old_;
    bool capturing_ = false;
    platform::AnimatableProperty<double> progress_{0.0};
};

TextPush* runningPush(const QLabel* label) {
    return label->findChild<TextPush*>(QString::fromLatin1(kPushName), Qt::FindDirectChildrenOnly);
}

}  // namespace

void pushText(QLabel* label, const std::function<void()>& changes, double duration) {
    if (label == nullptr) {
        if (changes) changes();
        return;
    }
    delete runningPush(label);
    if (!platform::areAnimationsEnabled() || duration <= 0) {
        if (changes) changes();
        return;
    }
    QPixmap old = renderLabel(label);
    if (changes) changes();
    auto* push = new TextPush(label, std::move(old));
    QPointer<TextPush> ref(push);
    platform::animate(
        duration, 0, platform::AnimationOption::curveEaseInOut,
        [push] { push->progress().set(1.0); }, [ref](bool) { delete ref.data(); });
}

bool isPushingText(const QLabel* label) {
    return label != nullptr && runningPush(label) != nullptr;
}

}  // namespace tarsio
