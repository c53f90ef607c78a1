/*
 * Resolves the API host for the production and development environments: production returns a host
 * set through setDefaultHost until resetDefaultHost clears it, and otherwise, like development,
 * reads the configuration value under hostKey.
 */
#include <tarsio/backend/korvi_api_environment.h>

#include <tarsio/foundation/configuration.h>

namespace tarsio {

namespace {

std::optional<QUrl>& hostDefault() {
    static std::optional<QUrl> host;
    return host;
}

QUrl bundleSetting(const char* key) {
    const auto text = Configuration::value<QString>(QString::fromLatin1(key));
    if (!text) return {};
    return QUrl(*text, QUrl::StrictMode);
}

}  // namespace

QUrl ProductionKorviAPIEnvironment::defaultHost() {
    if (hostDefault()) return *hostDefault();
    return bundleSetting(hostKey);
}

void ProductionKorviAPIEnvironment::setDefaultHost(const QUrl& host) {
    // Any QUrl stored here, an empty one included, wins over the configuration until
    // resetDefaultHost.
    hostDefault() = host;
}

void ProductionKorviAPIEnvironment::resetDefaultHost() {
    hostDefault().reset();
}

QUrl DevelopmentKorviAPIEnvironment::defaultHost() {
    return bundleSetting(hostKey);
}

}  // namespace tarsio
