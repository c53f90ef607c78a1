#pragma once

// Strict reading of a socket payload: every member asked for must be present, non-null and of
// the asked kind, and the first one that is not names the failure.

#include <tarsio/backend/decoding_failure.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <expected>

namespace tarsio::detail {

class StrictObject {
public:
    StrictObject(QJsonObject object, QString path) : object_(std::move(object)), path_(std::move(path)) {}

    std::expected<QString, DecodingFailure> string(const QString& key) const;
    std::expected<StrictObject, DecodingFailure> object(const QString& key) const;
    std::expected<QJsonArray, DecodingFailure> array(const QString& key) const;

    QString pathOf(const QString& key) const { return path_.isEmpty() ? key : path_ + u'.' + key; }

private:
    std::expected<QJsonValue, DecodingFailure> value(const QString& key, QJsonValue::Type type) const;
    QJsonObject object_;
    QString path_;
};

// Element `index` of an array read by StrictObject::array, as an object.
std::expected<StrictObject, DecodingFailure> elementObject(const QJsonArray& array, qsizetype index,
                                                           const QString& arrayPath);
std::expected<QString, DecodingFailure> elementString(const QJsonArray& array, qsizetype index,
                                                      const QString& arrayPath);

}  // namespace tarsio::detail
