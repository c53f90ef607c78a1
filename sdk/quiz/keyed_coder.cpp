/*
 * Turns a map of keyed values into bytes and back. KeyedArchiver writes a magic number, a version
 * and its map, using Qt's own QDataStream output. KeyedUnarchiver::fromData checks that header,
 * then parses the map with ValueReader. ValueReader follows the same layout but accepts only a
 * fixed set of kinds and a bounded nesting depth. Any error rejects the whole archive. The decode
 * methods then hand out values by key, returning nullopt when the key is missing or the value has
 * the wrong type.
 */
#include <tarsio/quiz/keyed_coder.h>

#include <QDataStream>
#include <QIODevice>

#include <limits>

namespace tarsio {

namespace {

constexpr quint32 kArchiveMagic = 0x54534B41;  // "TSKA"
constexpr quint32 kArchiveVersion = 1;
// Writer and reader set the same stream version so the byte layout they use matches.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;
// Lists and maps inside each other, at most: deeper ones would only serve to exhaust the stack.
constexpr int kMaxNesting = 32;

// Accepts the signed and unsigned integer kinds only; a double or a numeric string gives nullopt.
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
            // An unsigned value above the largest qint64, such as 2^63, gives nullopt rather than
            // a negative number.
            if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return static_cast<qint64>(number);
        }
        default:
            return std::nullopt;
    }
}

// Reads the values of an archive as QDataStream wrote them, taking only the kinds an archive is
// for: flags, numbers, texts, byte arrays, and lists and maps of them. Qt's own reading of a
// QVariant takes any type registered with the stream (images, which it would decode, among them)
// and reserves room for a list from the count it reads, so that a few bytes could ask for
// gigabytes; here a list grows only as its elements are read. False for anything else.
class ValueReader {
public:
    explicit ValueReader(QDataStream& in) : in_(in) {}

    // The top map reads at depth 0, so its values sit at depth 1 and a list inside one of them
    // holds elements at depth 2.
    bool readMap(QVariantMap& map, int depth = 0) {
        quint32 count = 0;
        in_ >> count;
        // A huge count with few bytes behind it ends at the first element that runs past the end,
        // since a failed read sets the stream's status.
        for (quint32 i = 0; i < count && ok(); ++i) {
            QString key;
            QVariant value;
            if (!readText(key) || !read(value, depth + 1)) return false;
            map.insert(key, value);
        }
        return ok();
    }

    bool read(QVariant& value, int depth) {
        if (depth > kMaxNesting) return false;
        quint32 type = 0;
        qint8 null = 0;
        // A QVariant starts with its metatype id and a null flag; the flag is read only to move
        // past it.
        in_ >> type >> null;
        if (!ok()) return false;
        switch (type) {
            // Cases are QMetaType ids; any id not listed here falls to the default and fails.
            case QMetaType::UnknownType:
                value = QVariant();
                return true;
            case QMetaType::Bool:
                return take<bool>(value);
            case QMetaType::Short:
                return take<qint16>(value);
            case QMetaType::UShort:
                return take<quint16>(value);
            case QMetaType::Int:
                return take<qint32>(value);
            case QMetaType::UInt:
                return take<quint32>(value);
            case QMetaType::LongLong:
                return take<qint64>(value);
            case QMetaType::ULongLong:
                return take<quint64>(value);
            case QMetaType::Double:
                return take<double>(value);
            case QMetaType::QString: {
                QString text;
                if (!readText(text)) return false;
                value = text;
                return true;
            }
            case QMetaType::QByteArray: {
                QByteArray bytes;
                if (!readBytes(bytes)) return false;
                value = bytes;
                return true;
            }
            // Elements of a string list carry no type header each, only their sized text.
            case QMetaType::QStringList: {
                QStringList list;
                quint32 count = 0;
                in_ >> count;
                for (quint32 i = 0; i < count && ok(); ++i) {
                    QString text;
                    if (!readText(text)) return false;
                    list.append(text);
                }
                value = list;
                return ok();
            }
            case QMetaType::QVariantList: {
                QVariantList list;
                quint32 count = 0;
                in_ >> count;
                for (quint32 i = 0; i < count && ok(); ++i) {
                    QVariant element;
                    if (!read(element, depth + 1)) return false;
                    list.append(element);
                }
                value = list;
                return ok();
            }
            case QMetaType::QVariantMap: {
                QVariantMap map;
                // The map passes its own depth; readMap adds one for each of its values.
                if (!readMap(map, depth)) return false;
                value = map;
                return true;
            }
            default:
                return false;
        }
    }

private:
    bool ok() const { return in_.status() == QDataStream::Ok; }

