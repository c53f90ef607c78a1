/*
 * Sets, reads and resets the addresses of the API, the socket and the feature backend. Setting
 * checks all three first and changes nothing if one is unusable. An empty socket or feature
 * address falls back to the API address. The API and socket addresses go to the core environment,
 * and the feature address becomes the production feature environment's default host.
 */
#include <tarsio/show/backend_addresses.h>

#include <tarsio/backend/korvi_api_environment.h>
#include <tarsio/core/environment.h>

#include "foundation/logging.h"

namespace tarsio {

namespace {

// Absolute http or https with a host; ws and wss too for a socket.
bool usable(const QUrl& url, bool socket) {
    // Relative URLs and those without a host fail before the scheme is checked.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return true;
    return socket && (scheme == QLatin1String("ws") || scheme == QLatin1String("wss"));
}

}  // namespace

bool setBackendAddresses(const BackendAddresses& addresses) {
    // With only an API address given, all three checks run on it, and the socket check also
    // accepts ws or wss.
    const QUrl socket = addresses.socket.isEmpty() ? addresses.api : addresses.socket;
    const QUrl feature = addresses.feature.isEmpty() ? addresses.api : addresses.feature;
    const struct {
        const char* what;
        const QUrl& url;
        bool socket;
    } checks[] = {{"API", addresses.api, false},
                  {"socket", socket, true},
                  {"feature backend", feature, false}};
    for (const auto& check : checks) {
        if (!usable(check.url, check.socket)) {
            qCWarning(lcShow).noquote()
                << "setBackendAddresses: the" << check.what << "address"
                << check.url.toString(QUrl::RemoveUserInfo) << "is not usable; nothing changed";
            return false;
        }
    }
    // Reached only when all three addresses pass, so both stores change together or not at all.
    core::CoreEnvironment::setCurrent({addresses.api, socket});
    ProductionKorviAPIEnvironment::setDefaultHost(feature);
    return true;
}

BackendAddresses backendAddresses() {
    const core::CoreEnvironment core = core::CoreEnvironment::current();
    // Returns the values in effect, with the fallbacks already applied, rather than what the
    // caller passed.
    return {core.apiBaseURL, core.socketBaseURL, ProductionKorviAPIEnvironment::defaultHost()};
}

void resetBackendAddresses() {
    core::CoreEnvironment::reset();
    ProductionKorviAPIEnvironment::resetDefaultHost();
}

}  // namespace tarsio
