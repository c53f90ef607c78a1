#include <tarsio/core/environment.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace tarsio::core {

namespace {

std::optional<CoreEnvironment>& hostEnvironment() {
    static std::optional<CoreEnvironment> environment;
    return environment;
}

QJsonObject libraryInfo() {
    QFile file(QStringLiteral(":/tarsio/Info.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QUrl urlValue(const QJsonObject& info, const char* key) {
    const QJsonValue value = info.value(QLatin1StringView(key));
    if (!value.isString()) return {};
    return QUrl(value.toString(), QUrl::StrictMode);
}

}  // namespace

CoreEnvironment CoreEnvironment::fromBundle() {
    const QJsonObject info = libraryInfo();
    return CoreEnvironment{urlValue(info, apiBaseURLKey), urlValue(info, socketBaseURLKey)};
}

CoreEnvironment CoreEnvironment::current() {
    if (hostEnvironment()) return *hostEnvironment();
    return fromBundle();
}

void CoreEnvironment::setCurrent(const CoreEnvironment& environment) {
    hostEnvironment() = environment;
}

void CoreEnvironment::reset() { hostEnvironment().reset(); }

}  // namespace tarsio::core
