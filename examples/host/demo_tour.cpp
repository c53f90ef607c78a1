#include "demo_tour.h"

#include "drawn_text_check.h"
#include "host_app.h"
#include "screen_probe.h"
#include "walk_events.h"

#include <tarsio/catalog/catalog_controller.h>
#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/voucher_code_button.h>
#include <tarsio/catalog/voucher_popup.h>
#include <tarsio/chat/chat_controller.h>
#include <tarsio/chat/chat_input_field.h>
#include <tarsio/chat/chat_message_sender.h>
#include <tarsio/chat/chat_text_button.h>
#include <tarsio/core/base_view.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/overlays/feedback_popup_view_controller.h>
#include <tarsio/overlays/loading_controller.h>
#include <tarsio/overlays/network_error_controller.h>
#include <tarsio/overlays/no_live_show_controller.h>
#include <tarsio/overlays/popup_panel.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/keyboard.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/share_service.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/text_field.h>
#include <tarsio/quiz/choice_table_view_cell.h>
#include <tarsio/quiz/question_view_controller.h>
#include <tarsio/quiz/question_view_model.h>
#include <tarsio/quiz/result_indicator_view.h>
#include <tarsio/show/live_commerce_session.h>
#include <tarsio/uikit/cachable_image_view.h>
#include <tarsio/uikit/indicator_view.h>
#include <tarsio/uikit/round_button.h>
#include <tarsio/uikit/text_push.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace tarsio::demo {

namespace {

constexpr double kStep = 0.1;  // seconds of show time per turn of the event loop
// What the screens may take to answer a tap: on the manual clock, seconds of the show's time; on
// the real clock, what a busy two-core machine may need (each wait ends as soon as its screen is
// there).
constexpr double kScreenShowSeconds = 3;
constexpr double kScreenRealSeconds = 30;
// Real time for the network and the decoder (the first video frames, the shop's logo) while the
// show's clock stands still.
constexpr int kSettleMilliseconds = 30'000;
// A question is answered only with this many of its seconds left: a tap must land before time is
// up.
constexpr double kAnswerSecondsLeft = 3;
// However long cards keep coming, a wait for a clear screen ends after this much time in all.
constexpr double kClearCapSeconds = 240;

// The stages of a show that goes live, in the walk's order; `after` is the stage that a stage is
// reached through (the shop's product page is opened from the catalog).
struct ShowStage {
    const char* name;
    const char* after = nullptr;
};
constexpr ShowStage kShowStages[] = {
    {"home"},
    {"loading"},
    {"countdown"},
    {"live"},
    {"share"},
    {"chat"},
    {"quiz-question"},
    {"quiz-result", "quiz-question"},
    {"voucher-won"},
    {"voucher-copied", "voucher-won"},
    {"promo-code"},
    {"catalog"},
    {"product-page", "catalog"},
    {"back-to-show", "product-page"},
    {"end-of-show"},
};

// Whether the screen is on view and standing still: it has appeared, and neither it nor its
// navigation is moving (a push, a presentation sliding up or away). A screen pushed while its
// navigation slides up has appeared once the navigation has, though its own push may still run.
bool standsStill(const platform::ViewController* screen) {
    if (screen == nullptr || !screen->isVisible() || screen->isBeingPresented() ||
        screen->isBeingDismissed()) {
        return false;
    }
    const platform::NavigationController* navigation = screen->navigationController();
    return navigation == nullptr ||
           (!navigation->isTransitioning() && !navigation->isBeingPresented() &&
            !navigation->isBeingDismissed());
}

// Runs the event loop for a little real time, sleeping between events.
void runEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Without --verbose the demo prints the library's and the embedded server's warnings only, whatever
// the logging rules say: their debug and info lines are dropped, by their category and kind.
QtMessageHandler nextHandler = nullptr;

void printLoudLines(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool ours = context.category != nullptr &&
                      QLatin1String(context.category).startsWith(QLatin1String("tarsio."));
    if (ours && (type == QtDebugMsg || type == QtInfoMsg)) return;
    if (nextHandler) {
        nextHandler(type, context, message);
    } else {
        QTextStream(stderr) << qFormatLogMessage(type, context, message) << Qt::endl;
    }
}

// Whether the library's warning about a failed start-up is printed: it goes to these categories
// (the socket's when its server refused the connection), which the logging rules may switch off.
bool libraryWarnsOfStartups() {
    for (const char* name : {"tarsio.show", "tarsio.core.socket"}) {
        if (!QLoggingCategory(name).isWarningEnabled()) return false;
    }
    return true;
}

// Drops the library's quiet lines while it lives, unless they are to be printed.
class QuietLibraryLog {
public:
    explicit QuietLibraryLog(bool print) : installed_(!print) {
        if (installed_) nextHandler = qInstallMessageHandler(printLoudLines);
    }
    ~QuietLibraryLog() {
        if (installed_) qInstallMessageHandler(std::exchange(nextHandler, nullptr));
    }
    QuietLibraryLog(const QuietLibraryLog&) = delete;
    QuietLibraryLog& operator=(const QuietLibraryLog&) = delete;

private:
    bool installed_;
};

}  // namespace

