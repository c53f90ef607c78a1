// One call points the whole library at a backend: the core library's REST and socket bases and
// the feature backend that quiz answers and vouchers go to.
#include <tarsio/backend/korvi_api_environment.h>
#include <tarsio/catalog/fetch_all_show_vouchers_korvi_api.h>
#include <tarsio/core/api_manager.h>
#include <tarsio/core/environment.h>
#include <tarsio/core/tarsio_core.h>
#include <tarsio/quiz/track_answer_selection.h>
#include <tarsio/show/backend_addresses.h>
#include <tarsio/show/live_commerce_session.h>

#include <gtest/gtest.h>

#include <QScopeGuard>

using namespace tarsio;

namespace {

class NoProducts : public TarsioCommerceSDKDelegate {
public:
    platform::ViewController* productViewController(const std::shared_ptr<Product>&,
                                                    std::function<void()>) override {
        return nullptr;
    }
    void didSelectProduct(const std::shared_ptr<Product>&, platform::ViewController*) override {}
};

// The addresses an entry object created now works with, read off what it made.
BackendAddresses addressesOfANewEntryObject() {
    auto delegate = std::make_shared<NoProducts>();
    auto entry = TarsioLiveCommerce::create(
        QStringLiteral("app"), QStringLiteral("secret"), QStringLiteral("th"),
        std::make_shared<UserSettings>(QStringLiteral("u"), QStringLiteral("n"),
                                       QStringLiteral("THB")),
        false, delegate);
    const auto& environment = LiveCommerceSession::of(*entry).coreSDK().environment();
    EXPECT_EQ(LiveCommerceSession::of(*entry).coreSDK().apiManager()->baseURL(),
              environment.apiBaseURL);
    // Both features read the one slot each that the entry object's creation filled.
    EXPECT_EQ(FetchAllShowVouchersKorviAPI::environment->host(),
              TrackAnswerSelectionKorviAPI::environment->host());
    return {environment.apiBaseURL, environment.socketBaseURL,
            TrackAnswerSelectionKorviAPI::environment->host()};
}

TEST(BackendAddresses, OneCallMovesTheRestTheSocketAndTheFeatureBackend) {
    const auto reset = qScopeGuard([] { resetBackendAddresses(); });
    const BackendAddresses production = addressesOfANewEntryObject();
    // A host that sets no address sends nothing anywhere: the built-in ones are under a name
    // reserved never to resolve.
    for (const QUrl& builtIn : {production.api, production.socket, production.feature,
                                DevelopmentKorviAPIEnvironment().host()}) {
        EXPECT_TRUE(builtIn.host().endsWith(QLatin1String(".invalid")))
            << builtIn.toString().toStdString();
    }

    const QUrl local(QStringLiteral("http://127.0.0.1:8080/"));
    ASSERT_TRUE(setBackendAddresses({local}));
    EXPECT_EQ(addressesOfANewEntryObject(), (BackendAddresses{local, local, local}));
    EXPECT_EQ(backendAddresses(), (BackendAddresses{local, local, local}));

    const BackendAddresses apart{QUrl(QStringLiteral("https://api.staging.example/")),
                                 QUrl(QStringLiteral("wss://socket.staging.example/")),
                                 QUrl(QStringLiteral("https://feature.staging.example"))};
    ASSERT_TRUE(setBackendAddresses(apart));
    EXPECT_EQ(addressesOfANewEntryObject(), apart);

    resetBackendAddresses();
    EXPECT_EQ(addressesOfANewEntryObject(), production);
    EXPECT_EQ(backendAddresses(), production);
}

TEST(BackendAddresses, AnUnusableAddressChangesNothing) {
    const auto reset = qScopeGuard([] { resetBackendAddresses(); });
    const BackendAddresses set{QUrl(QStringLiteral("http://127.0.0.1:8080/"))};
    ASSERT_TRUE(setBackendAddresses(set));
    const BackendAddresses before = backendAddresses();
    const QUrl good(QStringLiteral("https://api.example/"));
    const BackendAddresses refused[] = {
        {},                                                  // no address at all
        {QUrl(QStringLiteral("api.example/v1"))},            // relative
        {QUrl(QStringLiteral("ftp://api.example/"))},        // not http
        {QUrl(QStringLiteral("wss://api.example/"))},        // a socket scheme for REST
        {QUrl(QStringLiteral("file:///etc/passwd"))},        // no host
        {good, QUrl(QStringLiteral("tcp://socket.example/"))},
        {good, {}, QUrl(QStringLiteral("ws://feature.example/"))},
    };
    for (const BackendAddresses& addresses : refused) {
        EXPECT_FALSE(setBackendAddresses(addresses))
            << addresses.api.toString().toStdString() << " "
            << addresses.socket.toString().toStdString() << " "
            << addresses.feature.toString().toStdString();
        EXPECT_EQ(backendAddresses(), before);
    }
}

}  // namespace
