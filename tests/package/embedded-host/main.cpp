// A host app as a Qt developer writes one from the README: a QMainWindow (with a menu and a status
// bar) whose QStackedWidget holds the shop's home page, current, and the library's phone window on
// a page behind it, with a style sheet for the whole application and a show server of its own in
// the process. Its "Watch live" button switches to the phone window's page and presents the show;
// once the library has let the show go, the shop goes back to its home page. Run on a virtual X
// display of 1024 x 768 (tests/package/embedded_host_check.sh), it checks what a user of such an
// app sees, every click given through the window system (xdotool), as a person gives it:
//
//  0. home: the home page shows, the phone window unseen behind it, and the host's own widgets
//     take its style sheet;
//  1. fit: the phone window fits the screen (drawn scaled down, the main window within the
//     screen), the show's screens draw nothing of the host's style sheet, and the like button,
//     the chat field and its send button, along its bottom edge, take clicks: the line typed into
//     the field reaches the backend; the show ended, the shop is back on its home page;
//  2. share: the share button opens the library's share sheet inside the phone window;
//  3. hide: hiding the main window with the floating video up ends the show, and the app lives
//     on; shown again, it shows the shop's home page;
//  4. ghost: the show ends while its video floats over the shop's product page: the floating card
//     goes and no pixel of it stays on the screen (the screen is compared with the window's own
//     render where the card was).
//
// All along, nothing of the library is shown as a window of its own (a flash on the display).
//
//     TarsioEmbeddedHost --timeline FILE --media DIR
//
// Exit code 0: every check held; 1: one did not (each check is printed); 2: it could not start.
#include <tarsio/backend/live_show_models.h>
#include <tarsio/platform/bundle.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/share_service.h>
#include <tarsio/platform/view_controller.h>
#include <tarsio/show/backend_addresses.h>
#include <tarsio/show/tarsio_live_commerce.h>
#include <tarsio/showserver/show_server.h>
#include <tarsio/showserver/timeline.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <memory>

using namespace tarsio;

namespace {

// How long one step may take on a busy two-core machine; each wait ends as soon as it is met.
constexpr double kStepSeconds = 30;
// A channel may differ this much between the screen and the render (the same drawing, smoothed).
constexpr int kChannelTolerance = 24;

// What many Qt apps set for the whole application: every widget's text colour and size, and a
// label's background and border (colours no screen of the show has).
const QColor kSheetBackground(0xFF, 0xE0, 0x8A);
const QColor kSheetBorder(0x1F, 0x6F, 0xEB);
const char kShopStyleSheet[] =
    "QWidget { color: #d0021b; font-size: 20px; }"
    "QLabel { background: #ffe08a; border: 3px solid #1f6feb; padding: 4px; }"
    "QPushButton { background: #1f6feb; color: white; border-radius: 8px; padding: 10px; }";

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

// What the shop hears: a product page of its own for the product delegate; the rest is noted.
class Shop : public QObject,
             public TarsioCommerceSDKDelegate,
             public std::enable_shared_from_this<Shop> {
    Q_OBJECT

public:
    explicit Shop(platform::ViewController* home) : home_(home) {}

    platform::ViewController* productViewController(const std::shared_ptr<Product>& product,
                                                    std::function<void()>) override {
        auto* page = new platform::ViewController();
        page->view()->setBackgroundColor(QColor(0xF4, 0xF1, 0xEC));
        auto* title = new platform::Label(product->title, page->view());
        title->setGeometry(24, 120, 340, 40);
        emit heard(QStringLiteral("product page"));
        return page;
    }
    void didSelectProduct(const std::shared_ptr<Product>&, platform::ViewController*) override {}

    void watchLive() {
        auto user = std::make_shared<UserSettings>(
            QStringLiteral("shop-user-9"), QStringLiteral("Somchai"), QStringLiteral("THB"));
        auto show = TarsioLiveCommerce::create(
            QStringLiteral("tarsio-demo"), QStringLiteral("tarsio-demo-secret"),
            QStringLiteral("th"), user, false, shared_from_this(), nullptr, nullptr, nullptr,
            QStringLiteral("home"));
        if (show->present(home_)) live = show;
    }

    std::weak_ptr<TarsioLiveCommerce> live;

signals:
    void heard(const QString& what);

private:
    platform::ViewController* home_;
};

// Every widget shown as a window of its own on the display besides the main window (a widget drawn
// inside a view, as the scaled phone window is, is no window on the display).
class WindowWatch : public QObject {
public:
    explicit WindowWatch(QWidget& main) : main_(main) { qApp->installEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget != nullptr && widget != &main_ &&
            widget->isWindow() && !widget->testAttribute(Qt::WA_DontShowOnScreen)) {
            shown << QString::fromLatin1(widget->metaObject()->className());
        }
        return false;
    }

private:
    QWidget& main_;
};

