#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <concepts>
#include <expected>
#include <optional>

namespace tarsio {

// The editions of the host application.
enum class ApplicationTarget { korvi, lumatrix, tarsioAlpha, tarsioBeta, tarsioGamma };

// Exact, case-sensitive match on the edition's text ("Lumatrix"); none for no or other text.
std::optional<ApplicationTarget> applicationTargetFromRawValue(const std::optional<QString>& text);
QString configurationPrefixFilename(ApplicationTarget target);
QString localizedStringTableName(ApplicationTarget target);

// Reads the host application's information dictionary: names, versions and edition.
class ApplicationTargetEntity {
public:
    // Without a dictionary, the host's main-bundle information dictionary.
    explicit ApplicationTargetEntity(std::optional<QVariantMap> infoDictionary = std::nullopt,
                                     QString defaultText = QStringLiteral("?"));
    virtual ~ApplicationTargetEntity() = default;

    // Text values of the entity's dictionary; the default text when missing or not text.
    virtual QString applicationDisplayName() const;
    virtual QString applicationVersion() const;
    virtual QString bundleVersion() const;
    // "<name> <version> (<bundle version>)".
    virtual QString applicationDisplayNameAndVersion() const;
    // Always from the host's main bundle.
    virtual std::optional<QString> appBundleIdentifier() const;
    virtual std::optional<QString> targetName() const;
    // "Tarsio Internal" is tarsioGamma; otherwise the edition named by `targetName`.
    virtual std::optional<ApplicationTarget> applicationTarget() const;

private:
    QString text(const QString& key) const;

    QVariantMap infoDictionary_;
    QString defaultText_;
};

// A configuration kept in a file of its own: the type names the file (class-level `filename`).
template <class T>
concept ConfigurationTypeProtolcol = requires {
    { T::filename() } -> std::convertible_to<QString>;
};

// Five optional application settings, read from and written to a keyed document.
struct ApplicationConfiguration {
    std::optional<QString> calendarIdentifierString;
    std::optional<QString> countryCodeIdentifierString;
    std::optional<double> minimumWithdrawalAmountDouble;
    std::optional<QString> appsFlyerKeyString;
    std::optional<QString> applicationAppleIDString;

    static QString filename() { return QStringLiteral("Application"); }

    // An absent or null member leaves its field empty; a member of the wrong kind fails the
    // whole reading (the message names the member).
    static std::expected<ApplicationConfiguration, QString> fromJson(const QJsonObject& object);
    // Only the fields that hold a value.
    QJsonObject toJson() const;

    std::optional<QString> calendarIdentifier() const;     // none when empty
    std::optional<QString> countryCodeIdentifier() const;  // none when empty
    // The stored preference, else the field, else 1000.
    double mininumWithdrawalAmount() const;
    // The stored currency symbol, else the stored currency code, else the empty text.
    std::optional<QString> currencySymbol() const;
    std::optional<QString> minimumWithdrawalAmountCurrencyFormatString() const { return QString(); }
    std::optional<QString> appsFlyerKey() const { return appsFlyerKeyString; }
    std::optional<QString> applicationAppleID() const { return applicationAppleIDString; }
    QString applicationDisplayName() const;
    QString applicationVersion() const;
    QString applicationDisplayNameAndVersion() const;
    std::optional<ApplicationTarget> target() const;

    bool operator==(const ApplicationConfiguration&) const = default;
};

static_assert(ConfigurationTypeProtolcol<ApplicationConfiguration>);

// Process-wide holder of the application configuration; empty until something sets it.
class ConfigurationManager {
public:
    static ConfigurationManager& shared();
    std::optional<ApplicationConfiguration> application;
};

}  // namespace tarsio
