// A small host app that the teardown tests start and quit: it presents the live show against the
// show server in its own process, walks the show to the stage named on its command line, then
// quits the way an app does (the event loop ends, then everything is torn down in the order main
// made it, the application object last). Its exit code is what the tests read: 0 when it got there
// and ended cleanly, 2 when the stage never came; a crash ends it by a signal. Last it prints the
// analytics events its show server received, in order, by name and the screen of a
// "screen_shown" ("analytics: session_start screen_shown:loading_screen ...").
//
//     tarsio_quit_probe STAGE MEDIA_DIR
//
// Stages: loading, countdown, live (the stream playing), chat (the chat open, its field focused),
// quiz (a question's card up), catalog (the catalog's sheet over the playing show), pip (the
// shop's product page, the stream playing on in the floating window), ended (the show over, the
// library gone), second-show (the phone window a page of the host's main window, which the host
// deletes while the stream plays; a second show presented in a new main window, its stream
// playing).
#include <tarsio/backend/korvi_api_environment.h>
#include <tarsio/catalog/catalog_controller.h>
#include <tarsio/chat/chat_input_field.h>
#include <tarsio/chat/chat_text_button.h>
#include <tarsio/core/environment.h>
#include <tarsio/core/pip_manager.h>
#include <tarsio/core/video_controller.h>
#include <tarsio/liveshow/live_show_controller.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/text_field.h>
#include <tarsio/platform/view_controller.h>
#include <tarsio/quiz/choice_table_view_cell.h>
#include <tarsio/show/live_commerce_session.h>
#include <tarsio/showserver/show_server.h>
#include <tarsio/uikit/cachable_image_view.h>
#include <tarsio/uikit/indicator_view.h>
#include <tarsio/uikit/round_button.h>

#include "support/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tarsio;

namespace {

constexpr int kStageNotReached = 2;

class Shop : public TarsioCommerceSDKDelegate {
public:
    platform::ViewController* productViewController(const std::shared_ptr<Product>&,
                                                    std::function<void()>) override {
        return new platform::ViewController();
    }
    void didSelectProduct(const std::shared_ptr<Product>&, platform::ViewController*) override {}
};

// The show's clock, moved as the stages need it, against the server of this process.
class Walk {
public:
    Walk(platform::ManualClock& clock, const showserver::ShowServer& server)
        : clock_(clock), server_(server) {}

    // Real time only, the show's clock standing still (the stream's first frames, what the
    // network still owes), at most `ms`.
    bool waitUntil(const std::function<bool()>& reached, int ms = test::kRealTimeWaitMs) {
        QElapsedTimer real;
        real.start();
        while (real.elapsed() < ms) {
            if (reached()) return true;
            pass();
        }
        return reached();
    }

    // Real time passes for the network and the decoder; the show's clock moves with it, faster:
    // a quarter second of the show after each 40 ms in which the server heard nothing new, so
    // that on a busy machine, which slows the traffic down, the show's time does not run ahead
    // of it (a step waits kRealTimeWaitMs at most). Stops early when `reached` holds;
    // `showSeconds` of the show at most.
    bool walk(double showSeconds, const std::function<bool()>& reached = [] { return false; }) {
        constexpr int kStepMs = 40;
        for (double t = 0; t <= showSeconds; t += 0.25) {
            QElapsedTimer real;
            real.start();
            QElapsedTimer quiet;
            quiet.start();
            qsizetype last = heard();
            do {
                if (reached()) return true;
                pass();
                if (const qsizetype now = heard(); now != last) {
                    last = now;
                    quiet.restart();
                }
            } while ((real.elapsed() < kStepMs || quiet.elapsed() < kStepMs) &&
                     real.elapsed() < test::kRealTimeWaitMs);
            clock_.advance(0.25);
        }
        return reached();
    }

    // Walks the show until `reached` holds, `showSeconds` at most, then waits in real time for
    // what the network or the decoder still owes.
    bool walkUntil(const std::function<bool()>& reached, double showSeconds) {
        return walk(showSeconds, reached) || waitUntil(reached);
    }

private:
    void pass() {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        clock_.flush();
    }
    // What the server has heard so far: requests and socket events.
    qsizetype heard() const { return server_.requests().size() + server_.socketEvents().size(); }

