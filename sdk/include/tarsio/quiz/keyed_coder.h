#pragma once

// A keyed archive of Qt values: an object writes its values under text keys and is rebuilt from
// them. The bytes are a QDataStream of the values with a header of their own; reading never
// trusts them: data that is not such an archive gives no archive, and a key that is missing or
// holds another kind reads as nothing for the object to replace with its default.
//
// What an archive holds: flags, integers, floating-point numbers, texts, byte arrays, and lists
// and maps of them (nested at most 32 deep). Bytes that hold anything else (an image, a date, a
// type of the host's) are not read as an archive, so that a file handed back cannot make the
// reader decode an image or reserve memory it names.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tarsio {

class KeyedArchiver {
public:
    void encodeObject(const QVariant& object, const QString& key) { values_.insert(key, object); }
    const QVariantMap& values() const { return values_; }
    QByteArray encodedData() const;

private:
    QVariantMap values_;
};

class KeyedUnarchiver {
public:
    explicit KeyedUnarchiver(QVariantMap values = {}) : values_(std::move(values)) {}
    // None when the bytes are not a keyed archive.
    static std::optional<KeyedUnarchiver> fromData(const QByteArray& data);

    std::optional<QVariant> decodeObject(const QString& key) const;
    // The object under `key` when it is a text, an integer (of any integer type, within range)
    // or a list of integers; none otherwise.
    std::optional<QString> decodeText(const QString& key) const;
    std::optional<qint64> decodeInteger(const QString& key) const;
    std::optional<QList<qint64>> decodeIntegerList(const QString& key) const;

private:
    QVariantMap values_;
};

// What a keyed archive can hold: the object writes itself; it is rebuilt by a constructor that
// takes a KeyedUnarchiver.
class KeyedCoding {
public:
    virtual ~KeyedCoding() = default;
    virtual void encode(KeyedArchiver& coder) const = 0;
};

QByteArray archivedData(const KeyedCoding& object);

template <class T>
std::optional<T> unarchivedObject(const QByteArray& data) {
    const auto coder = KeyedUnarchiver::fromData(data);
    if (!coder) return std::nullopt;
    return T(*coder);
}

}  // namespace tarsio
