/*
 * Describes the running show as text for someone watching the desktop window: a screen name
 * followed by the touch targets a finger can reach, each as a key and its centre in display
 * pixels. The constructor sizes and shows the platform window and adds the Escape and Ctrl+Q
 * shortcuts. printScreens polls describe on a timer and prints a line only when the description
 * has stood still for one poll and differs from the last one printed. describe asks HostApp for
 * the show, its delegates and its home screen, and the window for which widgets are touchable.
 */
#include "desktop.h"

#include "host_app.h"
#include "screen_probe.h"

#include <tarsio/catalog/catalog_controller.h>
#include <tarsio/chat/chat_input_field.h>
#include <tarsio/chat/chat_text_button.h>
#include <tarsio/liveshow/like_button.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/overlays/no_live_show_controller.h>
#include <tarsio/platform/share_service.h>
#include <tarsio/platform/text_field.h>
#include <tarsio/quiz/choice_table_view_cell.h>
#include <tarsio/show/live_commerce_session.h>
#include <tarsio/uikit/cachable_image_view.h>
#include <tarsio/uikit/close_button.h>
#include <tarsio/uikit/indicator_view.h>
#include <tarsio/uikit/round_button.h>

#include <QKeySequence>
#include <QShortcut>
#include <QTextStream>
#include <QWindow>

#include <algorithm>

namespace tarsio::demo {

namespace {

// A description must repeat on two polls in a row to be printed, so a screen appears after 150 to
// 300 ms at rest.
constexpr int kPollMilliseconds = 150;

// Widgets a finger cannot touch add nothing, so only reachable targets are listed; a touchable
// close button gives, for example, " close=120,40".
QString describeAt(const DesktopWindow& desktop, platform::Window& window, const QString& key,
                   QWidget* widget) {
    if (!isTouchable(window, widget)) return {};
    const QPoint point =
        desktop.displayPoint(widget->mapTo(&window, QPointF(widget->rect().center())));
    return QStringLiteral(" %1=%2,%3").arg(key).arg(point.x()).arg(point.y());
}

// Inner double quotes become single quotes, so say "hi" prints as "say 'hi'" and the value stays
// inside one pair of quotes.
QString quoted(QString text) {
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1Char('\'')) +
           QLatin1Char('"');
}

}  // namespace

DesktopWindow::DesktopWindow(HostApp& app, double scale) : app_(app) {
    // The platform's window fits the screen it opens on; the demo may ask for less.
    app.window().setDesktopScale(scale);
    app.window().makeKeyAndVisible();
    // Escape closes what is on top (HostApp::closeTopmost); Ctrl+Q closes the window, which
    // quits, as the window manager's close button does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), topLevel());
    // As application shortcuts they fire whichever widget of the application has focus, not only
    // the top-level one.
    escape->setContext(Qt::ApplicationShortcut);
    connect(escape, &QShortcut::activated, this, [this] { app_.closeTopmost(); });
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), topLevel());
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, [this] { app_.window().close(); });
}

DesktopWindow::~DesktopWindow() = default;

QWidget* DesktopWindow::topLevel() const { return app_.window().desktopWidget(); }

// The window point goes to the desktop's logical coordinates and is then scaled by the device
// pixel ratio: (100,50) at ratio 2 becomes (200,100). Without a native handle the ratio is 1.
QPoint DesktopWindow::displayPoint(const QPointF& windowPoint) const {
    const QWindow* native = topLevel()->windowHandle();
    return (app_.window().mapToDesktop(windowPoint) * (native ? native->devicePixelRatio() : 1.0))
        .toPoint();
}

void DesktopWindow::printScreens() {
    poll_.setInterval(kPollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, [this] {
        const QString now = describe();
        // Printed once it has stood still for a poll: not every step of an animation.
        if (now == seen_ && now != printed_) {
            printed_ = now;
            QTextStream(stdout) << "Screen: " << now << Qt::endl;
        }
        seen_ = now;
    });
    poll_.start();
}

