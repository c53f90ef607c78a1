/*
 * Stores typed values by key in one JSON file. The file is loaded at construction or on reload,
 * and every set, remove or clear rewrites the whole file at once. Reads come from memory and
 * return a value only when the stored kind matches what is asked, with integers and doubles
 * readable as each other. Failures are recorded for lastError and logged instead of thrown.
 * standard() builds a shared instance at the application data location on first use.
 */
#include <tarsio/platform/preferences.h>

#include "logging.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace tarsio::platform {

// On disk: {"format": 1, "values": {"<key>": {"type": "<kind>", "value": <JSON>}}}. The kind
// keeps what JSON alone would blur (integers and doubles, data and text). A newer version may
// write kinds, members and a format this one does not know: they are kept and written back as
// they were, so going back and forth between versions loses nothing.
namespace {

// Written as the file's format unless the file already states a higher number.
constexpr int kFormat = 1;
const QLatin1String kBool("bool");
const QLatin1String kInt("int");
const QLatin1String kDouble("double");
const QLatin1String kString("string");
const QLatin1String kData("data");
const QLatin1String kStringList("stringList");
const QLatin1String kJson("json");

// Integers beyond 2^53 do not survive a JSON double.
constexpr double kMaxExactInteger = 9007199254740992.0;

// Decides whether an entry goes into the readable values or is set aside; an unknown kind, or a
// value not of its kind, fails. For example, {"type": "int", "value": 1.5} fails.
bool isWellFormedEntry(const QJsonValue& entry) {
    if (!entry.isObject()) return false;
    const auto obj = entry.toObject();
    const QString type = obj.value(QLatin1String("type")).toString();
    const QJsonValue value = obj.value(QLatin1String("value"));
    if (type == kBool) return value.isBool();
    if (type == kInt) return value.isDouble() && std::trunc(value.toDouble()) == value.toDouble();
    if (type == kDouble) return value.isDouble();
    if (type == kString || type == kData) return value.isString();
    if (type == kStringList) {
        if (!value.isArray()) return false;
        for (const auto& item : value.toArray()) {
            if (!item.isString()) return false;
        }
        return true;
    }
    // Any JSON value passes, null included; only a missing "value" member fails.
    if (type == kJson) return !value.isUndefined();
    return false;
}

std::unique_ptr<Preferences>& standardSlot() {
    static std::unique_ptr<Preferences> slot;
    return slot;
}

// A free name to keep a malformed file under: "<file>.corrupt", else "<file>.corrupt.2", ...,
// so that an earlier malformed file's copy is never lost.
QString asideName(const QString& path) {
    const QString base = path + QStringLiteral(".corrupt");
    QString name = base;
    // With "p.corrupt" and "p.corrupt.2" present, this yields "p.corrupt.3".
    for (int n = 2; QFileInfo::exists(name); ++n) name = base + u'.' + QString::number(n);
    return name;
}

}  // namespace

struct Preferences::Impl {
    QString path;
    QJsonObject values;   // key -> {"type", "value"}
    QJsonObject unread;   // entries this version cannot read, key -> the entry as it was
    QJsonObject members;  // the file's other members, "format" among them
    // The latest failure message, cleared on each load and on each successful save.
    QString error;

    void load() {
        values = {};
        unread = {};
        members = {};
        error.clear();
        QFile file(path);
        // A missing file gives an empty store with no error.
        if (!file.exists()) return;
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            qCWarning(lcPlatform).noquote() << "Preferences:" << error;
            return;
        }
        QJsonParseError parseError{};
        const auto doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        file.close();
        // A document that is not an object yields an empty object here; the check below rejects
        // it.
        const QJsonObject root = doc.object();
        if (parseError.error != QJsonParseError::NoError || !doc.isObject() ||
            !root.value(QLatin1String("values")).isObject()) {
            // Keep the broken file for inspection instead of overwriting it on the next write.
            const QString aside = asideName(path);
            error = QFile::rename(path, aside)
                        ? QStringLiteral("malformed preferences moved to %1").arg(aside)
                        : QStringLiteral("malformed preferences in %1 could not be moved to %2")
                              .arg(path, aside);
            qCWarning(lcPlatform).noquote() << "Preferences:" << error;
            return;
        }
        const auto stored = root.value(QLatin1String("values")).toObject();
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            // An entry this version cannot read is kept aside rather than misread.
            (isWellFormedEntry(*it) ? values : unread).insert(it.key(), *it);
        }
        // Keeps "format" and any top-level member this version does not know.
        members = root;
        members.remove(QLatin1String("values"));
    }

    bool save() {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath())) {
            error = QStringLiteral("cannot create %1").arg(info.absolutePath());
            qCWarning(lcPlatform).noquote() << "Preferences:" << error;
            return false;
        }
        // A newer version's format stays: its entries are written back untouched.
        QJsonObject root = members;
        const QJsonValue format = members.value(QLatin1String("format"));
        // A missing, non-numeric or lower format becomes 1; a file at format 2 keeps 2.
        if (!format.isDouble() || format.toDouble() < kFormat) {
            root.insert(QLatin1String("format"), kFormat);
        }
        QJsonObject all = unread;
        // Readable values are laid over the unread ones, so they win any key both hold.
        for (auto it = values.begin(); it != values.end(); ++it) all.insert(it.key(), *it);
        root.insert(QLatin1String("values"), all);
        // QSaveFile writes a temporary file and renames it over the old one on commit.
        QSaveFile file(path);
        // On any failure nothing is committed, so the old file stays as it was.
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
            error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
            qCWarning(lcPlatform).noquote() << "Preferences:" << error;
            return false;
        }
        error.clear();
        return true;
    }

    bool put(const QString& key, QLatin1String type, const QJsonValue& value) {
        QJsonObject entry;
        entry.insert(QLatin1String("type"), type);
        entry.insert(QLatin1String("value"), value);
        // Memory changes before the save, so after a failed save the new value is readable here
        // but absent from disk.
        values.insert(key, entry);
        unread.remove(key);
        return save();
    }

    // Returns nullopt both for a missing key and for a key stored under another kind.
    std::optional<QJsonValue> get(const QString& key, QLatin1String type) const {
        const auto it = values.constFind(key);
        if (it == values.constEnd()) return std::nullopt;
        const auto entry = it->toObject();
        if (entry.value(QLatin1String("type")).toString() != type) return std::nullopt;
        return entry.value(QLatin1String("value"));
    }

    QString typeOf(const QString& key) const {
        return values.value(key).toObject().value(QLatin1String("type")).toString();
    }
};

