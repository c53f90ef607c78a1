/*
 * CoreEnvironment carries the API and socket base URLs. current() returns the value stored by
 * setCurrent or, when none is stored, reads both URLs from the library bundle's info on each call;
 * reset drops the stored value.
 */
#include <tarsio/core/environment.h>

#include <tarsio/platform/bundle.h>

#include <optional>

namespace tarsio::core {

namespace {

std::optional<CoreEnvironment>& hostEnvironment() {
    static std::optional<CoreEnvironment> environment;
    return environment;
}

// A missing or non-string value gives an empty QUrl; strict mode makes a malformed string an
// invalid URL instead of repairing it.
QUrl urlValue(const platform::Bundle& bundle, const char* key) {
    const auto value = bundle.infoValue(QString::fromLatin1(key));
    if (!value || !value->isString()) return {};
    return QUrl(value->toString(), QUrl::StrictMode);
}

}  // namespace

CoreEnvironment CoreEnvironment::fromBundle() {
    const platform::Bundle bundle = platform::Bundle::library();
    return CoreEnvironment{urlValue(bundle, apiBaseURLKey), urlValue(bundle, socketBaseURLKey)};
}

CoreEnvironment CoreEnvironment::current() {
    if (hostEnvironment()) return *hostEnvironment();
    return fromBundle();
}

void CoreEnvironment::setCurrent(const CoreEnvironment& environment) {
    hostEnvironment() = environment;
}

void CoreEnvironment::reset() {
    hostEnvironment().reset();
}

}  // namespace tarsio::core