DemoTour::ExitStatus DemoTour::Result::exitStatus() const {
    if (!failure.isEmpty()) return startupFailed;
    if (endedOnErrorCard) return connectionLost;
    if (!missed.isEmpty()) return stagesMissed;
    return completed;
}

DemoTour::DemoTour(HostApp& app, QString outputDir, Clock clock, bool printLibraryLog)
    : app_(app),
      outputDir_(std::move(outputDir)),
      clock_(clock),
      printLibraryLog_(printLibraryLog) {}

// ---- Time

void DemoTour::advance(double seconds) {
    if (clock_ == Clock::real) {
        QElapsedTimer real;
        real.start();
        while (real.elapsed() < seconds * 1000) runEventLoop(10);
        return;
    }
    advanceManualClock(seconds, kStep);
}

bool DemoTour::waitFor(const std::function<bool()>& condition, double maxSeconds) {
    const auto& scheduler = platform::Scheduler::main();
    const double until = scheduler.now() + maxSeconds;
    while (!condition() && errorCard() == nullptr && scheduler.now() < until) {
        if (clock_ == Clock::real) {
            runEventLoop(20);
        } else {
            advance(kStep);
        }
    }
    return condition();
}

bool DemoTour::waitForBackend(const std::function<bool()>& condition, double showSeconds,
                              double realSeconds) {
    return waitFor(condition, clock_ == Clock::real ? realSeconds : showSeconds);
}

bool DemoTour::waitForScreen(const std::function<bool()>& condition) {
    return waitForBackend(condition, kScreenShowSeconds, kScreenRealSeconds);
}

bool DemoTour::settle(const std::function<bool()>& condition, int maxMilliseconds) {
    if (clock_ == Clock::real) return waitFor(condition, maxMilliseconds / 1000.0);
    QElapsedTimer real;
    real.start();
    while (!condition() && real.elapsed() < maxMilliseconds) {
        turnEventLoop(0);
        platform::Scheduler::main().flush();
    }
    return condition();
}

bool DemoTour::whenClear(const std::function<bool()>& condition, double showSeconds,
                         double realSeconds) {
    const auto& scheduler = platform::Scheduler::main();
    const double started = scheduler.now();
    double clearFor = 0;  // time waited with no card up
    const double bound = clock_ == Clock::real ? realSeconds : showSeconds;
    while (liveScreen() != nullptr && errorCard() == nullptr) {
        const double before = scheduler.now();
        if (auto* card = questionCard()) {
            if (panelOpen()) {
                // It slid in beneath the open panel: the panel goes first, as a user closes it to
                // see the question.
                closePanel();
            } else if (!quizDone_ && !questionsSeen_.contains(card) && card->isCounting() &&
                       card->timerCurrentCount() >= kAnswerSecondsLeft) {
                answer(card);
            } else {
                advance(kStep);  // it runs out by itself
            }
        } else if (auto* voucher = voucherCard()) {
            if (!voucherDone_ && voucher != voucherSeen_) {
                copyVoucher(voucher);
            } else {
                // A user closes a card already seen with a tap beside it.
                platform::TouchSimulator(&app_.window())
                    .tap(QPointF(app_.window().width() / 2.0, 24));
                advance(0.6);
            }
        } else if (condition()) {
            return true;
        } else {
            advance(clock_ == Clock::real ? 0.02 : kStep);
            clearFor += scheduler.now() - before;
        }
        if (clearFor >= bound || scheduler.now() - started >= kClearCapSeconds) break;
    }
    return !cardUp() && liveScreen() != nullptr && condition();
}

// ---- Input

void DemoTour::drag(QPointF from, QPointF to) {
    platform::TouchSimulator finger(&app_.window());
    finger.press(from);
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) {
        advance(0.016);
        finger.move(from + (to - from) * i / kSteps);
    }
    finger.release(to);
}

// The open panel once a finger can reach it: standing still (it moves with the keyboard, and a
// moving view takes no touch) and with no card over it (one that comes meanwhile is dealt with
// first). None when no panel is open.
PopupPanel* DemoTour::reachablePanel() {
    whenClear([this] { return visible<PopupPanel>() != nullptr || !panelOpen(); }, 2, 60);
    return visible<PopupPanel>();
}

void DemoTour::swipeDownPanel() {
    if (reachablePanel()) closePanel();
}

void DemoTour::closePanel() {
    // With the keyboard up a swipe puts the keyboard away, and the next one closes the panel.
    for (int swipe = 0; swipe < 2 && panelOpen(); ++swipe) {
        auto* panel = visible<PopupPanel>();
        if (!panel) {
            advance(kStep);  // moving with the keyboard, or under a card: a moment later
            return;
        }
        const bool keyboard = platform::KeyboardMonitor::shared().isVisible();
        const QPointF top = panel->mapTo(&app_.window(), QPointF(panel->width() / 2, 12));
        // The keyboard goes when the finger ends well below the card, over the keyboard.
        const double below = keyboard ? panel->height() + 40 : panel->height() * 0.8;
        drag(top, QPointF(top.x(), std::min(top.y() + below, app_.window().height() - 1.0)));
        advance(0.6);
        waitForScreen([&] {
            return !panelOpen() || (keyboard && !platform::KeyboardMonitor::shared().isVisible() &&
                                    visible<PopupPanel>() != nullptr);
        });
    }
}

