#pragma once

#include <tarsio/platform/bundle.h>

#include <QByteArray>
#include <QHash>
#include <QString>

#include <expected>
#include <optional>

namespace tarsio {

// The library's own resource bundle (interface files, images, string tables, feature switches).
platform::Bundle currentSDKBundle();

// Typed reads of the library bundle's information keys (Info.json).
class Configuration {
public:
    enum class Error { missingKey, invalidValue };

    // The value under `key` as T (bool, int, qint64, double or QString). A value already of
    // that kind is answered as it is; text is converted when it reads as T, exactly: "true" or
    // "false"; an optional sign and ASCII digits for an integer ("42", "-7"), which a number may
    // follow with a fraction and an exponent ("2.5", "1e3"). Blanks around the text, other
    // digits, "inf" and "nan" do not read. Anything else fails with invalidValue, an absent key
    // with missingKey. No default is ever substituted.
    template <typename T>
    static std::expected<T, Error> value(const QString& key);

    // The same over a given bundle (tests).
    template <typename T>
    static std::expected<T, Error> value(const QString& key, const platform::Bundle& bundle);

    Configuration() = delete;
};

extern template std::expected<bool, Configuration::Error> Configuration::value<bool>(
    const QString&, const platform::Bundle&);
extern template std::expected<int, Configuration::Error> Configuration::value<int>(
    const QString&, const platform::Bundle&);
extern template std::expected<qint64, Configuration::Error> Configuration::value<qint64>(
    const QString&, const platform::Bundle&);
extern template std::expected<double, Configuration::Error> Configuration::value<double>(
    const QString&, const platform::Bundle&);
extern template std::expected<QString, Configuration::Error> Configuration::value<QString>(
    const QString&, const platform::Bundle&);

template <typename T>
std::expected<T, Configuration::Error> Configuration::value(const QString& key) {
    return value<T>(key, currentSDKBundle());
}

// The switchable features.
enum class Feature { voucherPopupFeature };

QString rawValue(Feature feature);
// Exact, case-sensitive: "VoucherPopupFeature" gives voucherPopupFeature; anything else none.
std::optional<Feature> featureFromRawValue(const QString& text);

// Reads the feature-switch file: one JSON object of switch names to JSON Booleans.
class FeatureJSONLoader {
public:
    explicit FeatureJSONLoader(platform::Bundle bundle = currentSDKBundle());

    // The switches of `<resource>.json` in the bundle. A missing or unreadable file, invalid
    // JSON, a top level that is not an object, or any member that is not a Boolean makes the
    // whole file count as empty. Never fails and reports nothing.
    QHash<QString, bool> loadFeatures(const QString& resource) const;

    static std::optional<QHash<QString, bool>> decodeFeatureData(const QByteArray& data);

private:
    platform::Bundle bundle_;
};

// The process-wide feature switches, read once from the file that the information key
// "FEATURE_RESOURCE" names.
class FeatureConfiguration {
public:
    static FeatureConfiguration& global();

    // A set read from a given bundle (tests; the library uses `global`).
    explicit FeatureConfiguration(platform::Bundle bundle);

    bool isTurnedOn(Feature feature) const;

    const QHash<QString, bool>& features() const { return features_; }
    const QString& featureResource() const { return featureResource_; }

private:
    FeatureJSONLoader featureJSONLoader_;
    QHash<QString, bool> features_;
    QString featureResource_;
};

}  // namespace tarsio
