/*
 * Reads typed settings from the SDK bundle's info values, and turns feature switches on from a
 * JSON file named by one of those settings. Configuration::value looks up a key and converts it
 * with a per-type convert specialization that also accepts matching text. It reports missingKey or
 * invalidValue when that fails. FeatureConfiguration reads the FEATURE_RESOURCE key, has
 * FeatureJSONLoader decode that bundle JSON into name-to-bool pairs, and answers isTurnedOn from
 * the resulting map. global builds one instance from the library bundle on first use.
 */
#include <tarsio/foundation/configuration.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace tarsio {

platform::Bundle currentSDKBundle() {
    return platform::Bundle::library();
}

namespace {

// A number read as an integer only when it is whole and in range.
template <typename Int>
std::optional<Int> integerFrom(double number) {
    // Rejects NaN, infinities and fractions. The upper bound uses -min, which is exactly 2^31 or
    // 2^63 as a double; max itself, 2^63 - 1, is not exact as a double. So 2147483647.0 passes for
    // int and 2147483648.0 fails.
    if (!std::isfinite(number) || number != std::trunc(number)) return std::nullopt;
    if (number < static_cast<double>(std::numeric_limits<Int>::min()) ||
        number >= -static_cast<double>(std::numeric_limits<Int>::min())) {
        return std::nullopt;
    }
    return static_cast<Int>(number);
}

template <typename T>
std::optional<T> convert(const QJsonValue& value);

template <>
std::optional<bool> convert<bool>(const QJsonValue& value) {
    // Text counts only as exactly "true" or "false"; "True" and "1" give nullopt.
    if (value.isBool()) return value.toBool();
    if (value.isString()) {
        const QString text = value.toString();
        if (text == u"true") return true;
        if (text == u"false") return false;
    }
    return std::nullopt;
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The digits from `i` on; answers how many there were.
qsizetype skipDigits(QStringView text, qsizetype& i) {
    // Moves i forward in place, so the scanners below continue from where the previous step
    // stopped.
    const qsizetype start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - start;
}

void skipSign(QStringView text, qsizetype& i) {
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
}

// Text that reads as an integer: an optional sign and ASCII digits, nothing around them.
bool isIntegerText(QStringView text) {
    // "-42" passes, while "+", " 42" and "4 2" fail, because at least one digit is required and i
    // must reach the end.
    qsizetype i = 0;
    skipSign(text, i);
    return skipDigits(text, i) > 0 && i == text.size();
}

// Text that reads as a number: an integer, optionally with a fraction and an exponent ("2.5",
// ".5", "1e3"); nothing around it, and no spelled-out "inf" or "nan".
bool isNumberText(QStringView text) {
    qsizetype i = 0;
    skipSign(text, i);
    qsizetype digits = skipDigits(text, i);
    if (i < text.size() && text[i] == u'.') {
        ++i;
        digits += skipDigits(text, i);
    }
    // Digits are counted on both sides of the point, so ".5" and "5." pass and "." alone fails. An
    // exponent needs digits of its own, so "1e" fails.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        skipSign(text, i);
        if (skipDigits(text, i) == 0) return false;
    }
    return i == text.size();
}

template <typename Int>
std::optional<Int> convertInteger(const QJsonValue& value) {
    // JSON numbers go through integerFrom. Strings are pre-checked so only sign-and-digit text
    // reaches toLongLong, then range-checked for Int: "3000000000" fits a qlonglong but is
    // rejected for int.
    if (value.isDouble()) return integerFrom<Int>(value.toDouble());
    if (value.isString()) {
        const QString text = value.toString();
        if (!isIntegerText(text)) return std::nullopt;
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        if (!ok || number < std::numeric_limits<Int>::min() ||
            number > std::numeric_limits<Int>::max()) {
            return std::nullopt;
        }
        return static_cast<Int>(number);
    }
    return std::nullopt;
}

template <>
std::optional<int> convert<int>(const QJsonValue& value) {
    return convertInteger<int>(value);
}

template <>
std::optional<qint64> convert<qint64>(const QJsonValue& value) {
    return convertInteger<qint64>(value);
}

template <>
std::optional<double> convert<double>(const QJsonValue& value) {
    if (value.isDouble()) return value.toDouble();
    if (value.isString()) {
        const QString text = value.toString();
        if (!isNumberText(text)) return std::nullopt;
        bool ok = false;
        const double number = text.toDouble(&ok);
        // Out of the double range ("1e999") is no number either.
        if (ok && std::isfinite(number)) return number;
    }
    return std::nullopt;
}

template <>
std::optional<QString> convert<QString>(const QJsonValue& value) {
    // Only JSON strings qualify; a JSON number is not turned into text.
    if (value.isString()) return value.toString();
    return std::nullopt;
}

}  // namespace