void DemoTour::panelStage(const QString& stage, const std::function<bool()>& attempt) {
    constexpr int kAttempts = 3;
    for (int i = 0; i < kAttempts; ++i) {
        if (attempt()) return;
        // A card came while the panel was open: the panel goes and the card is dealt with first.
        swipeDownPanel();
        if (stuck()) return;
        if (!liveScreen()) {
            miss(stage, whatShows());
            return;
        }
    }
    miss(stage, QStringLiteral("a card came each time its panel was open"));
}

void DemoTour::tapAbovePanel() {
    auto* panel = reachablePanel();
    if (!panel) return;
    // Half way between the window's top and the panel's, which the keyboard of a short phone
    // lifts up to the status bar.
    const double top = panel->mapTo(&app_.window(), QPointF(0, 0)).y();
    platform::TouchSimulator(&app_.window()).tap(QPointF(app_.window().width() / 2.0, top / 2));
    advance(0.5);
}

void DemoTour::type(platform::TextField* field, const QString& text) {
    field->becomeFirstResponder();
    advance(0.3);
    QWidget* editor = QApplication::focusWidget();
    if (!editor) return;
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &release);
    }
    advance(0.2);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(editor, &enter);
}

void DemoTour::tap(QWidget* widget) {
    if (!widget) return;
    platform::TouchSimulator(&app_.window())
        .tap(widget->mapTo(&app_.window(), QPointF(widget->rect().center())));
}

// ---- What shows

template <class T>
T* DemoTour::visible() const {
    return touchable<T>(app_.window());
}

template <class C>
C* DemoTour::screenShown() const {
    return screenOnView<C>(app_.window());
}

LiveShowController* DemoTour::liveScreen() const {
    const auto live = app_.live();
    return live ? qobject_cast<LiveShowController*>(
                      LiveCommerceSession::of(*live).liveShowController())
                : nullptr;
}

bool DemoTour::isLive() const {
    auto* screen = liveScreen();
    return screen && !screen->liveView()->isHidden();
}

QuestionViewController* DemoTour::questionCard() const {
    return screenShown<QuestionViewController>();
}

VoucherPopupViewController* DemoTour::voucherCard() const {
    return screenShown<VoucherPopupViewController>();
}

NetworkErrorController* DemoTour::errorCard() const {
    return screenShown<NetworkErrorController>();
}

// The shop's home alone: no show on, and the library's screens not only out of the way of its
// button but gone (they slide away over it, and are let go once they are off the screen).
bool DemoTour::homeShows() const {
    return !app_.live() && app_.home()->presentedViewController() == nullptr &&
           isTouchable(app_.window(), app_.home()->watchLiveButton());
}

bool DemoTour::panelOpen() const {
    const auto panels = app_.window().findChildren<PopupPanel*>();
    return std::any_of(panels.begin(), panels.end(), [this](const PopupPanel* panel) {
        return panel->isVisibleTo(&app_.window());
    });
}

bool DemoTour::cardUp() const {
    return questionCard() || voucherCard() || errorCard();
}

QList<FeedbackPopupViewController*> DemoTour::toasts() const {
    QList<FeedbackPopupViewController*> shown;
    for (platform::View* view : app_.window().findChildren<platform::View*>()) {
        auto* toast = qobject_cast<FeedbackPopupViewController*>(view->viewController());
        if (toast && view->isVisibleTo(&app_.window())) shown << toast;
    }
    return shown;
}

bool DemoTour::toastUp() const {
    return !toasts().isEmpty();
}

bool DemoTour::otherToastUp(const FeedbackPopupViewController* own) const {
    const auto shown = toasts();
    return std::any_of(shown.begin(), shown.end(),
                       [own](const FeedbackPopupViewController* toast) { return toast != own; });
}

QList<QPointer<FeedbackPopupViewController>> DemoTour::heldToasts() const {
    QList<QPointer<FeedbackPopupViewController>> held;
    for (FeedbackPopupViewController* toast : toasts()) held << toast;
    return held;
}

FeedbackPopupViewController* DemoTour::toastNotIn(
    const QList<QPointer<FeedbackPopupViewController>>& before) const {
    for (FeedbackPopupViewController* toast : toasts()) {
        if (!before.contains(toast)) return toast;
    }
    return nullptr;
}

bool DemoTour::toastDrawn(const FeedbackPopupViewController* toast) const {
    if (toast == nullptr || !toast->isVisible() || !toasts().contains(toast)) return false;
    const QLabel* message = toast->messageLabel();
    const QWidget* bubble = message ? message->parentWidget() : nullptr;
    if (!message || message->text().isEmpty() || !bubble || !message->isVisibleTo(&app_.window()))
        return false;
    const QRect at(bubble->mapTo(&app_.window(), QPoint(0, 0)), bubble->size());
    return !at.isEmpty() && app_.window().rect().contains(at);
}

bool DemoTour::countsAtRest() const {
    const auto labels = app_.window().findChildren<QLabel*>();
    return std::none_of(labels.begin(), labels.end(),
                        [](const QLabel* label) { return isPushingText(label); });
}

