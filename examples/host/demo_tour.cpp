#include "demo_tour.h"

#include "host_app.h"

#include <tarsio/catalog/catalog_controller.h>
#include <tarsio/catalog/promo_code.h>
#include <tarsio/catalog/voucher_code_button.h>
#include <tarsio/chat/chat_input_field.h>
#include <tarsio/chat/chat_text_button.h>
#include <tarsio/core/base_view.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/liveshow/indicator_view.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/overlays/popup_panel.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/navigation_controller.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/share_service.h>
#include <tarsio/platform/text_field.h>
#include <tarsio/quiz/choice_table_view_cell.h>
#include <tarsio/uikit/cachable_image_view.h>
#include <tarsio/uikit/confetti_view.h>
#include <tarsio/uikit/round_button.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextStream>

namespace tarsio::demo {

namespace {

constexpr double kStep = 0.1;  // seconds of show time per turn of the event loop

}  // namespace

DemoTour::DemoTour(HostApp& app, QString outputDir) : app_(app), outputDir_(std::move(outputDir)) {}

void DemoTour::advance(double seconds) {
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
    for (double t = 0; t < maxSeconds; t += kStep) {
        if (condition()) return true;
        advance(kStep);
    }
    return condition();
}

bool DemoTour::settle(const std::function<bool()>& condition, int maxMilliseconds) {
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
                                  .arg(written_.size() + 1, 2, 10, QLatin1Char('0'))
                                  .arg(stage));
    if (!app_.window().grab().save(path)) {
        QTextStream(stderr) << "could not write " << path << Qt::endl;
        return;
    }
    written_ << path;
}

void DemoTour::miss(const QString& stage, const QString& why) {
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
    platform::Window* window = &app_.window();
    T* top = nullptr;
    int topY = 0;
    for (T* widget : window->findChildren<T*>()) {
        if (!widget->isVisibleTo(window)) continue;
        // What a finger on its middle would touch: it, not something over it or off the screen.
        const QPoint centre = widget->mapTo(window, widget->rect().center());
        if (!window->rect().contains(centre)) continue;
        QWidget* hit = app_.window().hitTest(centre);
        if (hit != widget && !widget->isAncestorOf(hit)) continue;
        if (top == nullptr || centre.y() < topY) {
            top = widget;
            topY = centre.y();
        }
    }
    return top;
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

QStringList DemoTour::run() {
    QDir().mkpath(outputDir_);
    advance(0.5);
    capture(QStringLiteral("home"));

    tap(app_.home()->watchLiveButton());
    advance(0.4);  // the library's screens slide up
    capture(QStringLiteral("loading"));

    const auto live = [this] { return app_.live(); };
    const auto screen = [&]() -> LiveShowController* {
        return live() ? qobject_cast<LiveShowController*>(live()->liveShowController()) : nullptr;
    };
    if (!waitFor([&] { return screen() != nullptr; })) {
        miss(QStringLiteral("countdown"), QStringLiteral("the live show screen never came"));
        return written_;
    }
    // The show's clock (R: the socket registration): it starts at R+15 and its timeline runs
    // from there (chat, likes, quiz questions at R+20, R+40 and R+60, the won voucher at R+75,
    // the end at R+90). A question's card stays up some twenty seconds and the next waits for
    // it, so the stages below keep to the quiet moments: the share sheet, a promo code and the chat
    // before the first question, the catalog and the product page after the voucher.
    advance(1.5);
    capture(QStringLiteral("countdown"));

    waitFor([&] { return screen() && !screen()->liveView()->isHidden(); }, 25);
    // The first frames of the stream, in real time: the show's clock waits for them.
    settle([&] { return screen() && screen()->videoController()->frameCount() > 0; });
    advance(0.6);
    capture(QStringLiteral("live"));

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

    // A promo code of the show, copied from its list.
    if (screen() && waitFor([&] { return visible<PromoCodeButton>() != nullptr; }, 2)) {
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
    } else {
        miss(QStringLiteral("promo-code"), QStringLiteral("the show has no promo codes"));
    }

    // The chat, with a line of the user's own.
    if (screen()) tap(screen()->chatButton());
    advance(0.6);
    if (auto* input = visible<ChatInputField>()) {
        type(input->textField(), QStringLiteral("Is the Runner Lite true to size?"));
        advance(0.6);
        capture(QStringLiteral("chat"));
        // A tap above the panel puts the keyboard away, the next one closes the chat.
        for (int i = 0; i < 2; ++i) {
            platform::TouchSimulator(&app_.window()).tap(QPointF(app_.window().width() / 2.0, 160));
            advance(0.5);
        }
    } else {
        miss(QStringLiteral("chat"), QStringLiteral("the chat did not open"));
    }

    // The first question, answered with its right answer (the first); time's up at ten seconds,
    // then the result with its confetti. The likes rise meanwhile (R+30), with their hearts.
    if (waitFor([&] { return visible<ChoiceTableViewCell>() != nullptr; }, 6)) {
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
    if (waitFor([&] { return visible<VoucherCodeButton>() != nullptr; }, 60)) {
        advance(0.5);
        capture(QStringLiteral("voucher-won"));
        tap(visible<VoucherCodeButton>());
        advance(0.6);
        capture(QStringLiteral("voucher-copied"));
    } else {
        miss(QStringLiteral("voucher-won"), QStringLiteral("no voucher was won"));
    }

    // The catalog, then the shop's own product page with the show in picture-in-picture, and
    // back to the show.
    if (screen()) tap(screen()->cartButton());
    advance(0.7);
    capture(QStringLiteral("catalog"));
    if (auto* row = visible<ProductCell>()) {
        tap(row->picView());
        advance(0.8);
        capture(QStringLiteral("product-page"));
        if (app_.delegates().productPage) app_.delegates().productPage->back();
        advance(0.8);
        capture(QStringLiteral("back-to-show"));
        swipeDownPanel();  // the catalog goes
    } else {
        miss(QStringLiteral("product-page"), QStringLiteral("the catalog shows no product"));
    }

    // The end of the show (R+90) closes the library.
    waitFor([&] { return !live(); }, 30);
    advance(1.0);
    capture(QStringLiteral("end-of-show"));
    return written_;
}

}  // namespace tarsio::demo
