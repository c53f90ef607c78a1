#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarsio::platform {

// Typed user preferences kept in one JSON file. Every value is stored with its kind, so a Boolean
// reads back as a Boolean and never as the number 1; a getter answers nothing when the key is
// missing or holds another kind (integers and doubles read as each other only when exact).
// Every change is written through at once, to a temporary file that then replaces the old one, so
// a crash never leaves a half-written file. Entries this version cannot read (a kind written by a
// newer version, a hand-edited value of the wrong shape) are not readable, yet kept and written
// back as they were, and so is a newer file format; setting or removing their key replaces them.
//
// `standard()` lives under the application's data location, which is per host application (under
// QStandardPaths' test mode in tests). Main thread only.
class Preferences {
public:
    // Preferences kept in `filePath`, read now. A missing file reads as empty; a malformed one is
    // moved aside and reads as empty: to "<file>.corrupt", or when an earlier one is kept there,
    // to "<file>.corrupt.2", and so on.
    explicit Preferences(QString filePath);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The host application's preferences (made on first use).
    static Preferences& standard();
    // Drops the standard instance so the next `standard()` reads the file again (tests).
    static void resetStandard();
    // Where the standard preferences live.
    static QString standardFilePath();

    QString filePath() const;

    // Each setter answers whether the change reached the disk; the value is kept in memory either
    // way.
    bool set(const QString& key, bool value);
    bool set(const QString& key, int value);
    bool set(const QString& key, qint64 value);
    bool set(const QString& key, double value);
    bool set(const QString& key, const QString& value);
    bool set(const QString& key, const char* value) { return set(key, QString::fromUtf8(value)); }
    bool set(const QString& key, const QByteArray& value);
    bool set(const QString& key, const QStringList& value);
    // Any JSON value, read back with `json`. An undefined value removes the key.
    bool set(const QString& key, const QJsonValue& value);
    bool remove(const QString& key);
    bool clear();

    bool contains(const QString& key) const;
    QStringList keys() const;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> intValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;
    // The value as JSON whatever its kind (data as Base64 text).
    std::optional<QJsonValue> json(const QString& key) const;

    // Reads the file again, dropping what is in memory.
    void reload();
    // The last write or read error, empty when the last operation succeeded.
    QString lastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace tarsio::platform