    platform::ManualClock& clock_;
    const showserver::ShowServer& server_;
};

template <typename T>
T* shown(QWidget& window) {
    for (T* widget : window.findChildren<T*>()) {
        if (widget->isVisibleTo(&window)) return widget;
    }
    return nullptr;
}

void tap(QWidget& window, QWidget* widget) {
    if (widget == nullptr) return;
    platform::TouchSimulator(&window).tap(widget->mapTo(&window, widget->rect().center()));
}

std::weak_ptr<TarsioLiveCommerce> presentShow(platform::ViewController* home,
                                              const std::shared_ptr<Shop>& shop) {
    auto user = std::make_shared<UserSettings>(QStringLiteral("host-user-7"),
                                               QStringLiteral("Anong"), QStringLiteral("THB"));
    auto live = TarsioLiveCommerce::create(QStringLiteral("tarsio-demo"),
                                           QStringLiteral("tarsio-demo-secret"),
                                           QStringLiteral("th"), user, false, shop);
    live->present(home);
    return live;  // the home screen's view keeps it
}

LiveShowController* liveScreen(const std::weak_ptr<TarsioLiveCommerce>& weakLive) {
    auto live = weakLive.lock();
    return live ? qobject_cast<LiveShowController*>(
                      LiveCommerceSession::of(*live).liveShowController())
                : nullptr;
}

bool playing(const std::weak_ptr<TarsioLiveCommerce>& weakLive) {
    LiveShowController* screen = liveScreen(weakLive);
    return screen && screen->videoController() && screen->videoController()->frameCount() > 0;
}

// The host's main window with the phone window as a page of its stack, the page current.
struct HostMainWindow {
    HostMainWindow() {
        auto* pages = new QStackedWidget();
        main->setCentralWidget(pages);
        pages->addWidget(new QWidget());  // the shop's own home page
        pages->addWidget(phone);
        phone->setRootViewController(home);
        phone->makeKeyAndVisible();
        pages->setCurrentWidget(phone->desktopWidget());
        main->show();
    }
    QMainWindow* main = new QMainWindow();
    platform::Window* phone = new platform::Window();
    platform::ViewController* home = new platform::ViewController();
};

// The show presented from a page of the host's main window; while its stream plays the host
// deletes that main window, the phone window and the show with it; then it presents a second show
// from a new main window, kept to the end, and walks until that one's stream plays.
bool secondShowAfterMainWindowDeleted(Walk& show, const std::shared_ptr<Shop>& shop,
                                      std::unique_ptr<QMainWindow>& kept) {
    HostMainWindow first;
    const std::weak_ptr<TarsioLiveCommerce> firstShow = presentShow(first.home, shop);
    if (!show.walkUntil([&] { return playing(firstShow); }, 30)) return false;
    delete first.main;
    show.walk(1);
    HostMainWindow second;
    kept.reset(second.main);
    const std::weak_ptr<TarsioLiveCommerce> secondShow = presentShow(second.home, shop);
    return show.walkUntil([&] { return playing(secondShow); }, 30);
}

// Quits through the event loop, as an app does, then prints the analytics the show server
// received; answers the loop's exit code.
int quitAndReport(QApplication& app, const QString& stage, const showserver::ShowServer& server) {
    QTextStream(stdout) << "quitting at " << stage << Qt::endl;
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int code = app.exec();
    QStringList received;
    for (const showserver::RecordedRequest& request : server.requests()) {
        if (request.path != QLatin1String("/v1/analytics/events")) continue;
        for (const QJsonValue& value :
             request.jsonBody().value(QLatin1String("events")).toArray()) {
            const QJsonObject event = value.toObject();
            QString name = event.value(QLatin1String("name")).toString();
            const QJsonValue screen =
                event.value(QLatin1String("properties")).toObject().value(QLatin1String("screen"));
            if (screen.isString()) name += u':' + screen.toString();
            received << name;
        }
    }
    QTextStream(stdout) << "analytics: " << received.join(u' ') << Qt::endl;
    return code;
}

void reportNotReached(const QString& stage, const platform::ManualClock& clock) {
    QTextStream(stderr) << "the stage " << stage << " never came (the show's clock at "
                        << clock.now() << " s)\n";
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: tarsio_quit_probe STAGE MEDIA_DIR\n";
        return 1;
    }
    const QString stage = args.at(1);
    platform::ManualClock clock;

