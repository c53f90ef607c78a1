#include <tarsio/quiz/keyed_coder.h>

#include <QDataStream>
#include <QIODevice>

#include <limits>

namespace tarsio {

namespace {

constexpr quint32 kArchiveMagic = 0x54534B41;  // "TSKA"
constexpr quint32 kArchiveVersion = 1;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;

std::optional<qint64> integerOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
            return value.toLongLong();
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong number = value.toULongLong();
            if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return static_cast<qint64>(number);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

QByteArray KeyedArchiver::encodedData() const {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kArchiveMagic << kArchiveVersion << values_;
    return data;
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::fromData(const QByteArray& data) {
    QDataStream in(data);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kArchiveMagic || version != kArchiveVersion) {
        return std::nullopt;
    }
    QVariantMap values;
    in >> values;
    if (in.status() != QDataStream::Ok) return std::nullopt;
    return KeyedUnarchiver(std::move(values));
}

std::optional<QVariant> KeyedUnarchiver::decodeObject(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    return *it;
}

std::optional<QString> KeyedUnarchiver::decodeText(const QString& key) const {
    const auto object = decodeObject(key);
    if (!object || object->typeId() != QMetaType::QString) return std::nullopt;
    return object->toString();
}

std::optional<qint64> KeyedUnarchiver::decodeInteger(const QString& key) const {
    const auto object = decodeObject(key);
    return object ? integerOf(*object) : std::nullopt;
}

std::optional<QList<qint64>> KeyedUnarchiver::decodeIntegerList(const QString& key) const {
    const auto object = decodeObject(key);
    if (!object || object->typeId() != QMetaType::QVariantList) return std::nullopt;
    QList<qint64> numbers;
    for (const QVariant& element : object->toList()) {
        const auto number = integerOf(element);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}

QByteArray archivedData(const KeyedCoding& object) {
    KeyedArchiver coder;
    object.encode(coder);
    return coder.encodedData();
}

}  // namespace tarsio