bool DemoTour::previewStill() const {
    const LiveShowController* screen = liveScreen();
    const platform::TableView* preview =
        screen && screen->chatButton() ? screen->chatButton()->tableView() : nullptr;
    if (!preview || preview->presentedContentOffset() != preview->contentOffset()) return false;
    // A line that has just come waits below the rows in sight for the scroll that brings it up
    // (ChatTextButton::kScrollDelay later): the preview is at rest once its newest line ends in
    // sight.
    const int rows = preview->numberOfRows();
    return rows == 0 || preview->rectForRow(rows - 1).bottom() - preview->contentOffset().y() <=
                            preview->height() - preview->contentInset().bottom + 0.5;
}

QString DemoTour::whatShows() const {
    if (!app_.live()) return QStringLiteral("the show has ended");
    if (errorCard()) return QStringLiteral("the connection-error card is up");
    if (voucherCard()) return QStringLiteral("the won-voucher card is up");
    if (questionCard()) return QStringLiteral("a quiz question is up");
    if (panelOpen()) return QStringLiteral("a bottom panel is open");
    if (toastUp()) return QStringLiteral("a toast is over the show");
    if (screenShown<NoLiveShowController>()) return QStringLiteral("the no-live-show screen shows");
    if (!liveScreen()) return QStringLiteral("the show is still starting");
    if (!previewStill())
        return QStringLiteral("the chat preview was still scrolling to its newest line");
    return QStringLiteral("its screen did not come");
}

std::optional<StartupFailure> DemoTour::startupFailure() const {
    const auto live = app_.live();
    if (!live) return std::nullopt;
    return live->startupFailure();
}

std::optional<ChatSendResult> DemoTour::chatSendResult() const {
    const auto live = app_.live();
    if (!live) return std::nullopt;
    return LiveCommerceSession::of(*live).chatSender().lastResult();
}

DemoTour::Outcome DemoTour::startupOutcome() const {
    const auto live = app_.live();
    if (!live) return Outcome::closed;
    if (LiveCommerceSession::of(*live).liveShowController()) return Outcome::live;
    if (screenShown<NoLiveShowController>()) return Outcome::noLiveShow;
    return Outcome::pending;
}

// ---- Saving

bool DemoTour::capture(const QString& stage, const std::function<bool()>& showing,
                       FeedbackPopupViewController* ownToast) {
    // At rest: no toast over the screen but the stage's own, that one drawn, no count half-way
    // through its change and the chat preview, where it is on the window (under a sheet or a
    // panel too), not scrolling. A toast goes three seconds after it came, and a count's push and
    // the preview's scroll take a fraction of one: the walk waits for them, a little longer than a
    // toast stays.
    const QPointer<FeedbackPopupViewController> own(ownToast);
    const auto previewAtRest = [this] {
        const LiveShowController* screen = liveScreen();
        const QWidget* button = screen ? screen->chatButton() : nullptr;
        return !button || !button->isVisibleTo(&app_.window()) || previewStill();
    };
    const auto atRest = [&] {
        return !otherToastUp(own) && countsAtRest() && previewAtRest() &&
               (!ownToast || toastDrawn(own));
    };
    waitForBackend([&] { return showing() && atRest(); },
                   FeedbackPopupViewController::kDisplayDuration + 0.5, kScreenRealSeconds);
    if (!showing()) {
        miss(stage, whatShows());
        return false;
    }
    if (otherToastUp(own)) {
        miss(stage, QStringLiteral("a toast of an earlier stage stayed over it"));
        return false;
    }
    if (!countsAtRest()) {
        miss(stage, QStringLiteral("a count was still changing"));
        return false;
    }
    if (!previewAtRest()) {
        miss(stage, QStringLiteral("the chat preview was still scrolling to its newest line"));
        return false;
    }
    if (ownToast && !toastDrawn(own)) {
        miss(stage, QStringLiteral("its toast was not drawn"));
        return false;
    }
    return keep(stage, snap(stage));
}

QPixmap DemoTour::snap(const QString& stage) {
    const QPixmap picture = app_.window().grab();
    // Every text on screen held to the gallery's standard: whole, in the system font's family,
    // where its box puts it, on a screen laid out for this phone's width.
    for (const examples::DrawnTextFault& fault : examples::drawnTextFaults(app_.window()))
        QTextStream(stderr) << "demo: stage \"" << stage << "\": " << fault.description << Qt::endl;
    return picture;
}

bool DemoTour::keep(const QString& stage, const QPixmap& picture) {
    const QString path =
        QDir(outputDir_)
            .absoluteFilePath(QStringLiteral("%1-%2.png")
                                  .arg(result_.written.size() + 1, 2, 10, QLatin1Char('0'))
                                  .arg(stage));
    if (!picture.save(path)) {
        QTextStream(stderr) << "could not write " << path << Qt::endl;
        miss(stage, QStringLiteral("its picture could not be written"));
        return false;
    }
    result_.written << path;
    saved_ << stage;
    // Reached after all (a later question answered where an earlier one was missed).
    if (const qsizetype missed = missedStages_.indexOf(stage); missed >= 0) {
        missedStages_.removeAt(missed);
        result_.missed.removeAt(missed);
    }
    return true;
}

void DemoTour::miss(const QString& stage, const QString& why) {
    if (saved_.contains(stage) || missedStages_.contains(stage)) return;
    missedStages_ << stage;
    result_.missed << QStringLiteral("%1: %2").arg(stage, why);
    QTextStream(stderr) << "demo: stage \"" << stage << "\" not reached: " << why << Qt::endl;
}