    showserver::ShowServerOptions options;
    options.mediaDir = args.at(2);
    auto server = std::make_unique<showserver::ShowServer>(options);
    if (!server->start()) return 1;
    core::CoreEnvironment::setCurrent({server->baseUrl(), server->socketUrl()});
    ProductionKorviAPIEnvironment::setDefaultHost(server->baseUrl());
    Walk show(clock, *server);
    auto shop = std::make_shared<Shop>();

    if (stage == QLatin1String("second-show")) {
        std::unique_ptr<QMainWindow> mainWindow;
        if (!secondShowAfterMainWindowDeleted(show, shop, mainWindow)) {
            reportNotReached(stage, clock);
            return kStageNotReached;
        }
        return quitAndReport(app, stage, *server);
    }

    platform::Window window;
    auto* home = new platform::ViewController();
    window.setRootViewController(home);
    window.makeKeyAndVisible();
    const std::weak_ptr<TarsioLiveCommerce> weakLive = presentShow(home, shop);
    const auto screen = [&] { return liveScreen(weakLive); };

    bool reached = true;
    if (stage == QLatin1String("loading")) {
        show.walk(0.25);
    } else if (stage == QLatin1String("countdown")) {
        reached = show.walkUntil([&] { return screen() != nullptr; }, 10);
    } else {
        // The show starts 15 s after the registration; the stream's first frames come in real time.
        reached =
            show.walkUntil([&] { return screen() && !screen()->liveView()->isHidden(); }, 30) &&
            show.waitUntil([&] { return playing(weakLive); });
        if (reached && stage == QLatin1String("chat")) {
            tap(window, screen()->chatButton());
            reached = show.walkUntil([&] { return shown<ChatInputField>(window) != nullptr; }, 2);
            if (reached) {
                shown<ChatInputField>(window)->textField()->becomeFirstResponder();
                show.walk(0.5);
            }
        } else if (reached && stage == QLatin1String("quiz")) {
            reached =
                show.walkUntil([&] { return shown<ChoiceTableViewCell>(window) != nullptr; }, 30);
        } else if (reached && stage == QLatin1String("catalog")) {
            tap(window, screen()->cartButton());
            reached = show.walkUntil([&] { return shown<ProductCell>(window) != nullptr; }, 2);
            // The stream plays on under the sheet meanwhile.
            if (reached) show.walk(0.5);
        } else if (reached && stage == QLatin1String("pip")) {
            tap(window, screen()->cartButton());
            reached = show.walkUntil([&] { return shown<ProductCell>(window) != nullptr; }, 2);
            if (reached) {
                show.walk(1);  // the sheet has come up
                // The first row's picture.
                ProductCell* first = nullptr;
                for (ProductCell* cell : window.findChildren<ProductCell*>()) {
                    if (cell->isVisibleTo(&window) &&
                        (!first ||
                         cell->mapTo(&window, QPoint()).y() < first->mapTo(&window, QPoint()).y()))
                        first = cell;
                }
                tap(window, first->picView());
                core::VideoController* video = screen()->videoController();
                const int frames = video->frameCount();
                reached = show.walkUntil([] { return core::PIPManager::isPIP(); }, 2) &&
                          show.waitUntil([&] { return video->frameCount() > frames + 2; });
            }
        } else if (reached && stage == QLatin1String("ended")) {
            reached = show.walkUntil([&] { return weakLive.expired(); }, 120);
        }
    }
    if (!reached) {
        reportNotReached(stage, clock);
        return kStageNotReached;
    }
    return quitAndReport(app, stage, *server);
}
