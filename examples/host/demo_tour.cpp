#include "demo_tour.h"

#include "host_app.h"
#include "screen_probe.h"

#include <tarsio/catalog/catalog_controller.h>
#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/voucher_code_button.h>
#include <tarsio/chat/chat_input_field.h>
#include <tarsio/chat/chat_text_button.h>
#include <tarsio/core/base_view.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/liveshow/indicator_view.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/overlays/loading_controller.h>
#include <tarsio/overlays/no_live_show_controller.h>
#include <tarsio/overlays/popup_panel.h>
#include <tarsio/platform/fonts.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/keyboard.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/share_service.h>
#include <tarsio/platform/table_view.h>
#include <tarsio/platform/text_field.h>
#include <tarsio/quiz/choice_table_view_cell.h>
#include <tarsio/uikit/cachable_image_view.h>
#include <tarsio/uikit/confetti_view.h>
#include <tarsio/uikit/round_button.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QTextStream>
#include <QTimer>

namespace tarsio::demo {

namespace {

constexpr double kStep = 0.1;  // seconds of show time per turn of the event loop

}  // namespace

DemoTour::DemoTour(HostApp& app, QString outputDir, Clock clock)
    : app_(app), outputDir_(std::move(outputDir)), clock_(clock) {}

namespace {

// Runs the event loop for a little real time, sleeping between events.
void runEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

void DemoTour::advance(double seconds) {
    if (clock_ == Clock::real) {
        QElapsedTimer real;
        real.start();
        while (real.elapsed() < seconds * 1000) runEventLoop(10);
        return;
    }
    auto& scheduler = platform::Scheduler::main();
    for (double t = 0; t < seconds; t += kStep) {
        scheduler.advance(std::min(kStep, seconds - t));
        // Real time for the network and the decoder threads.
        QElapsedTimer real;
        real.start();
        while (real.elapsed() < 4) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        scheduler.flush();
    }
}

bool DemoTour::waitFor(const std::function<bool()>& condition, double maxSeconds) {
    if (clock_ == Clock::real) {
        QElapsedTimer real;
        real.start();
        while (!condition() && real.elapsed() < maxSeconds * 1000) runEventLoop(20);
        return condition();
    }
    for (double t = 0; t < maxSeconds; t += kStep) {
        if (condition()) return true;
        advance(kStep);
    }
    return condition();
}

bool DemoTour::waitForBackend(const std::function<bool()>& condition, double showSeconds,
                              double realSeconds) {
    return waitFor(condition, clock_ == Clock::real ? realSeconds : showSeconds);
}

bool DemoTour::settle(const std::function<bool()>& condition, int maxMilliseconds) {
    if (clock_ == Clock::real) return waitFor(condition, maxMilliseconds / 1000.0);
    QElapsedTimer real;
    real.start();
    while (!condition() && real.elapsed() < maxMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        platform::Scheduler::main().flush();
    }
    return condition();
}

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

void DemoTour::swipeDownPanel() {
    auto* panel = visible<PopupPanel>();
    if (!panel) return;
    const QPointF top = panel->mapTo(&app_.window(), QPointF(panel->width() / 2, 12));
    drag(top, top + QPointF(0, panel->height() * 0.8));
    advance(0.6);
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

void DemoTour::capture(const QString& stage) {
    const QString path =
        QDir(outputDir_)
            .absoluteFilePath(QStringLiteral("%1-%2.png")
                                  .arg(result_.written.size() + 1, 2, 10, QLatin1Char('0'))
                                  .arg(stage));
    if (!app_.window().grab().save(path)) {
        QTextStream(stderr) << "could not write " << path << Qt::endl;
        return;
    }
    result_.written << path;

    // Every text on screen is whole and in the system font's family: a face that is not installed
    // would fall back to another one, and a layout made for a taller phone runs off the bottom.
    // (A list's lines are left out of the second: a list cuts its rows at its edges.)
    const QString family = QFontInfo(platform::Fonts::systemFont(12)).family();
    const double height = app_.window().height();
    const auto check = [&](const QWidget& view, const QString& text, const QFont& font) {
        if (!view.isVisibleTo(&app_.window()) || text.trimmed().isEmpty()) return;
        const auto fault = [&](const QString& what) {
            QTextStream(stderr) << "demo: stage \"" << stage << "\": the text \"" << text << "\" "
                                << what << Qt::endl;
        };
        if (const QString shown = QFontInfo(font).family(); shown != family)
            fault(QStringLiteral("is in %1, not in %2").arg(shown, family));
        for (const QWidget* w = view.parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (qobject_cast<const platform::TableView*>(w) != nullptr) return;
        }
        const QRectF r(view.mapTo(&app_.window(), QPointF(0, 0)), QSizeF(view.size()));
        if (r.top() < height - 0.5 && r.bottom() > height + 0.5)
            fault(QStringLiteral("is cut by the bottom of the screen"));
    };
    for (const QLabel* label : app_.window().findChildren<QLabel*>())
        check(*label, label->text(), label->font());
    for (const platform::Label* label : app_.window().findChildren<platform::Label*>())
        check(*label, label->text(), label->font());
}

void DemoTour::miss(const QString& stage, const QString& why) {
    result_.missed << QStringLiteral("%1: %2").arg(stage, why);
    QTextStream(stderr) << "demo: stage \"" << stage << "\" not reached: " << why << Qt::endl;
}

template <class T>
bool DemoTour::shown() const {
    QWidget* window = &app_.window();
    const QList<T*> all = window->findChildren<T*>();
    return std::any_of(all.begin(), all.end(),
                       [window](T* widget) { return widget->isVisibleTo(window); });
}

template <class T>
T* DemoTour::visible() const {
    return touchable<T>(app_.window());
}

template <class C>
C* DemoTour::screenShown() const {
    return screenOnView<C>(app_.window());
}

DemoTour::Outcome DemoTour::startupOutcome() const {
    const auto live = app_.live();
    if (!live) return Outcome::closed;
    if (live->liveShowController()) return Outcome::live;
    if (screenShown<NoLiveShowController>()) return Outcome::noLiveShow;
    return Outcome::pending;
}

void DemoTour::captureLoading() {
    const auto logo = [this]() -> core::ImageView* {
        auto* loading = screenShown<LoadingController>();
        return loading && !loading->logoView()->image().isNull() ? loading->logoView() : nullptr;
    };
    // The logo comes over the network and is decoded on a thread of its own; against the
    // embedded server the show's clock stands still meanwhile, so the loading screen waits.
    const bool arrived = settle([&] { return logo() || !screenShown<LoadingController>(); }, 5000);
    if (arrived && logo()) advance(LoadingController::kLogoFadeDuration + 0.15);  // it fades in
    if (!logo()) {
        QTextStream(stderr) << "demo: the loading screen "
                            << (screenShown<LoadingController>() ? "shows no logo"
                                                                 : "went before its logo came")
                            << Qt::endl;
    }
    capture(QStringLiteral("loading"));
}

QWidget* DemoTour::firstChoice() const {
    QWidget* window = &app_.window();
    QWidget* first = nullptr;
    for (auto* cell : window->findChildren<ChoiceTableViewCell*>()) {
        if (!cell->isVisibleTo(window)) continue;
        if (!first || cell->mapTo(window, QPoint()).y() < first->mapTo(window, QPoint()).y())
            first = cell;
    }
    return first;
}

DemoTour::Result DemoTour::run() {
    QDir().mkpath(outputDir_);
    advance(0.5);
    capture(QStringLiteral("home"));

    tap(app_.home()->watchLiveButton());
    advance(0.4);  // the library's screens slide up
    captureLoading();

    const auto live = [this] { return app_.live(); };
    const auto screen = [&]() -> LiveShowController* {
        return live() ? qobject_cast<LiveShowController*>(live()->liveShowController()) : nullptr;
    };
    // The start-up ends in the live show screen or the screen saying that no show is on; its
    // steps give up within the socket's handshake limit and the REST calls' (30 s each).
    waitForBackend([this] { return startupOutcome() != Outcome::pending; }, 100, 100);
    switch (startupOutcome()) {
        case Outcome::live:
            break;
        case Outcome::noLiveShow: {
            advance(0.6);  // the screen slides in
            capture(QStringLiteral("no-live-show"));
            const auto* noShow = screenShown<NoLiveShowController>();
            result_.failure =
                QStringLiteral("the library shows its no-live-show screen (\"%1\")")
                    .arg(noShow ? noShow->textLabel()->text() : QString());
            return result_;
        }
        case Outcome::closed:
            capture(QStringLiteral("closed"));
            result_.failure = QStringLiteral("the library closed before the show started");
            return result_;
        case Outcome::pending:
            capture(QStringLiteral("still-loading"));
            result_.failure = QStringLiteral("the library was still starting after 100 s");
            return result_;
    }
    // The demo show's clock (R: the socket registration): it starts at R+15 and its timeline runs
    // from there (chat, likes, quiz questions at R+20, R+40 and R+60, the won voucher at R+75,
    // the end at R+105). A question's card stays up some twenty seconds and the next waits for
    // it (the voucher's card too, until about R+86), so the stages below keep to the quiet
    // moments: the share sheet and the chat before the first question, the catalog and the
    // product page after the voucher (a panel opened while a question is up would stay over its
    // card). Another backend's show may be live already.
    advance(1.5);
    const auto isLive = [&] { return screen() && !screen()->liveView()->isHidden(); };
    if (screen() && !isLive()) {
        capture(QStringLiteral("countdown"));
    } else {
        miss(QStringLiteral("countdown"), QStringLiteral("the show was live already"));
    }

    waitForBackend(isLive, 25, 120);
    // The first frames of the stream, in real time: the show's clock waits for them.
    settle([&] { return screen() && screen()->videoController()->frameCount() > 0; });
    advance(0.6);
    if (isLive()) {
        capture(QStringLiteral("live"));
    } else {
        miss(QStringLiteral("live"), QStringLiteral("the show did not go live"));
    }

    // A promo code of the show, copied from its list.
    const auto promoCode = [&] {
        if (screen() &&
            waitForBackend([&] { return visible<PromoCodeButton>() != nullptr; }, 2, 15)) {
            tap(visible<PromoCodeButton>());
            advance(0.7);
            if (auto* code = visible<ShowVoucherTableViewCell>()) {
                tap(code->copyButton());
                advance(0.6);
                capture(QStringLiteral("promo-code"));
            } else {
                miss(QStringLiteral("promo-code"), QStringLiteral("the list shows no code"));
            }
            swipeDownPanel();
            // On the real clock a loaded machine can take longer to let the panel go.
            waitFor([&] { return visible<PopupPanel>() == nullptr; }, 3);
        } else {
            miss(QStringLiteral("promo-code"), QStringLiteral("the show has no promo codes"));
        }
    };
    // The embedded show's first question comes five seconds after it goes live: only the share
    // sheet and the chat fit before it, and the promo code waits for the voucher. A show on the
    // real clock leaves room for all three.
    const bool promoCodeFirst = clock_ == Clock::real;

    // Share, then back.
    if (screen()) tap(screen()->shareButton());
    advance(0.6);
    if (auto* sheet = visible<platform::ShareSheet>()) {
        capture(QStringLiteral("share"));
        tap(sheet->cancelButton());
        advance(0.6);
    } else {
        miss(QStringLiteral("share"), QStringLiteral("no share sheet"));
    }

    if (promoCodeFirst) promoCode();

    // The chat, with a line of the user's own.
    if (screen()) tap(screen()->chatButton());
    advance(0.6);
    waitFor([&] { return visible<ChatInputField>() != nullptr; }, 3);
    if (auto* input = visible<ChatInputField>()) {
        type(input->textField(), QStringLiteral("Is the Runner Lite true to size?"));
        advance(0.6);
        capture(QStringLiteral("chat"));
        // A tap above the panel puts the keyboard away, the next one closes the chat: half way
        // between the window's top and the panel's, which the keyboard of a short phone lifts up
        // to the status bar. Each waits for its effect (a loaded machine on the real clock can be
        // slow).
        const auto tapAbovePanel = [&] {
            auto* panel = visible<PopupPanel>();
            if (!panel) return;
            const double top = panel->mapTo(&app_.window(), QPointF(0, 0)).y();
            platform::TouchSimulator(&app_.window())
                .tap(QPointF(app_.window().width() / 2.0, top / 2));
            advance(0.5);
        };
        tapAbovePanel();
        waitFor([] { return !platform::KeyboardMonitor::shared().isVisible(); }, 3);
        tapAbovePanel();
        waitFor([&] { return visible<PopupPanel>() == nullptr; }, 3);
    } else {
        miss(QStringLiteral("chat"), QStringLiteral("the chat did not open"));
    }

    // The first question, answered with its right answer (the first); time's up at ten seconds,
    // then the result with its confetti. The likes rise meanwhile (R+30), with their hearts.
    if (waitForBackend([&] { return visible<ChoiceTableViewCell>() != nullptr; }, 6, 90)) {
        advance(2.0);  // the card has come up
        tap(firstChoice());
        advance(0.8);
        capture(QStringLiteral("quiz-question"));
        if (waitFor([&] { return shown<FlurrConfettiView>(); }, 15)) {
            advance(0.6);
            capture(QStringLiteral("quiz-result"));
        } else {
            miss(QStringLiteral("quiz-result"), QStringLiteral("no result came"));
        }
        waitFor([&] { return visible<ChoiceTableViewCell>() == nullptr; }, 8);
        advance(0.5);
    } else {
        miss(QStringLiteral("quiz-question"), QStringLiteral("no question came"));
    }

    // The won voucher (R+75, after the next questions have gone by unanswered), its code copied.
    if (waitForBackend([&] { return visible<VoucherCodeButton>() != nullptr; }, 60, 90)) {
        advance(0.5);
        capture(QStringLiteral("voucher-won"));
        tap(visible<VoucherCodeButton>());
        advance(0.6);
        capture(QStringLiteral("voucher-copied"));
    } else {
        miss(QStringLiteral("voucher-won"), QStringLiteral("no voucher was won"));
    }

    if (!promoCodeFirst) promoCode();

    // The catalog, then the shop's own product page with the show in picture-in-picture, and
    // back to the show.
    if (screen()) tap(screen()->cartButton());
    advance(0.7);
    // On the real clock a loaded machine can take longer to fill the list.
    waitFor([&] { return visible<ProductCell>() != nullptr; }, 3);
    capture(QStringLiteral("catalog"));
    if (auto* row = visible<ProductCell>()) {
        tap(row->picView());
        advance(0.8);
        // The show floats over the page in its picture-in-picture window, unless it has ended.
        if (!waitFor([] { return core::PIPManager::isPIP(); }, 1)) {
            QTextStream(stderr) << "demo: the product page shows no picture-in-picture window"
                                << (live() ? "" : " (the show has ended)") << Qt::endl;
        }
        capture(QStringLiteral("product-page"));
        if (app_.delegates().productPage) app_.delegates().productPage->back();
        advance(0.8);
        capture(QStringLiteral("back-to-show"));
        swipeDownPanel();  // the catalog goes
    } else {
        miss(QStringLiteral("product-page"), QStringLiteral("the catalog shows no product"));
    }

    // The end of the show (R+105) closes the library.
    if (waitForBackend([&] { return !live(); }, 30, 120)) {
        advance(1.0);
        capture(QStringLiteral("end-of-show"));
    } else {
        miss(QStringLiteral("end-of-show"), QStringLiteral("the show did not end"));
    }
    return result_;
}

}  // namespace tarsio::demo