void DemoTour::missTheRest() {
    for (const ShowStage& step : kShowStages) {
        const QString stage = QString::fromLatin1(step.name);
        if (saved_.contains(stage) || missedStages_.contains(stage) ||
            skippedStages_.contains(stage)) {
            continue;
        }
        const QString before = QString::fromLatin1(step.after);
        if (result_.endedOnErrorCard) {
            miss(stage, QStringLiteral("the walk ended on the connection-error card"));
        } else if (step.after != nullptr && !saved_.contains(before)) {
            miss(stage, QStringLiteral("it comes after \"%1\", which was not reached").arg(before));
        } else {
            miss(stage, QStringLiteral("the walk did not come to it"));
        }
    }
}

void DemoTour::skip(const QString& stage, const QString& why) {
    skippedStages_ << stage;
    result_.skipped << QStringLiteral("%1: %2").arg(stage, why);
    QTextStream(stderr) << "demo: stage \"" << stage << "\" skipped: " << why << Qt::endl;
}

bool DemoTour::stuck() {
    if (result_.endedOnErrorCard) return true;
    if (!errorCard()) return false;
    result_.endedOnErrorCard = true;
    advance(0.5);  // it fades in
    capture(QStringLiteral("connection-error"), [this] { return errorCard() != nullptr; });
    QTextStream(stderr) << "demo: the connection-error card is up: the walk ends there" << Qt::endl;
    return true;
}

// ---- The stages

void DemoTour::captureLoading() {
    const auto loading = [this]() -> LoadingController* {
        auto* screen = screenShown<LoadingController>();
        return standsStill(screen) ? screen : nullptr;  // slid up, nothing over it
    };
    const auto logo = [&]() -> core::ImageView* {
        auto* screen = loading();
        return screen && !screen->logoView()->image().isNull() ? screen->logoView() : nullptr;
    };
    const auto gone = [this] {
        return startupOutcome() != Outcome::pending || !screenShown<LoadingController>();
    };
    // The library's screens slide up; against a fast backend the start-up may end meanwhile.
    waitForScreen([&] { return loading() || gone(); });
    if (!loading()) {
        skip(QStringLiteral("loading"),
             QStringLiteral("the start-up ended before the loading screen stood still"));
        return;
    }
    // The loading screen as it stands now, kept in case it goes before the shop's logo comes.
    const QPixmap withoutLogo = snap(QStringLiteral("loading"));
    // The logo comes over the network and is decoded on a thread of its own; against the
    // embedded server the show's clock stands still meanwhile, so the loading screen waits.
    if (settle([&] { return logo() || !loading(); }, kSettleMilliseconds) && logo())
        advance(LoadingController::kLogoFadeDuration + 0.15);  // it fades in
    if (loading() && logo()) {
        capture(QStringLiteral("loading"), [&] { return loading() != nullptr; });
        return;
    }
    QTextStream(stderr) << "demo: the loading screen "
                        << (loading() ? "shows no logo"
                                      : "went before the shop's logo had faded in")
                        << Qt::endl;
    keep(QStringLiteral("loading"), withoutLogo);
}

void DemoTour::captureStartupEnd(Outcome outcome) {
    switch (outcome) {
        case Outcome::live:
            return;
        case Outcome::noLiveShow: {
            const auto standing = [this] {
                auto* screen = screenShown<NoLiveShowController>();
                return standsStill(screen);
            };
            waitForScreen(standing);  // it slides in
            capture(QStringLiteral("no-live-show"), standing);
            const auto* noShow = screenShown<NoLiveShowController>();
            const QString screen =
                QStringLiteral("the library shows its no-live-show screen (\"%1\")")
                    .arg(noShow ? noShow->textLabel()->text() : QString());
            // No step failed: the backend has no show to give.
            const std::optional<StartupFailure> failure = startupFailure();
            if (!failure) {
                result_.nothingScheduled =
                    QStringLiteral("the backend has no show scheduled: %1").arg(screen);
            } else {
                // The library's warning, when the logging rules let it through, says why
                // already: the cause is printed once.
                const QString why = libraryWarnsOfStartups()
                                        ? QStringLiteral("the library's warning above says why")
                                        : describeStartupFailure(*failure);
                const QString step = QStringLiteral("the start-up step \"%1\" failed (%2)")
                                         .arg(stepName(failure->step), why);
                result_.failure = step + QStringLiteral("; ") + screen;
            }
            return;
        }
        case Outcome::closed:
            capture(QStringLiteral("closed"), [this] { return !app_.live(); });
            result_.failure = QStringLiteral("the library closed before the show started");
            return;
        case Outcome::pending:
            capture(QStringLiteral("still-loading"),
                    [this] { return screenShown<LoadingController>() != nullptr; });
            result_.failure = QStringLiteral("the library was still starting after 100 s");
            return;
    }
}