class Host {
public:
    Host(QMainWindow& main, platform::Window& window, showserver::ShowServer& server, Shop& shop)
        : main_(main), window_(window), server_(server), shop_(shop) {}

    int failures = 0;

    void check(bool held, const QString& what) {
        out() << (held ? "held: " : "FAILED: ") << what << Qt::endl;
        if (!held) ++failures;
    }

    // Set once Qt has been told to quit: its event loops run no more.
    static bool& quitting() {
        static bool asked = false;
        return asked;
    }

    // Runs the event loop until `condition` holds, at most `seconds`.
    static bool waitFor(const std::function<bool()>& condition, double seconds = kStepSeconds) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > seconds * 1000 || quitting()) return false;
            QEventLoop loop;
            QTimer tick;
            tick.setSingleShot(true);
            QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
            tick.start(50);
            loop.exec();
        }
        return true;
    }
    static void pause(double seconds) {
        waitFor([] { return false; }, seconds);
    }

    // The visible widget of the window with this object name or class, the first found.
    QWidget* find(const char* name) const {
        for (QWidget* widget : window_.findChildren<QWidget*>()) {
            if ((widget->objectName() == QLatin1String(name) || widget->inherits(name)) &&
                widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    // The topmost of the visible widgets of a class whose middle lies in the window (a list's rows
    // below its end are not on screen).
    QWidget* topmost(const char* name) const {
        QWidget* found = nullptr;
        double top = 0;
        for (QWidget* widget : window_.findChildren<QWidget*>()) {
            if (!widget->inherits(name) || !widget->isVisible()) continue;
            const QPointF middle = widget->mapTo(&window_, QPointF(widget->rect().center()));
            if (!window_.rect().contains(middle.toPoint())) continue;
            if (found == nullptr || middle.y() < top) {
                found = widget;
                top = middle.y();
            }
        }
        return found;
    }
    QWidget* findIn(QWidget* under, const char* name) const {
        if (under == nullptr) return nullptr;
        for (QWidget* widget : under->findChildren<QWidget*>()) {
            if (widget->inherits(name) && widget->isVisible()) return widget;
        }
        return nullptr;
    }

    // Where the middle of `widget` is on the screen, in the display's pixels.
    QPoint onScreen(QWidget* widget) const {
        const QPointF inWindow = widget->mapTo(&window_, QPointF(widget->rect().center()));
        return (window_.mapToDesktop(inWindow) * main_.devicePixelRatioF()).toPoint();
    }
    // A rectangle of the window on the screen, in the display's pixels.
    QRect onScreen(const QRectF& inWindow) const {
        const double ratio = main_.devicePixelRatioF();
        const QPointF a = window_.mapToDesktop(inWindow.topLeft()) * ratio;
        const QPointF b = window_.mapToDesktop(inWindow.bottomRight()) * ratio;
        return QRectF(a, b).toAlignedRect();
    }

    // A person's input through the window system: xdotool moves the pointer and clicks, or types.
    bool xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        const bool done = waitFor([&] { return tool.state() == QProcess::NotRunning; });
        return done && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    // A click on one of the shop's own widgets, where the display shows it.
    bool clickShop(QWidget* widget) {
        const QPoint at = widget->mapToGlobal(widget->rect().center()) * main_.devicePixelRatioF();
        const bool clicked =
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                     QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
        pause(0.3);
        return clicked;
    }
    bool click(QWidget* widget) {
        if (widget == nullptr) return false;
        const QPoint at = onScreen(widget);
        const bool clicked =
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                     QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
        pause(0.3);
        return clicked;
    }

    // Presents a new show from the shop's home page and waits for it to go live.
    bool startShow() {
        if (!clickShop(watchLive)) return false;
        if (!waitFor([&] { return find("likeButton") != nullptr && find("cartButton"); }))
            return false;
        pause(1.5);  // the screen has come up
        return true;
    }
    // Ends the show from the host's side and waits for the library's screens to go.
    void endShow() {
        if (auto show = shop_.live.lock()) show->dismiss();
        waitFor([&] { return home->presentedViewController() == nullptr; });
        pause(0.5);
    }
    bool backHome() {
        return waitFor([&] { return pages->currentWidget() == shopHome && shopHome->isVisible(); });
    }

    // The pixels of the phone window's render in the colours of the shop's style sheet.
    int sheetPixels() const {
        const QImage render = window_.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int found = 0;
        for (int y = 0; y < render.height(); ++y) {
            for (int x = 0; x < render.width(); ++x) {
                const QColor c = render.pixelColor(x, y);
                found += c == kSheetBackground || c == kSheetBorder;
            }
        }
        return found;
    }

    void homePage() {
        check(pages->currentWidget() == shopHome && shopHome->isVisible() && !window_.isVisible(),
              QStringLiteral("the home page shows, the phone window unseen on its page behind"));
        check(welcome->font().pixelSize() == 20,
              QStringLiteral("the shop's own widgets take its style sheet"));
    }
    // From the live show, the catalog and a product's picture: the shop's product page, with the
    // video floating over it.
    bool openProductPage() {
        const auto failed = [](const char* step) {
            out() << "not done: " << step << Qt::endl;
            return false;
        };
        if (!click(find("cartButton"))) return failed("a click on the cart button");
        if (!waitFor([&] { return find("tarsio::ProductCell") != nullptr; }))
            return failed("the catalog's rows");
        pause(1.0);  // the panel has come up
        if (!click(findIn(topmost("tarsio::ProductCell"), "tarsio::CachableImageView")))
            return failed("a click on a product's picture");
        if (!waitFor([&] { return find("tarsio::core::PIPCloseButton") != nullptr; }))
            return failed("the floating video");
        pause(1.0);  // the card has come in
        return true;
    }

    void fit() {
        const QRect free = main_.screen()->availableGeometry();
        check(window_.desktopScale() < 1,
              QStringLiteral("the phone window is drawn scaled down (at %1)")
                  .arg(window_.desktopScale()));
        check(free.contains(main_.frameGeometry()),
              QStringLiteral("the main window (%1 x %2) lies within the screen (%3 x %4)")
                  .arg(main_.frameGeometry().width())
                  .arg(main_.frameGeometry().height())
                  .arg(free.width())
                  .arg(free.height()));
        if (!startShow()) {
            check(false, QStringLiteral("the show goes live"));
            return;
        }
        check(pages->currentWidget() == window_.desktopWidget(),
              QStringLiteral("the show plays on the phone window's page"));
        const int sheet = sheetPixels();
        check(sheet == 0, QStringLiteral("the show's screens draw nothing of the shop's style "
                                         "sheet (%1 pixels in its colours)")
                              .arg(sheet));
        QWidget* like = find("likeButton");
        const int before = pressed;
        pressedName.clear();
        click(like);
        check(pressed > before && pressedName == QLatin1String("likeButton"),
              QStringLiteral("the like button takes a click"));

        click(find("chatButton"));
        QWidget* field = nullptr;
        waitFor([&] { return (field = find("inputField")) != nullptr; });
        pause(1.0);  // the panel has come up
        click(field);
        QWidget* focus = window_.focusWidget();
        check(
            field != nullptr && focus != nullptr && (focus == field || field->isAncestorOf(focus)),
            QStringLiteral("the chat field takes a click, and the keyboard"));
        const QString line = QStringLiteral("Is the Trail Grip in size 44?");
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), line});
        pause(0.3);
        sent.clear();
        click(findIn(field, "tarsio::ChatSendButton"));
        check(waitFor([&] { return sent.contains(line); }),
              QStringLiteral("the send button takes a click: the line reaches the backend"));
        endShow();
        check(backHome(), QStringLiteral("the show ended, the shop is back on its home page"));
    }

    void share() {
        if (!startShow()) {
            check(false, QStringLiteral("the show goes live again"));
            return;
        }
        click(find("shareButton"));
        platform::ShareSheet* sheet = nullptr;
        waitFor([&] {
            sheet = window_.findChild<platform::ShareSheet*>();
            return sheet != nullptr && sheet->isVisible();
        });
        check(sheet != nullptr && sheet->parentWidget() == &window_,
              QStringLiteral("the share button opens the share sheet in the phone window"));
        if (sheet != nullptr) {
            pause(0.5);  // risen
            click(sheet->cancelButton());
            waitFor([&] { return window_.findChild<platform::ShareSheet*>() == nullptr; });
        }
        endShow();
    }

    // The screen where the card was, against the window's own render there: the pixels that
    // differ.
    int staleAt(const QRect& area) const {
        const QImage screen =
            main_.screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage render = main_.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint origin = main_.mapToGlobal(QPoint(0, 0)) * main_.devicePixelRatioF();
        int stale = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QPoint inRender = QPoint(x, y) - origin;
                if (!screen.rect().contains(x, y) || !render.rect().contains(inRender)) continue;
                const QColor a = screen.pixelColor(x, y);
                const QColor b = render.pixelColor(inRender);
                if (std::abs(a.red() - b.red()) > kChannelTolerance ||
                    std::abs(a.green() - b.green()) > kChannelTolerance ||
                    std::abs(a.blue() - b.blue()) > kChannelTolerance)
                    ++stale;
            }
        }
        return stale;
    }

    void ghost() {
        if (!startShow() || !openProductPage()) {
            check(false, QStringLiteral("the product page opens with the video floating"));
            return;
        }
        QWidget* card = find("tarsio::core::PIPCloseButton")->parentWidget();
        // The card with a margin: its border and the edges of its rounded corners.
        const QRect area =
            onScreen(QRectF(card->mapTo(&window_, QPointF(0, 0)), QSizeF(card->size()))
                         .adjusted(-4, -4, 4, 4));
        server_.broadcast(QStringLiteral("finish_show"),
                          QJsonObject{{QStringLiteral("show_id"), QStringLiteral("demo-show")}});
        check(waitFor([&] { return find("tarsio::core::PIPCloseButton") == nullptr; }),
              QStringLiteral("the show's end closes the floating video"));
        pause(1.0);
        int stale = 0;
        // A late paint is waited for; a stale area never comes right.
        waitFor([&] { return (stale = staleAt(area)) == 0; }, 5);
        check(stale == 0,
              QStringLiteral("no pixel of the floating card stays on the product page (%1 differ)")
                  .arg(stale));
        endShow();
    }

    void hide() {
        if (!startShow() || !openProductPage()) {
            check(false, QStringLiteral("the product page opens with the video floating again"));
            return;
        }
        const QPointer<TarsioLiveCommerce> entry = shop_.live.lock().get();
        main_.hide();
        check(waitFor([&] { return entry.isNull(); }),
              QStringLiteral("hiding the main window ends the show (the entry object goes)"));
        pause(2.0);
        check(lastWindowClosed == 0,
              QStringLiteral("the app lives on with its main window hidden (its last window "
                             "closed %1 times)")
                  .arg(lastWindowClosed));
        check(home->presentedViewController() == nullptr,
              QStringLiteral("the library's screens are gone from the home screen"));
        main_.show();  // the shop comes back, on its home page
        waitFor([&] { return main_.windowHandle() && main_.windowHandle()->isExposed(); });
        check(backHome(), QStringLiteral("shown again, the shop shows its home page"));
    }

    // The screen of the phone window the show is presented from.
    platform::ViewController* home = nullptr;
    QStackedWidget* pages = nullptr;
    QWidget* shopHome = nullptr;
    QPushButton* watchLive = nullptr;
    QLabel* welcome = nullptr;
    int pressed = 0;
    int lastWindowClosed = 0;
    QString pressedName;
    QStringList sent;

