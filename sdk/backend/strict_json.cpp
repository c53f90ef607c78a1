/*
 * Reads JSON objects strictly and reports the first member that is absent, null or of another type
 * as a DecodingFailure that carries a dotted path. StrictObject::value looks up the key, turning
 * an absent key into Undefined, and passes it to checked; string, object and array then unwrap the
 * checked value. A nested StrictObject keeps its parent's path, and array elements get "name[i]"
 * paths, so a failure reads like "data[2].code".
 */
#include "backend/strict_json.h"

namespace tarsio {

// Each kind builds its message around the path; the return after the switch is reached only for a
// kind outside the four cases.
QString DecodingFailure::description() const {
    switch (kind) {
        case Kind::keyNotFound:
            return QStringLiteral("missing value for \"%1\"").arg(path);
        case Kind::valueNotFound:
            return QStringLiteral("null value for \"%1\"").arg(path);
        case Kind::typeMismatch:
            return QStringLiteral("value of another type for \"%1\"").arg(path);
        case Kind::failToDecode:
            return QStringLiteral("failed to decode %1").arg(path);
    }
    return {};
}

namespace detail {

namespace {
std::expected<QJsonValue, DecodingFailure> checked(const QJsonValue& v, QJsonValue::Type type,
                                                   const QString& path) {
    // Order matters: Undefined and Null are QJsonValue types of their own, so testing the type
    // first would report both as typeMismatch.
    if (v.isUndefined()) return std::unexpected(DecodingFailure{DecodingFailure::Kind::keyNotFound, path});
    if (v.isNull()) return std::unexpected(DecodingFailure{DecodingFailure::Kind::valueNotFound, path});
    if (v.type() != type) return std::unexpected(DecodingFailure{DecodingFailure::Kind::typeMismatch, path});
    return v;
}
// For example, arrayPath "data" and index 2 give "data[2]".
QString elementPath(const QString& arrayPath, qsizetype index) {
    return QStringLiteral("%1[%2]").arg(arrayPath).arg(index);
}
}  // namespace

std::expected<QJsonValue, DecodingFailure> StrictObject::value(const QString& key,
                                                               QJsonValue::Type type) const {
    const auto it = object_.constFind(key);
    // An absent key becomes an Undefined value, so checked reports it as keyNotFound under the
    // full path.
    return checked(it == object_.constEnd() ? QJsonValue(QJsonValue::Undefined) : *it, type, pathOf(key));
}

std::expected<QString, DecodingFailure> StrictObject::string(const QString& key) const {
    const auto v = value(key, QJsonValue::String);
    if (!v) return std::unexpected(v.error());
    return v->toString();
}

std::expected<StrictObject, DecodingFailure> StrictObject::object(const QString& key) const {
    const auto v = value(key, QJsonValue::Object);
    if (!v) return std::unexpected(v.error());
    // The child carries pathOf(key), so its own failures name the whole route from the top level.
    return StrictObject(v->toObject(), pathOf(key));
}

std::expected<QJsonArray, DecodingFailure> StrictObject::array(const QString& key) const {
    const auto v = value(key, QJsonValue::Array);
    if (!v) return std::unexpected(v.error());
    return v->toArray();
}

std::expected<StrictObject, DecodingFailure> elementObject(const QJsonArray& array, qsizetype index,
                                                           const QString& arrayPath) {
    // The path is built once and used both for a failure here and as the returned object's base,
    // so fields under it read as "data[2].id".
    const QString path = elementPath(arrayPath, index);
    const auto v = checked(array.at(index), QJsonValue::Object, path);
    if (!v) return std::unexpected(v.error());
    return StrictObject(v->toObject(), path);
}

std::expected<QString, DecodingFailure> elementString(const QJsonArray& array, qsizetype index,
                                                      const QString& arrayPath) {
    const auto v = checked(array.at(index), QJsonValue::String, elementPath(arrayPath, index));
    if (!v) return std::unexpected(v.error());
    return v->toString();
}

}  // namespace detail
}  // namespace tarsio