QString DesktopWindow::describe() const {
    platform::Window& window = app_.window();
    const auto show = app_.live();
    // With no live show the user is taken to be on the home screen, and only its watch-live button
    // is offered.
    if (!show) return QStringLiteral("home") + describeAt(*this, window, QStringLiteral("watch-live"),
                                                          app_.home()->watchLiveButton());
    // The product page is checked first, so it hides every screen it is pushed over.
    if (auto* page = app_.delegates().productPage.data();
        page && page->viewIfLoaded() && page->viewIfLoaded()->isVisibleTo(&window)) {
        return QStringLiteral("product-page") +
               describeAt(*this, window, QStringLiteral("back"), page->backButton()) +
               describeAt(*this, window, QStringLiteral("add-to-bag"), page->addToCartButton());
    }
    if (auto* noShow = screenOnView<NoLiveShowController>(window)) {
        return QStringLiteral("no-live-show") +
               describeAt(*this, window, QStringLiteral("close"), noShow->closeButton());
    }
    auto* screen =
        qobject_cast<LiveShowController*>(LiveCommerceSession::of(*show).liveShowController());
    // The session has no live show controller yet, so the show is still loading.
    if (!screen) return QStringLiteral("loading");

    // The live view stays hidden until the show is on air, which is read as the countdown.
    QString name = screen->liveView()->isHidden() ? QStringLiteral("countdown")
                                                  : QStringLiteral("live");
    QString targets = describeAt(*this, window, QStringLiteral("close"), screen->closeButton()) +
                      describeAt(*this, window, QStringLiteral("chat"), screen->chatButton()) +
                      describeAt(*this, window, QStringLiteral("cart"), screen->cartButton()) +
                      describeAt(*this, window, QStringLiteral("share"), screen->shareButton()) +
                      describeAt(*this, window, QStringLiteral("like"), screen->likeButton());
    QList<ChoiceTableViewCell*> answers;
    for (auto* cell : window.findChildren<ChoiceTableViewCell*>()) {
        if (isTouchable(window, cell)) answers << cell;
    }
    // Sorted by their top edge, so answer1 is the topmost choice on the screen.
    std::sort(answers.begin(), answers.end(), [&window](QWidget* a, QWidget* b) {
        return a->mapTo(&window, QPoint()).y() < b->mapTo(&window, QPoint()).y();
    });
    // The checks that follow each overwrite the name, while the targets add up: share beats chat,
    // chat beats catalog, and catalog beats quiz.
    if (!answers.isEmpty()) name = QStringLiteral("quiz");
    for (int i = 0; i < answers.size(); ++i) {
        targets += describeAt(*this, window, QStringLiteral("answer%1").arg(i + 1),
                              answers[i]);
    }
    if (auto* product = touchable<ProductCell>(window)) {
        name = QStringLiteral("catalog");
        targets += describeAt(*this, window, QStringLiteral("product"), product->picView());
    }
    if (auto* input = touchable<ChatInputField>(window)) {
        name = QStringLiteral("chat");
        targets += describeAt(*this, window, QStringLiteral("field"), input->textField()) +
                   describeAt(*this, window, QStringLiteral("send"), input->sendButton()) +
                   QStringLiteral(" typed=") + quoted(input->textField()->text());
        // The last line is printed only when the chat's data source exists and holds at least one
        // line.
        if (const auto& lines = LiveCommerceSession::of(*show).chatDataSource();
            lines && !lines->isEmpty()) {
            targets += QStringLiteral(" last-line=") + quoted(lines->items().back()->text);
        }
    }
    if (auto* sheet = touchable<platform::ShareSheet>(window)) {
        name = QStringLiteral("share");
        targets += describeAt(*this, window, QStringLiteral("cancel"), sheet->cancelButton());
    }
    return name + targets;
}

}  // namespace tarsio::demo