    // A length, then that many bytes; 0xFFFFFFFF stands for a null value. A length past the end
    // of the bytes is refused before anything is allocated for it.
    bool readSized(QByteArray& bytes, bool& null) {
        quint32 length = 0;
        in_ >> length;
        // A null string or byte array reads as success and leaves the output empty.
        null = length == 0xFFFFFFFF;
        if (!ok() || null) return ok();
        // A length of 1,000,000 with 10 bytes left is refused here, before resize allocates
        // anything.
        if (length > in_.device()->bytesAvailable()) return false;
        bytes.resize(length);
        return in_.readRawData(bytes.data(), length) == static_cast<int>(length);
    }

    bool readBytes(QByteArray& bytes) {
        bool null = false;
        return readSized(bytes, null);
    }

    // UTF-16, big-endian as the stream writes it.
    bool readText(QString& text) {
        QByteArray bytes;
        bool null = false;
        if (!readSized(bytes, null)) return false;
        if (null) return true;
        // An odd byte count cannot hold whole UTF-16 units and is refused.
        if (bytes.size() % 2 != 0) return false;
        text.resize(bytes.size() / 2);
        for (qsizetype i = 0; i < text.size(); ++i) {
            // High byte first: bytes 0x00 0x41 become U+0041.
            text[i] = QChar(static_cast<char16_t>((static_cast<uchar>(bytes[2 * i]) << 8) |
                                                  static_cast<uchar>(bytes[2 * i + 1])));
        }
        return true;
    }

    template <class T>
    bool take(QVariant& value) {
        // Reads the fixed-size value for T; the stream's status tells whether the bytes ran out.
        T read{};
        in_ >> read;
        value = QVariant::fromValue(read);
        return ok();
    }

    QDataStream& in_;
};

}  // namespace

QByteArray KeyedArchiver::encodedData() const {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    // Qt writes the map as a count and then key and value pairs, the layout readMap expects.
    out << kArchiveMagic << kArchiveVersion << values_;
    return data;
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::fromData(const QByteArray& data) {
    QDataStream in(data);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    // A wrong magic number, a different version or a header cut short gives nullopt.
    if (in.status() != QDataStream::Ok || magic != kArchiveMagic || version != kArchiveVersion) {
        return std::nullopt;
    }
    QVariantMap values;
    // A failure anywhere in the map discards all of it, not just the bad entry.
    if (!ValueReader(in).readMap(values)) return std::nullopt;
    return KeyedUnarchiver(std::move(values));
}

std::optional<QVariant> KeyedUnarchiver::decodeObject(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    return *it;
}

std::optional<QString> KeyedUnarchiver::decodeText(const QString& key) const {
    const auto object = decodeObject(key);
    // Only a value stored as a QString counts; a byte array under the same key gives nullopt.
    if (!object || object->typeId() != QMetaType::QString) return std::nullopt;
    return object->toString();
}

std::optional<qint64> KeyedUnarchiver::decodeInteger(const QString& key) const {
    const auto object = decodeObject(key);
    // nullopt when the key is missing or its value is not one of integerOf's integer kinds.
    return object ? integerOf(*object) : std::nullopt;
}

std::optional<QList<qint64>> KeyedUnarchiver::decodeIntegerList(const QString& key) const {
    const auto object = decodeObject(key);
    if (!object || object->typeId() != QMetaType::QVariantList) return std::nullopt;
    QList<qint64> numbers;
    // One non-integer element rejects the whole list; an empty list yields an empty list.
    for (const QVariant& element : object->toList()) {
        const auto number = integerOf(element);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}

QByteArray archivedData(const KeyedCoding& object) {
    KeyedArchiver coder;
    // The object writes its own keys into a fresh archiver, whose bytes are returned.
    object.encode(coder);
    return coder.encodedData();
}

}  // namespace tarsio