Preferences::Preferences(QString filePath) : d_(std::make_unique<Impl>()) {
    d_->path = std::move(filePath);
    d_->load();
}

Preferences::~Preferences() = default;

QString Preferences::standardFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("preferences.json"));
}

Preferences& Preferences::standard() {
    auto& slot = standardSlot();
    // After resetStandard, the next call builds a new instance and reads the file again.
    if (!slot) slot = std::make_unique<Preferences>(standardFilePath());
    return *slot;
}

void Preferences::resetStandard() { standardSlot().reset(); }

QString Preferences::filePath() const { return d_->path; }

bool Preferences::set(const QString& key, bool value) { return d_->put(key, kBool, value); }
// Widened so that every integer shares one kind and one range check.
bool Preferences::set(const QString& key, int value) { return set(key, qint64(value)); }
bool Preferences::set(const QString& key, qint64 value) {
    // A value past 2^53 in magnitude, such as 10^16, is refused with nothing written.
    if (std::abs(double(value)) > kMaxExactInteger) {
        d_->error = QStringLiteral("integer %1 is too large to keep exactly").arg(value);
        qCWarning(lcPlatform).noquote() << "Preferences:" << d_->error;
        return false;
    }
    return d_->put(key, kInt, double(value));
}
bool Preferences::set(const QString& key, double value) {
    // NaN and the infinities have no JSON form.
    if (!std::isfinite(value)) {
        d_->error = QStringLiteral("a non-finite number cannot be stored");
        qCWarning(lcPlatform).noquote() << "Preferences:" << d_->error;
        return false;
    }
    return d_->put(key, kDouble, value);
}
bool Preferences::set(const QString& key, const QString& value) {
    return d_->put(key, kString, value);
}
bool Preferences::set(const QString& key, const QByteArray& value) {
    // Bytes are kept as Base64 text.
    return d_->put(key, kData, QString::fromLatin1(value.toBase64()));
}
bool Preferences::set(const QString& key, const QStringList& value) {
    return d_->put(key, kStringList, QJsonArray::fromStringList(value));
}
bool Preferences::set(const QString& key, const QJsonValue& value) {
    // An undefined value removes the key instead of storing it.
    if (value.isUndefined()) return remove(key);
    return d_->put(key, kJson, value);
}

bool Preferences::remove(const QString& key) {
    // An absent key succeeds without a write.
    if (!d_->values.contains(key) && !d_->unread.contains(key)) return true;
    d_->values.remove(key);
    d_->unread.remove(key);
    return d_->save();
}

// Top-level members are kept, so the format and unknown members survive a clear.
bool Preferences::clear() {
    d_->values = {};
    d_->unread = {};
    return d_->save();
}

// Only readable entries count; keys held in unread are not seen.
bool Preferences::contains(const QString& key) const { return d_->values.contains(key); }

QStringList Preferences::keys() const { return d_->values.keys(); }

std::optional<bool> Preferences::boolValue(const QString& key) const {
    const auto v = d_->get(key, kBool);
    if (!v) return std::nullopt;
    return v->toBool();
}

std::optional<qint64> Preferences::intValue(const QString& key) const {
    auto v = d_->get(key, kInt);
    // Falls back to a double entry if it is integral: 3.0 gives 3, while 3.5 gives nullopt.
    if (!v) v = d_->get(key, kDouble);
    if (!v) return std::nullopt;
    const double d = v->toDouble();
    if (std::trunc(d) != d || std::abs(d) > kMaxExactInteger) return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<double> Preferences::doubleValue(const QString& key) const {
    auto v = d_->get(key, kDouble);
    // Integer entries are read as doubles too.
    if (!v) v = d_->get(key, kInt);
    if (!v) return std::nullopt;
    return v->toDouble();
}

std::optional<QString> Preferences::string(const QString& key) const {
    const auto v = d_->get(key, kString);
    if (!v) return std::nullopt;
    return v->toString();
}

std::optional<QByteArray> Preferences::data(const QString& key) const {
    const auto v = d_->get(key, kData);
    if (!v) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(v->toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

std::optional<QStringList> Preferences::stringList(const QString& key) const {
    const auto v = d_->get(key, kStringList);
    if (!v) return std::nullopt;
    QStringList out;
    for (const auto& item : v->toArray()) out << item.toString();
    return out;
}

// Returns the raw value of any kind; a data entry yields its Base64 text.
std::optional<QJsonValue> Preferences::json(const QString& key) const {
    const auto it = d_->values.constFind(key);
    if (it == d_->values.constEnd()) return std::nullopt;
    return it->toObject().value(QLatin1String("value"));
}

// Replaces memory with the file's contents. A malformed file found here is moved aside, as at
// construction.
void Preferences::reload() { d_->load(); }

QString Preferences::lastError() const { return d_->error; }

}  // namespace tarsio::platform