// An absent or undefined key gives missingKey, while a present value that does not convert, such
// as "abc" for int, gives invalidValue.
template <typename T>
std::expected<T, Configuration::Error> Configuration::value(const QString& key,
                                                            const platform::Bundle& bundle) {
    const auto stored = bundle.infoValue(key);
    if (!stored || stored->isUndefined()) return std::unexpected(Error::missingKey);
    if (auto converted = convert<T>(*stored)) return *converted;
    return std::unexpected(Error::invalidValue);
}

// value is defined only in this file, so these five instantiations are the types it provides to
// other files.
template std::expected<bool, Configuration::Error> Configuration::value<bool>(
    const QString&, const platform::Bundle&);
template std::expected<int, Configuration::Error> Configuration::value<int>(
    const QString&, const platform::Bundle&);
template std::expected<qint64, Configuration::Error> Configuration::value<qint64>(
    const QString&, const platform::Bundle&);
template std::expected<double, Configuration::Error> Configuration::value<double>(
    const QString&, const platform::Bundle&);
template std::expected<QString, Configuration::Error> Configuration::value<QString>(
    const QString&, const platform::Bundle&);

// Maps each feature to its key in the JSON file; featureFromRawValue has to stay the inverse of
// this mapping.
QString rawValue(Feature feature) {
    switch (feature) {
        case Feature::voucherPopupFeature:
            return QStringLiteral("VoucherPopupFeature");
    }
    return {};
}

std::optional<Feature> featureFromRawValue(const QString& text) {
    if (text == rawValue(Feature::voucherPopupFeature)) return Feature::voucherPopupFeature;
    return std::nullopt;
}

FeatureJSONLoader::FeatureJSONLoader(platform::Bundle bundle) : bundle_(std::move(bundle)) {}

// The whole decode gives nullopt on a parse error, a top level that is not an object, or any value
// that is not a bool, so one bad entry discards every switch.
std::optional<QHash<QString, bool>> FeatureJSONLoader::decodeFeatureData(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    QHash<QString, bool> features;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isBool()) return std::nullopt;
        features.insert(it.key(), it.value().toBool());
    }
    return features;
}

// A missing resource, unreadable data and a failed decode all give an empty map, which reads as
// every feature off.
QHash<QString, bool> FeatureJSONLoader::loadFeatures(const QString& resource) const {
    if (!bundle_.path(resource, QStringLiteral("json"))) return {};
    const auto data = bundle_.data(resource, QStringLiteral("json"));
    if (!data) return {};
    return decodeFeatureData(*data).value_or(QHash<QString, bool>{});
}

// The loader receives its own copy of bundle, so the parameter is still usable in the body.
FeatureConfiguration::FeatureConfiguration(platform::Bundle bundle) : featureJSONLoader_(bundle) {
    // A build without the key reads no file: every switch is off.
    featureResource_ = Configuration::value<QString>(QStringLiteral("FEATURE_RESOURCE"), bundle)
                           .value_or(QString());
    if (!featureResource_.isEmpty()) features_ = featureJSONLoader_.loadFeatures(featureResource_);
}

// Built once, on the first call, from the library bundle; later changes to the JSON file are not
// seen by this instance.
FeatureConfiguration& FeatureConfiguration::global() {
    static FeatureConfiguration instance(currentSDKBundle());
    return instance;
}

// A feature absent from the map reads as off.
bool FeatureConfiguration::isTurnedOn(Feature feature) const {
    return features_.value(rawValue(feature), false);
}

}  // namespace tarsio