bool DemoTour::tapWhenClear(const QString& stage,
                            const std::function<QWidget*(LiveShowController&)>& control,
                            double realSeconds, const QString& hidden) {
    if (stuck()) return false;
    // Once the toast of an earlier stage has gone, so that the stage's picture has none.
    const auto ready = [&] {
        auto* screen = liveScreen();
        return screen && isTouchable(app_.window(), control(*screen)) && !toastUp();
    };
    if (!whenClear(ready, 2 + FeedbackPopupViewController::kDisplayDuration, realSeconds)) {
        if (stuck()) return false;
        LiveShowController* screen = liveScreen();
        const QWidget* widget = screen ? control(*screen) : nullptr;
        const bool hiddenByTheShow = screen && !cardUp() && widget && widget->isHidden();
        miss(stage, hiddenByTheShow && !hidden.isEmpty() ? hidden : whatShows());
        return false;
    }
    tap(control(*liveScreen()));
    return true;
}

void DemoTour::share() {
    if (!tapWhenClear(
            QStringLiteral("share"),
            [](LiveShowController& screen) -> QWidget* { return screen.shareButton(); }, 30))
        return;
    waitForScreen([this] { return visible<platform::ShareSheet>() != nullptr; });
    advance(0.6);  // its card slides up
    capture(QStringLiteral("share"), [this] { return visible<platform::ShareSheet>() != nullptr; });
    if (auto* sheet = visible<platform::ShareSheet>()) {
        tap(sheet->cancelButton());
        waitForScreen([this] { return visible<platform::ShareSheet>() == nullptr; });
    }
}

void DemoTour::promoCode() {
    if (stuck()) return;
    panelStage(QStringLiteral("promo-code"), [this] { return promoCodeAttempt(); });
}

bool DemoTour::promoCodeAttempt() {
    // The promo button comes some seconds after the live screen, once the show's codes are in. It
    // is tapped once the toast of an earlier stage has gone, so that the one in the picture is the
    // code's own.
    if (!whenClear([this] { return visible<PromoCodeButton>() != nullptr && !toastUp(); },
                   2 + FeedbackPopupViewController::kDisplayDuration, 60)) {
        if (!stuck()) {
            miss(QStringLiteral("promo-code"), liveScreen() && !cardUp()
                                                   ? QStringLiteral("the show has no promo codes")
                                                   : whatShows());
        }
        return true;
    }
    tap(visible<PromoCodeButton>());
    const auto listed = [this] { return visible<ShowVoucherTableViewCell>() != nullptr; };
    if (!waitForScreen([&] { return listed() || cardUp(); })) {
        miss(QStringLiteral("promo-code"), QStringLiteral("the list shows no code"));
        swipeDownPanel();
        return true;
    }
    advance(0.4);  // the panel settles
    if (cardUp()) return false;
    const QList<QPointer<FeedbackPopupViewController>> before = heldToasts();
    if (auto* code = visible<ShowVoucherTableViewCell>()) tap(code->copyButton());
    // The code's own toast says it was copied.
    waitForScreen([&] { return toastNotIn(before) != nullptr || cardUp(); });
    const QPointer<FeedbackPopupViewController> toast = toastNotIn(before);
    afterCopy();
    if (cardUp()) return false;
    if (!toast) {
        miss(QStringLiteral("promo-code"), QStringLiteral("no toast said the code was copied"));
    } else {
        capture(
            QStringLiteral("promo-code"),
            [this] { return screenShown<PromoCodeViewController>() && !cardUp(); }, toast);
    }
    swipeDownPanel();
    return true;
}

void DemoTour::chat() {
    panelStage(QStringLiteral("chat"), [this] { return chatAttempt(); });
}

bool DemoTour::chatAttempt() {
    if (!tapWhenClear(
            QStringLiteral("chat"),
            [](LiveShowController& screen) -> QWidget* { return screen.chatButton(); }, 60))
        return true;
    const auto closeChat = [this] {
        // A tap above the panel puts the keyboard away, the next one closes the chat, each once
        // the one before has had its effect.
        tapAbovePanel();
        waitForScreen([] { return !platform::KeyboardMonitor::shared().isVisible(); });
        tapAbovePanel();
        waitForScreen([this] { return !panelOpen(); });
    };
    if (!waitForScreen([this] { return visible<ChatInputField>() != nullptr || cardUp(); })) {
        miss(QStringLiteral("chat"), QStringLiteral("the chat did not open"));
        return true;
    }
    advance(0.4);  // the panel settles
    if (cardUp()) return false;
    if (!chatLineSent_) {
        // The line shows in the chat at once; it is sent once the backend has taken it, and a line
        // the backend refuses leaves the chat again with a toast saying so. The chat's sender
        // tells which.
        if (auto* input = visible<ChatInputField>())
            type(input->textField(), QStringLiteral("Is the Runner Lite true to size?"));
        std::optional<ChatSendResult> result;
        waitForBackend(
            [&] {
                result = chatSendResult();
                return result.has_value();
            },
            kScreenShowSeconds, kScreenRealSeconds);
        if (result != ChatSendResult::sent) {
            const QString told = ChatMessageSender::failureMessage();
            miss(QStringLiteral("chat"),
                 !result ? QStringLiteral("the backend did not answer the line sent")
                 : result == ChatSendResult::failed
                     ? QStringLiteral("the line was not sent (the chat says \"%1\")").arg(told)
                     : QStringLiteral("the line was refused before it went out (the chat says "
                                      "\"%1\")")
                           .arg(told));
            closeChat();
            return true;
        }
        chatLineSent_ = true;
    }
    const auto shown = [this] {
        return visible<ChatInputField>() != nullptr && !toastUp() && !cardUp();
    };
    waitForScreen([&] { return shown() || cardUp(); });  // a toast over it goes
    advance(0.6);                                        // the panel rises with the keyboard
    if (cardUp()) return false;
    capture(QStringLiteral("chat"), shown);
    closeChat();
    return true;
}

