#pragma once

// Public API: a host application includes this header.

#include <tarsio/platform/image.h>

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tarsio::platform {

// A folder of resources: a directory on disk or a Qt resource prefix (":/tarsio"). It holds
// `Info.json` (the information keys), files looked up by name and type, per-language folders
// `<lang>.lproj/` with string tables `<table>.strings`, and images under its root or `images/`.
//
// Two bundles matter: the library's own (`library()`, the resources compiled in under
// ":/tarsio/") and the host application's (`main()`), which the host registers at start-up. A
// bundle is a cheap value; it reads its files when asked (Info.json and string tables are cached
// after the first read).
class Bundle {
public:
    // A bundle rooted at a directory or a resource prefix. An empty root gives an invalid bundle
    // that finds nothing.
    explicit Bundle(QString root = {});

    // The library's bundle, ":/tarsio".
    static Bundle library();
    // The host application's bundle: what `registerMain` was given, else an invalid bundle.
    static Bundle main();
    // Sets the host's bundle (a directory path or a resource prefix such as ":/host").
    static void registerMain(const QString& root);
    // Forgets the host's bundle (tests).
    static void resetMain();

    QString root() const { return root_; }
    // The root exists and is a folder.
    bool isValid() const;

    // The path of a file or folder named `resource` with the extension `type` (none when `type`
    // is empty, or when `resource` already ends with ".type"), looked up in `subdirectory` when
    // given, else at the root. Names that would leave the bundle (absolute, "..") find nothing.
    std::optional<QString> path(const QString& resource, const QString& type = {},
                                 const QString& subdirectory = {}) const;
    // The same as a URL: file:// for a directory bundle, qrc:// for a resource bundle. Invalid
    // when there is no such file.
    QUrl url(const QString& resource, const QString& type = {},
             const QString& subdirectory = {}) const;
    // The file's bytes, or nothing when it is missing or unreadable.
    std::optional<QByteArray> data(const QString& resource, const QString& type = {},
                                   const QString& subdirectory = {}) const;

    // The top-level object of Info.json; empty when the file is missing or not a JSON object.
    QJsonObject infoDictionary() const;
    // One information key, or nothing when absent.
    std::optional<QJsonValue> infoValue(const QString& key) const;

    // The languages the bundle declares: the array "CFBundleLocalizations" of Info.json when
    // present, else the names of its `<lang>.lproj` folders in name order.
    QStringList localizations() const;
    // `<language>.lproj/<table>.strings`, when the bundle has it.
    std::optional<QString> stringTablePath(const QString& language, const QString& table) const;
    // The parsed string table, or nothing when the file is missing or malformed.
    std::optional<QHash<QString, QString>> stringTable(const QString& language,
                                                       const QString& table) const;

    // The image called `name` (with or without extension): `name.svg`, else `name.png` (with its
    // @2x/@3x variants), at the root or under `images/`. Null when there is none.
    Image image(const QString& name) const;

    bool operator==(const Bundle& other) const = default;

private:
    QString root_;
};

}  // namespace tarsio::platform
