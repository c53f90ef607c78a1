/*
 * Shows a countdown to an end date as H:MM:SS, with a line of text below it, the two labels
 * centred as a pair in the view. setupUi creates both labels, configure copies colour, fonts and
 * text from config() onto them, and viewDidLoad runs configure and updateTimer once the labels
 * exist. startTimer stores the end date and schedules tick every second on the main scheduler.
 * Once the end date has passed, tick stops the timer, calls onTimeout and refreshes the label.
 */
#include "tarsio/liveshow/timer_view.h"

#include <tarsio/foundation/extensions.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/label.h>

#include <QLabel>
#include <QPointer>

#include <cmath>
#include <cstdint>

namespace tarsio {

// ---- Ui::TimerView

void Ui::TimerView::setupUi(platform::View* content) {
    // Its digits keep one width each, so the countdown does not shift as it counts.
    timerLabel = new platform::TabularFiguresLabel(content);
    timerLabel->setObjectName(QStringLiteral("timerLabel"));
    textLabel = new platform::TextLabel(content);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    for (platform::TextLabel* label : {timerLabel, textLabel}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->show();
    }
}

void Ui::TimerView::layout(const QRectF& bounds) const {
    // Before setupUi has run there are no labels, so there is nothing to place; textLabel is
    // created together with timerLabel.
    if (timerLabel == nullptr) return;
    const double timerHeight = timerLabel->sizeHint().height();
    const double textHeight = textLabel->sizeHint().height();
    // Centres the stack vertically: with a bounds height of 100, timer 40, spacing 4 and text 20,
    // top = (100 - 64) / 2 = 18.
    const double top = bounds.top() + (bounds.height() - timerHeight - spacing - textHeight) / 2.0;
    timerLabel->setGeometry(QRectF(bounds.left(), top, bounds.width(), timerHeight).toRect());
    textLabel->setGeometry(
        QRectF(bounds.left(), top + timerHeight + spacing, bounds.width(), textHeight).toRect());
}

// ---- TimerView

namespace {

// The label's text is drawn in the palette's WindowText role, so changing that role recolours it.
void setTextColor(platform::TextLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
}  // namespace

QFont TimerViewConfiguration::defaultTimerFont() {
    return platform::Fonts::systemFont(34, QFont::Bold);
}

QFont TimerViewConfiguration::defaultTextFont() {
    return platform::Fonts::systemFont(17);
}

TimerView::TimerView(QWidget* parent) : core::BaseXibView(parent) {}

TimerView::~TimerView() {
    timer_.cancel();
}

bool TimerView::buildXib(platform::View* content) {
    ui_.setupUi(content);
    return true;
}

void TimerView::viewDidLoad() {
    core::BaseXibView::viewDidLoad();
    setBackgroundColor(Qt::transparent);
    configure();
    updateTimer();
}

void TimerView::configure() {
    if (ui_.timerLabel == nullptr) return;  // not loaded yet: the load applies it
    setTextColor(ui_.timerLabel, config().tintColor);
    setTextColor(ui_.textLabel, config().tintColor);
    ui_.timerLabel->setFont(config().timerFont);
    ui_.textLabel->setFont(config().textFont);
    ui_.textLabel->setText(config().text);
    setNeedsLayout();
}

void TimerView::layoutSubviews() {
    core::BaseXibView::layoutSubviews();
    // Half the height rounds the ends into a pill.
    setCornerRadius(frame().height() / 2.0);
    ui_.layout(bounds());
}

void TimerView::startTimer(const QDateTime& date) {
    endDate_ = date;
    // Cancelling any earlier timer keeps a restart from ticking twice a second.
    timer_.cancel();
    // The guard makes a tick that fires after the view is destroyed do nothing.
    QPointer<TimerView> self(this);
    timer_ = platform::Scheduler::main().every(
        1.0,
        [self] {
            if (self) self->tick();
        },
        this);
    // The remaining time shows at once instead of after the first second.
    updateTimer();
}

void TimerView::stopTimer() {
    timer_.cancel();
    timer_ = {};
}

void TimerView::tick() {
    if (!endDate_) {
        stopTimer();
        return;
    }
    // The timer is stopped before the callback runs, so onTimeout fires only once per end date.
    if (endDate_->toMSecsSinceEpoch() / 1000.0 < Date::now().timeIntervalSince1970) {
        stopTimer();
        QPointer<TimerView> self(this);
        // The copy is the one called, so the callback may clear or replace onTimeout.
        if (auto timeout = onTimeout) timeout();
        if (!self) return;  // the callback let the view go
    }
    updateTimer();
}

QString TimerView::countdownText(double seconds) {
    // Negative, NaN or infinite input becomes 0, and fractions round down: 3725.9 becomes 3725,
    // shown as "1:02:05". Hours are not padded.
    const std::int64_t total =
        std::isfinite(seconds) && seconds > 0 ? static_cast<std::int64_t>(std::floor(seconds)) : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg((total % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

void TimerView::updateTimer() {
    if (ui_.timerLabel == nullptr) return;
    const double left =
        endDate_ ? endDate_->toMSecsSinceEpoch() / 1000.0 - Date::now().timeIntervalSince1970 : 0.0;
    ui_.timerLabel->setText(countdownText(left));
}

}  // namespace tarsio
