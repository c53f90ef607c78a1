#pragma once

#include <tarsio/core/base_view.h>
#include <tarsio/foundation/configurable.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/scheduler.h>

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

namespace tarsio {

class TimerView;

namespace Ui {
// The interface file "TimerView": the countdown in large digits above its caption, both centred
// across the view and, together, on its height.
struct TimerView {
    platform::TextLabel* timerLabel = nullptr;
    platform::TextLabel* textLabel = nullptr;
    double spacing = 2;

    void setupUi(platform::View* content);
    void layout(const QRectF& bounds) const;
};
}  // namespace Ui

// The look of a TimerView (TimerView::Configuration).
struct TimerViewConfiguration {
    QColor tintColor = Qt::white;
    QFont timerFont = defaultTimerFont();  // bold, 34 points, digits of one width
    QFont textFont = defaultTextFont();    // regular, 17 points
    QString text = QStringLiteral("to start the live show");

    bool operator==(const TimerViewConfiguration&) const = default;
    static QFont defaultTimerFont();
    static QFont defaultTextFont();
};

// The time left until a show starts, as hours, minutes and seconds ("51:00:00" for two days and
// three hours: days count as hours), with a caption below. A one-second timer on the scheduler
// recomputes the text from the current date at every tick, so a late tick never drifts; the first
// tick after the end date stops the timer and calls onTimeout once. The view's background is
// clear: only the two texts show.
//
// The text never shows negative units: from the end date on, and while no end date is set, it
// reads "0:00:00".
class TimerView : public core::BaseXibView, public Configurable<TimerViewConfiguration> {
    Q_OBJECT

public:
    explicit TimerView(QWidget* parent = nullptr);
    ~TimerView() override;

    // The moment the countdown runs to. Clearing it while counting stops the timer at its next
    // tick, without onTimeout and without changing the text.
    const std::optional<QDateTime>& endDate() const { return endDate_; }
    void setEndDate(std::optional<QDateTime> date) { endDate_ = std::move(date); }

    // Called once when a tick finds the end date passed. The view never clears it.
    std::function<void()> onTimeout;

    // Starts, or restarts, the countdown to `date`: shows the time left at once, then once a
    // second. A countdown already running is replaced without a timeout.
    virtual void startTimer(const QDateTime& date);
    // Stops the ticks; the end date, the text and onTimeout stay, and onTimeout is not called.
    virtual void stopTimer();
    // Writes the time left into the countdown label.
    virtual void updateTimer();
    bool isCounting() const { return timer_.isActive(); }

    // The countdown text for `seconds` left: "%01i:%02i:%02i", hours first, whole units, never
    // negative.
    static QString countdownText(double seconds);

    platform::TextLabel* timerLabel() const { return ui_.timerLabel; }
    platform::TextLabel* textLabel() const { return ui_.textLabel; }

protected:
    bool buildXib(platform::View* content) override;
    void viewDidLoad() override;
    void layoutSubviews() override;
    void configure() override;

private:
    void tick();

    std::optional<QDateTime> endDate_;
    platform::TimerHandle timer_;
    Ui::TimerView ui_;
};

}  // namespace tarsio