void DemoTour::answer(QuestionViewController* card) {
    questionsSeen_ << card;
    const QPointer<QuestionViewController> question(card);
    // The card comes up; its first choice is tapped (the walk does not know the right answer).
    waitForScreen([&] { return !question || standsStill(question); });
    advance(1.0);
    // A copied code's toast over it goes first, while the question leaves time to answer.
    const auto uncovered = [this] { return !toastUp() && !panelOpen(); };
    waitForScreen([&] {
        return !question || uncovered() || question->timerCurrentCount() < kAnswerSecondsLeft;
    });
    QWidget* first = nullptr;
    if (question) {
        for (auto* cell : question->view()->findChildren<ChoiceTableViewCell*>()) {
            if (!isTouchable(app_.window(), cell)) continue;
            if (!first || cell->mapTo(&app_.window(), QPoint()).y() <
                              first->mapTo(&app_.window(), QPoint()).y()) {
                first = cell;
            }
        }
    }
    if (!first) {
        miss(QStringLiteral("quiz-question"), QStringLiteral("the question showed no choice"));
        return;
    }
    tap(first);
    advance(0.8);
    const auto asking = [&] {
        return question && questionCard() == question &&
               !question->viewModel->isResultPerspective() && uncovered();
    };
    if (!capture(QStringLiteral("quiz-question"), asking)) return;
    // Time runs out, the time's-up banner shows, then the result's banner: right, wrong or missed.
    const auto result = [&] {
        const ResultIndicatorView* banner = question ? question->ui().resultContainerView : nullptr;
        return question && questionCard() == question &&
               question->viewModel->isResultPerspective() && banner && banner->duringAnimation() &&
               uncovered();
    };
    waitForBackend(result, 30, 60);
    advance(0.6);  // the banner springs in
    if (capture(QStringLiteral("quiz-result"), result)) quizDone_ = true;
}

// Before the picture of a copied code's toast. On the real clock its three seconds are running,
// and on a busy machine the walk's every turn is slow: the picture is taken at once. On the
// manual clock the row's copied state and the card's way out settle first.
void DemoTour::afterCopy() {
    if (clock_ == Clock::manual) advance(0.6);
}

void DemoTour::copyVoucher(VoucherPopupViewController* card) {
    voucherSeen_ = card;
    voucherShown_ = true;
    const QPointer<VoucherPopupViewController> voucher(card);
    const auto standing = [&] {
        return voucher && voucherCard() == voucher && standsStill(voucher) &&
               isTouchable(app_.window(), voucher->copyButton());
    };
    waitForScreen(standing);
    advance(0.5);
    if (!capture(QStringLiteral("voucher-won"), standing)) return;
    const QList<QPointer<FeedbackPopupViewController>> before = heldToasts();
    tap(voucher->copyButton());
    // The card closes and a toast of its own says the code was copied.
    const auto copied = [this] { return !voucherCard() && !questionCard() && !errorCard(); };
    waitForScreen([&] { return copied() && toastNotIn(before) != nullptr; });
    const QPointer<FeedbackPopupViewController> toast = toastNotIn(before);
    afterCopy();
    if (!toast) {
        miss(QStringLiteral("voucher-copied"),
             copied() ? QStringLiteral("no toast said the code was copied") : whatShows());
        return;
    }
    if (capture(QStringLiteral("voucher-copied"), copied, toast)) voucherDone_ = true;
}

void DemoTour::awaitCard(const bool& done, const std::function<bool()>& seen, const QString& stage,
                         const QString& none, double showSeconds) {
    if (stuck() || done) return;
    // The card comes when the backend pleases; whenClear deals with it.
    if (whenClear([&done] { return done; }, showSeconds, 90) || stuck() || done) return;
    if (!seen()) miss(stage, liveScreen() ? none : whatShows());
}

void DemoTour::catalog() {
    panelStage(QStringLiteral("catalog"), [this] { return catalogAttempt(); });
}