private:
    QMainWindow& main_;
    platform::Window& window_;
    showserver::ShowServer& server_;
    Shop& shop_;
};

// Notes which of the named controls a press reaches, as the library routes it.
class PressWatch : public QObject {
public:
    explicit PressWatch(Host& host) : host_(host) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        for (auto* w = qobject_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget()) {
            if (w->objectName() == QLatin1String("likeButton")) {
                ++host_.pressed;
                host_.pressedName = w->objectName();
                break;
            }
        }
        return false;
    }

private:
    Host& host_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption timelineOption(QStringLiteral("timeline"), QStringLiteral("The show."),
                                            QStringLiteral("file"));
    const QCommandLineOption mediaOption(QStringLiteral("media"), QStringLiteral("Its media."),
                                         QStringLiteral("dir"));
    parser.addOptions({timelineOption, mediaOption});
    parser.process(app);

    showserver::ShowServerOptions options;
    auto timeline = showserver::loadTimeline(parser.value(timelineOption));
    if (!timeline) {
        out() << "no timeline: " << timeline.error() << Qt::endl;
        return 2;
    }
    options.timeline = *timeline;
    options.mediaDir = parser.value(mediaOption);
    options.port = 0;
    showserver::ShowServer server(options);
    if (!server.start()) {
        out() << "the show server did not start: " << server.errorString() << Qt::endl;
        return 2;
    }
    setBackendAddresses({server.baseUrl(), server.socketUrl(), server.baseUrl()});
    platform::Bundle::registerMain(QStringLiteral(SHOP_FILES_DIR));

    // The shop's style sheet, its main window (a menu, a status bar) and its pages: its home page,
    // current, and the phone window behind it.
    app.setStyleSheet(QString::fromLatin1(kShopStyleSheet));
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Shop"));
    main.menuBar()->addMenu(QStringLiteral("&Shop"));
    main.statusBar()->showMessage(QStringLiteral("Welcome"));
    auto* pages = new QStackedWidget();
    main.setCentralWidget(pages);
    auto* shopHome = new QWidget();
    auto* homeLayout = new QVBoxLayout(shopHome);
    auto* welcome = new QLabel(QStringLiteral("Today's deals"));
    auto* watchLive = new QPushButton(QStringLiteral("Watch live"));
    homeLayout->addWidget(welcome);
    homeLayout->addWidget(watchLive);
    homeLayout->addStretch();
    pages->addWidget(shopHome);
    auto* window = new platform::Window();
    pages->addWidget(window);

    auto* home = new platform::ViewController();
    home->view()->setBackgroundColor(Qt::white);
    const auto shop = std::make_shared<Shop>(home);
    window->setRootViewController(home);
    window->makeKeyAndVisible();
    main.show();
    // "Watch live": the phone window's page first, then the show; back to the home page once the
    // library has let the show go.
    QTimer ended;
    ended.setInterval(250);
    QObject::connect(&ended, &QTimer::timeout, [&] {
        if (!shop->live.expired()) return;
        ended.stop();
        pages->setCurrentWidget(shopHome);
    });
    QObject::connect(watchLive, &QPushButton::clicked, [&] {
        pages->setCurrentWidget(window->desktopWidget());
        shop->watchLive();
        if (shop->live.expired()) {
            pages->setCurrentWidget(shopHome);
            return;
        }
        ended.start();
    });
    QObject::connect(shop.get(), &Shop::heard,
                     [](const QString& what) { out() << "shop: " << what << Qt::endl; });

    Host host(main, *window, server, *shop);
    host.home = home;
    host.pages = pages;
    host.shopHome = shopHome;
    host.watchLive = watchLive;
    host.welcome = welcome;
    WindowWatch windows(main);
    PressWatch presses(host);
    QObject::connect(&server, &showserver::ShowServer::requestRecorded,
                     [&](const showserver::RecordedRequest& request) {
                         if (request.path.endsWith(QLatin1String("/message")))
                             host.sent
                                 << request.jsonBody().value(QStringLiteral("message")).toString();
                     });

    // Qt quits the app when its last window closes (QApplication's default), in its event loop.
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, [&] {
        ++host.lastWindowClosed;
        Host::quitting() = QApplication::quitOnLastWindowClosed();
    });

    QTimer::singleShot(0, [&] {
        if (!Host::waitFor(
                [&] { return main.windowHandle() && main.windowHandle()->isExposed(); })) {
            out() << "the main window was not shown" << Qt::endl;
            QCoreApplication::exit(2);
            return;
        }
        host.homePage();
        host.fit();
        host.share();
        host.hide();
        host.ghost();  // last: the show's end is the server's for good
        host.check(windows.shown.isEmpty(),
                   QStringLiteral("nothing was shown as a window of its own (%1)")
                       .arg(windows.shown.join(QStringLiteral(", "))));
        out() << (host.failures == 0 ? "embedded host: OK" : "embedded host: FAILED") << Qt::endl;
        QCoreApplication::exit(host.failures == 0 ? 0 : 1);
    });
    return app.exec();
}

#include "main.moc"
