/*
 * Maps application targets to and from their names, reads the app's display name and versions from
 * a bundle info dictionary, and converts the app configuration to and from JSON. Identity reads go
 * through ApplicationTargetEntity, which takes a given dictionary or the main bundle's and falls
 * back to one default text for missing or non-text keys. Preference values saved under
 * ApplicationSetting keys take priority over the configuration for the withdrawal minimum and the
 * currency.
 */
#include <tarsio/foundation/application_target.h>

#include <tarsio/platform/bundle.h>
#include <tarsio/platform/preferences.h>

#include <QJsonValue>

namespace tarsio {

namespace {

struct TargetRow {
    ApplicationTarget target;
    const char* text;
};

// The single table both directions of the name mapping read, so a target without a row here has no
// name.
constexpr TargetRow kTargets[] = {
    {ApplicationTarget::korvi, "Korvi"},
    {ApplicationTarget::lumatrix, "Lumatrix"},
    {ApplicationTarget::tarsioAlpha, "TarsioAlpha"},
    {ApplicationTarget::tarsioBeta, "TarsioBeta"},
    {ApplicationTarget::tarsioGamma, "TarsioGamma"},
};

QString targetText(ApplicationTarget target) {
    for (const auto& row : kTargets) {
        if (row.target == target) return QString::fromLatin1(row.text);
    }
    // A target without a row gives an empty name, and so a bare suffix from
    // configurationPrefixFilename.
    return {};
}

std::optional<QString> mainBundleText(const QString& key) {
    const auto value = platform::Bundle::main().infoValue(key);
    // Only string values count; a number or a missing key gives nullopt.
    if (!value || !value->isString()) return std::nullopt;
    return value->toString();
}

}  // namespace

std::optional<ApplicationTarget> applicationTargetFromRawValue(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    for (const auto& row : kTargets) {
        // Exact, case-sensitive match on the table text.
        if (*text == QLatin1String(row.text)) return row.target;
    }
    return std::nullopt;
}

QString configurationPrefixFilename(ApplicationTarget target) {
    // For example korvi gives "KorviConfiguration_".
    return targetText(target) + QStringLiteral("Configuration_");
}

QString localizedStringTableName(ApplicationTarget target) { return targetText(target); }

ApplicationTargetEntity::ApplicationTargetEntity(std::optional<QVariantMap> infoDictionary,
                                                 QString defaultText)
    : infoDictionary_(infoDictionary ? *infoDictionary
                                     : platform::Bundle::main().infoDictionary().toVariantMap()),
      defaultText_(std::move(defaultText)) {}

QString ApplicationTargetEntity::text(const QString& key) const {
    const auto it = infoDictionary_.constFind(key);
    // A missing key and a non-text value both give defaultText_.
    if (it == infoDictionary_.constEnd() || it->typeId() != QMetaType::QString) return defaultText_;
    return it->toString();
}

QString ApplicationTargetEntity::applicationDisplayName() const {
    return text(QStringLiteral("CFBundleDisplayName"));
}
QString ApplicationTargetEntity::applicationVersion() const {
    return text(QStringLiteral("CFBundleShortVersionString"));
}
QString ApplicationTargetEntity::bundleVersion() const {
    return text(QStringLiteral("CFBundleVersion"));
}
QString ApplicationTargetEntity::applicationDisplayNameAndVersion() const {
    // Display name, short version, then the build in parentheses, each falling back to the default
    // text on its own.
    return QStringLiteral("%1 %2 (%3)")
        .arg(applicationDisplayName(), applicationVersion(), bundleVersion());
}
std::optional<QString> ApplicationTargetEntity::appBundleIdentifier() const {
    // Read from the main bundle even when the entity was given another dictionary; a non-text
    // value gives nullopt.
    return mainBundleText(QStringLiteral("CFBundleIdentifier"));
}
std::optional<QString> ApplicationTargetEntity::targetName() const {
    return mainBundleText(QStringLiteral("Target display name"));
}
std::optional<ApplicationTarget> ApplicationTargetEntity::applicationTarget() const {
    const auto name = targetName();
    // The internal target's display name is mapped to tarsioGamma before the table is searched.
    if (name == QStringLiteral("Tarsio Internal")) return ApplicationTarget::tarsioGamma;
    return applicationTargetFromRawValue(name);
}

namespace {
const QString kCalendar = QStringLiteral("Calendar identifier");
const QString kCountry = QStringLiteral("Country code identifier");
const QString kMinimum = QStringLiteral("Minimum withdrawal amount");
const QString kAppsFlyer = QStringLiteral("AppsFlyer key");
const QString kAppleID = QStringLiteral("Application AppStore ID");

bool readText(const QJsonObject& object, const QString& key, std::optional<QString>& field,
              QString& error) {
    const QJsonValue value = object.value(key);
    // An absent or null key leaves the field unset and is no error.
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString()) {
        error = QStringLiteral("\"%1\" is not text").arg(key);
        return false;
    }
    field = value.toString();
    return true;
}
}  // namespace

