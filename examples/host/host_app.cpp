#include "host_app.h"

#include <tarsio/backend/live_show_models.h>

#include <QTextStream>

namespace tarsio::demo {

namespace {

// The shop's signed-in user.
std::shared_ptr<UserSettings> shopUser() {
    return std::make_shared<UserSettings>(QStringLiteral("host-user-7"), QStringLiteral("Anong"),
                                          QStringLiteral("THB"),
                                          QStringLiteral("anong@example.com"));
}

}  // namespace

platform::ViewController* ShopDelegates::productViewController(
    const std::shared_ptr<Product>& product, std::function<void()> onBack) {
    note(QStringLiteral("product page: %1").arg(product ? product->title : QString()));
    auto* page = new ProductPageController(product, std::move(onBack));
    productPage = page;
    return page;
}

void ShopDelegates::didSelectProduct(const std::shared_ptr<Product>& product,
                                     platform::ViewController*) {
    note(QStringLiteral("view item: %1").arg(product ? product->clientProductId : QString()));
}

void ShopDelegates::didWinVoucher(const std::shared_ptr<UserSettings>&,
                                  const std::shared_ptr<const Voucher>&) {
    note(QStringLiteral("voucher code copied"));
}

void ShopDelegates::didAnswerCorrectlyQuestion(const std::shared_ptr<UserSettings>&,
                                               const QString& question, const QString& answer) {
    note(QStringLiteral("quiz: \"%1\" answered \"%2\", right").arg(question, answer));
}

void ShopDelegates::didAnswerIncorrectlyQuestion(const std::shared_ptr<UserSettings>&,
                                                 const QString& question, const QString& answer) {
    note(QStringLiteral("quiz: \"%1\" answered \"%2\", wrong").arg(question, answer));
}

void ShopDelegates::note(const QString& line) {
    log << line;
    QTextStream(stdout) << "Shop heard: " << line << Qt::endl;
}

HostApp::HostApp() : home_(new HomeController()) {
    window_.setWindowTitle(QStringLiteral("Tarsio Shop"));
    window_.setRootViewController(home_);
    home_->onWatchLive = [this] { watchLive(); };
}

HostApp::~HostApp() = default;

void HostApp::watchLive() {
    if (live()) return;  // already on
    auto live = TarsioLiveCommerce::create(
        QStringLiteral("tarsio-demo"),
        qEnvironmentVariable("TARSIO_APP_SECRET", QStringLiteral("tarsio-demo-secret")),
        QStringLiteral("th"), shopUser(), verbose, delegates_, nullptr, delegates_, delegates_,
        QStringLiteral("home-live-card"));
    live->present(home_);
    live_ = live;  // the home screen's view keeps it from here on
}

}  // namespace tarsio::demo
