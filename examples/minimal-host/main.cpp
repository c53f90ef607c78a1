// The smallest host app that embeds the live show: a window with a "Watch live" button, the
// library pointed at a backend, and delegates that print what they hear.
//
//     TarsioMinimalHost --api http://127.0.0.1:8080/        # a local tarsio-show-server
//     TarsioMinimalHost --api URL --check 120               # no person: see below
//
// --check SECONDS is for a machine without a person: it walks through the show by taps through
// the window (self_check.h) and exits 0 when every step was done within that many seconds.
#include "self_check.h"

#include <tarsio/platform/bundle.h>
#include <tarsio/platform/gestures.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/view_controller.h>
#include <tarsio/show/backend_addresses.h>
#include <tarsio/show/tarsio_live_commerce.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <QTimer>

using namespace tarsio;

namespace {

// What the shop hears from the show, told on as a Qt signal to whoever listens (here its own slot
// that prints it), and its "Watch live" button as a slot: a Qt class like any other of a host app,
// with Qt's keywords. The library holds it weakly; main() keeps it.
class Shop : public QObject,
             public TarsioCommerceSDKDelegate,
             public TarsioCommerceSDKPIPDelegate,
             public TarsioCommerceVoucherDelegate,
             public TarsioCommerceQuizDelegate,
             public std::enable_shared_from_this<Shop> {
    Q_OBJECT

public:
    explicit Shop(platform::ViewController* home) : home_(home) {}

    platform::ViewController* productViewController(const std::shared_ptr<Product>&,
                                                    std::function<void()> onBack) override {
        emit heard(QStringLiteral("product page asked"));
        // The shop's product page: here a label, and a tap anywhere goes back to the show.
        auto* page = new platform::ViewController();
        auto* back = new platform::Control(page->view());
        back->setGeometry(page->view()->rect());
        back->onTouchUpInside = std::move(onBack);
        auto* text = new platform::Label(QStringLiteral("The shop's product page. Tap to go back."),
                                         back);
        text->setGeometry(back->rect());
        return page;
    }
    void didSelectProduct(const std::shared_ptr<Product>&, platform::ViewController*) override {
        emit heard(QStringLiteral("add to bag"));
    }
    void didTapOnPIPCloseButton() override {
        emit heard(QStringLiteral("picture-in-picture closed"));
        if (auto show = live.lock()) show->dismiss();
    }
    void didTapOnPIP() override {
        emit heard(QStringLiteral("picture-in-picture tapped"));
        if (auto show = live.lock()) show->popToLiveStreamController();
    }
    void didWinVoucher(const std::shared_ptr<UserSettings>&,
                       const std::shared_ptr<const Voucher>&) override {
        emit heard(QStringLiteral("voucher code copied"));
    }
    void didAnswerCorrectlyQuestion(const std::shared_ptr<UserSettings>&, const QString& question,
                                    const QString& answer) override {
        emit heard(QStringLiteral("quiz \"%1\": \"%2\", right").arg(question, answer));
    }
    void didAnswerIncorrectlyQuestion(const std::shared_ptr<UserSettings>&,
                                      const QString& question, const QString& answer) override {
        emit heard(QStringLiteral("quiz \"%1\": \"%2\", wrong").arg(question, answer));
    }

    std::weak_ptr<TarsioLiveCommerce> live;

signals:
    void heard(const QString& what);

public slots:
    // The "Watch live" button: a new entry object, presented from the home screen.
    void watchLive() {
        if (!live.expired()) return;  // already on
        auto user = std::make_shared<UserSettings>(QStringLiteral("host-user-7"),
                                                   QStringLiteral("Anong"), QStringLiteral("THB"));
        auto show = TarsioLiveCommerce::create(
            QStringLiteral("tarsio-demo"),
            qEnvironmentVariable("TARSIO_APP_SECRET", QStringLiteral("tarsio-demo-secret")),
            QStringLiteral("th"), user, false, shared_from_this(), shared_from_this(),
            shared_from_this(), shared_from_this(), QStringLiteral("home"));
        if (!show->present(home_)) return;  // refused: the log's warning says why
        live = show;                        // the home screen's view keeps `show` from here on
        emit heard(QStringLiteral("presented"));
    }
    // Writes down what the shop heard.
    void note(const QString& what) { QTextStream(stdout) << "shop: " << what << Qt::endl; }

private:
    platform::ViewController* home_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption api(QStringLiteral("api"), QStringLiteral("REST base address."),
                                 QStringLiteral("url"));
    const QCommandLineOption socket(QStringLiteral("socket"),
                                    QStringLiteral("Socket base (default: the API's)."),
                                    QStringLiteral("url"));
    const QCommandLineOption feature(QStringLiteral("feature"),
                                     QStringLiteral("Feature backend (default: the API's)."),
                                     QStringLiteral("url"));
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Walk through the show alone, within SECONDS."),
                                   QStringLiteral("seconds"));
    parser.addOptions({api, socket, feature, check});
    parser.process(app);

    // Once, before the first entry object: where the backend is, and the shop's own files.
    if (parser.isSet(api) &&
        !setBackendAddresses({QUrl(parser.value(api)), QUrl(parser.value(socket)),
                              QUrl(parser.value(feature))})) {
        return 2;
    }
    platform::Bundle::registerMain(QStringLiteral(SHOP_FILES_DIR));

    platform::Window window;
    auto* home = new platform::ViewController();
    const auto shop = std::make_shared<Shop>(home);
    QObject::connect(shop.get(), &Shop::heard, shop.get(), &Shop::note);
    auto* button = new platform::Control(home->view());
    button->setGeometry(40, 300, 295, 56);
    auto* title = new platform::Label(QStringLiteral("Watch live"), button);
    title->setGeometry(button->rect());
    title->setTextAlignment(Qt::AlignHCenter);
    button->onTouchUpInside = [shop] { shop->watchLive(); };
    window.setRootViewController(home);
    window.makeKeyAndVisible();

    if (!parser.isSet(check)) return app.exec();
    // No person: a walk through the show made of taps through the window (self_check.h).
    QTimer::singleShot(0, [&] {
        QCoreApplication::exit(runSelfCheck(window, *button, parser.value(check).toDouble()) ? 0 : 1);
    });
    return app.exec();
}

#include "main.moc"