std::expected<ApplicationConfiguration, QString> ApplicationConfiguration::fromJson(
    const QJsonObject& object) {
    ApplicationConfiguration config;
    QString error;
    // Stops at the first failing key, so the error names only that one.
    if (!readText(object, kCalendar, config.calendarIdentifierString, error) ||
        !readText(object, kCountry, config.countryCodeIdentifierString, error) ||
        !readText(object, kAppsFlyer, config.appsFlyerKeyString, error) ||
        !readText(object, kAppleID, config.applicationAppleIDString, error)) {
        return std::unexpected(error);
    }
    const QJsonValue minimum = object.value(kMinimum);
    if (!minimum.isUndefined() && !minimum.isNull()) {
        // Must be a JSON number; text such as a quoted amount is refused.
        if (!minimum.isDouble()) return std::unexpected(QStringLiteral("\"%1\" is not a number").arg(kMinimum));
        config.minimumWithdrawalAmountDouble = minimum.toDouble();
    }
    return config;
}

QJsonObject ApplicationConfiguration::toJson() const {
    QJsonObject object;
    // Only present fields are written, so a JSON null read in goes back out as an absent key.
    if (calendarIdentifierString) object.insert(kCalendar, *calendarIdentifierString);
    if (countryCodeIdentifierString) object.insert(kCountry, *countryCodeIdentifierString);
    if (minimumWithdrawalAmountDouble) object.insert(kMinimum, *minimumWithdrawalAmountDouble);
    if (appsFlyerKeyString) object.insert(kAppsFlyer, *appsFlyerKeyString);
    if (applicationAppleIDString) object.insert(kAppleID, *applicationAppleIDString);
    return object;
}

std::optional<QString> ApplicationConfiguration::calendarIdentifier() const {
    // An empty text counts as no calendar identifier.
    if (calendarIdentifierString && !calendarIdentifierString->isEmpty())
        return calendarIdentifierString;
    return std::nullopt;
}

std::optional<QString> ApplicationConfiguration::countryCodeIdentifier() const {
    if (countryCodeIdentifierString && !countryCodeIdentifierString->isEmpty())
        return countryCodeIdentifierString;
    return std::nullopt;
}

double ApplicationConfiguration::mininumWithdrawalAmount() const {
    // A saved preference wins over the configuration, which wins over 1000.
    if (auto stored = platform::Preferences::standard().doubleValue(
            QStringLiteral("ApplicationSetting.MinimumWithdrawalAmount"))) {
        return *stored;
    }
    return minimumWithdrawalAmountDouble.value_or(1000.0);
}

std::optional<QString> ApplicationConfiguration::currencySymbol() const {
    auto& preferences = platform::Preferences::standard();
    if (auto symbol = preferences.string(QStringLiteral("ApplicationSetting.CurrencySymbol")))
        return symbol;
    if (auto code = preferences.string(QStringLiteral("ApplicationSetting.CurrencyCode")))
        return code;
    // With neither preference set an empty text is returned, not nullopt.
    return QString();
}

QString ApplicationConfiguration::applicationDisplayName() const {
    // Each call builds a new entity over the main bundle's dictionary.
    return ApplicationTargetEntity().applicationDisplayName();
}
QString ApplicationConfiguration::applicationVersion() const {
    return ApplicationTargetEntity().applicationVersion();
}
QString ApplicationConfiguration::applicationDisplayNameAndVersion() const {
    return ApplicationTargetEntity().applicationDisplayNameAndVersion();
}
std::optional<ApplicationTarget> ApplicationConfiguration::target() const {
    return ApplicationTargetEntity().applicationTarget();
}

ConfigurationManager& ConfigurationManager::shared() {
    // Built on the first call; later calls return the same instance.
    static ConfigurationManager instance;
    return instance;
}

}  // namespace tarsio