bool DemoTour::catalogAttempt() {
    if (!tapWhenClear(
            QStringLiteral("catalog"),
            [](LiveShowController& screen) -> QWidget* { return screen.cartButton(); }, 60,
            QStringLiteral("the show lists no product (the live screen has no cart button)")))
        return true;
    const auto listed = [this] {
        return screenShown<CatalogController>() && visible<ProductCell>() && !cardUp();
    };
    waitForScreen([&] { return listed() || cardUp(); });
    advance(0.4);  // the panel settles
    if (cardUp()) return false;
    if (screenShown<CatalogController>() && !visible<ProductCell>() && !cardUp()) {
        miss(QStringLiteral("catalog"), QStringLiteral("the catalog lists no product"));
        swipeDownPanel();
        return true;
    }
    if (!capture(QStringLiteral("catalog"), listed)) {
        swipeDownPanel();
        return true;
    }
    // The shop's own product page, with the show in picture-in-picture, and back to the show.
    tap(visible<ProductCell>()->picView());
    const auto pageShown = [this] {
        auto* page = app_.delegates().productPage.data();
        return standsStill(page);
    };
    waitForScreen(pageShown);
    // The show floats over the page in its picture-in-picture window, unless it has ended.
    if (!waitForScreen([] { return core::PIPManager::isPIP(); })) {
        QTextStream(stderr) << "demo: the product page shows no picture-in-picture window"
                            << (app_.live() ? "" : " (the show has ended)") << Qt::endl;
    }
    advance(0.4);
    if (!capture(QStringLiteral("product-page"), pageShown)) return true;
    if (app_.delegates().productPage) app_.delegates().productPage->back();
    const auto back = [this] {
        return standsStill(liveScreen()) && !core::PIPManager::isPIP() && !cardUp();
    };
    waitForScreen([&] { return back() || cardUp(); });
    advance(0.4);
    // A card that came meanwhile has the catalog closed and is dealt with first; the show is back
    // all the same.
    if (cardUp()) swipeDownPanel();
    capture(QStringLiteral("back-to-show"), back);
    swipeDownPanel();  // the catalog goes
    return true;
}

void DemoTour::endOfShow() {
    if (stuck()) return;
    // An outside backend ends its show when it pleases: the walk, done with everything else,
    // waits up to five minutes for it.
    if (!waitForBackend([this] { return !app_.live(); }, 30, 300)) {
        if (!stuck()) miss(QStringLiteral("end-of-show"), QStringLiteral("the show did not end"));
        return;
    }
    const auto home = [this] { return homeShows(); };
    waitForScreen(home);  // the library's screens slide away
    advance(0.3);
    capture(QStringLiteral("end-of-show"), home);
}

DemoTour::Result DemoTour::run() {
    const QuietLibraryLog quiet(printLibraryLog_);
    QDir().mkpath(outputDir_);
    const auto home = [this] { return homeShows(); };
    waitForScreen(home);
    advance(0.5);
    capture(QStringLiteral("home"), home);

    tap(app_.home()->watchLiveButton());
    captureLoading();
    // The start-up ends in the live show screen or the screen saying that no show is on; its
    // steps give up within the socket's handshake limit and the REST calls' (30 s each).
    waitForBackend([this] { return startupOutcome() != Outcome::pending; }, 100, 100);
    const Outcome outcome = startupOutcome();
    if (outcome != Outcome::live) {
        captureStartupEnd(outcome);
        return result_;
    }

    // The embedded show's clock (R: the socket registration): it starts at R+15 and its timeline
    // runs from there (chat, likes, quiz questions at R+20, R+40 and R+60, the won voucher at R+75,
    // the end at R+105). A question's card stays up some twenty seconds and the next waits for it
    // (the voucher's card too, until about R+86). Another backend's show may be live already, and
    // its cards come when they come: each stage waits for a screen clear of cards, dealing with
    // the cards that come meanwhile.
    const auto counting = [this] { return standsStill(liveScreen()) && !isLive() && !cardUp(); };
    waitForScreen([this] { return standsStill(liveScreen()); });  // pushed
    advance(1.0);
    if (liveScreen() && !isLive()) {
        capture(QStringLiteral("countdown"), counting);
    } else {
        skip(QStringLiteral("countdown"), QStringLiteral("the show was live already"));
    }

    if (waitForBackend([this] { return isLive(); }, 25, 120)) {
        // The first frames of the stream, in real time: the show's clock waits for them.
        settle([this] { return liveScreen() && liveScreen()->videoController()->frameCount() > 0; },
               kSettleMilliseconds);
        advance(0.6);
        const auto live = [this] {
            return isLive() && standsStill(liveScreen()) && !cardUp() && !panelOpen() &&
                   !toastUp() && previewStill();
        };
        // Lines that come in a burst as the show goes live keep the chat preview scrolling: it
        // is at rest a few seconds after the last of them.
        if (whenClear(live, 5, 60)) {
            capture(QStringLiteral("live"), live);
        } else if (!stuck()) {
            miss(QStringLiteral("live"), whatShows());
        }
    } else if (!stuck()) {
        miss(QStringLiteral("live"),
             liveScreen() ? QStringLiteral("the show did not go live") : whatShows());
    }

    share();
    // The embedded show's first question comes five seconds after it goes live: only the share
    // sheet and the chat fit before it, and the promo code waits for the voucher. On the real
    // clock the promo code comes before the chat, as soon as its button is there.
    const bool promoCodeFirst = clock_ == Clock::real;
    if (promoCodeFirst) promoCode();
    chat();
    awaitCard(
        quizDone_, [this] { return !questionsSeen_.isEmpty(); }, QStringLiteral("quiz-question"),
        QStringLiteral("no question came"), 6);
    awaitCard(
        voucherDone_, [this] { return voucherShown_; }, QStringLiteral("voucher-won"),
        QStringLiteral("no voucher was won"), 60);
    if (!promoCodeFirst) promoCode();
    catalog();
    endOfShow();
    stuck();  // a card that came with the last stage
    missTheRest();
    return result_;
}

}  // namespace tarsio::demo
