/*
 * Locates files inside a bundle rooted at a directory or a Qt resource prefix, and reads JSON
 * info, string tables and images from it. path is the single gate: it rejects names that could
 * escape the root, appends the type suffix, joins the optional subdirectory and returns the path
 * only if the file exists. url, data, infoDictionary, stringTablePath and image all build on it.
 * The main bundle's root is process-wide state set by registerMain, which also empties the shared
 * cache of parsed Info.json and string tables. That cache is keyed by path and guarded by one
 * mutex.
 */
#include <tarsio/platform/bundle.h>
#include <tarsio/platform/strings_file.h>

#include "logging.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

#include <map>

namespace tarsio::platform {

namespace {

// Empty until registerMain runs; main() then yields a bundle whose empty root isValid and path
// both reject.
QString& mainRoot() {
    static QString root;
    return root;
}

QString normalisedRoot(QString root) {
    while (root.size() > 2 && root.endsWith(QLatin1Char('/'))) root.chop(1);
    return root;
}

// Qt resource paths begin with ':'.
bool isResourceRoot(const QString& root) { return root.startsWith(QLatin1Char(':')); }

// A name must stay inside the bundle: no absolute paths, no "..", no drive or resource prefixes.
bool isSafeRelative(const QString& name) {
    // An empty name is allowed because an empty subdirectory means the root itself; path rejects
    // an empty resource name separately.
    if (name.isEmpty()) return true;
    // Backslashes are refused outright, so a "..\" segment cannot slip past the split on '/'
    // below.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char(':')) ||
        name.contains(QLatin1Char('\\')))
        return false;
    const auto parts = name.split(QLatin1Char('/'));
    for (const auto& part : parts) {
        // Only whole ".." segments are refused: "a..b" and "..x" pass, while "a/../b" does not.
        if (part == QLatin1String("..")) return false;
    }
    return true;
}

// Small caches for files read often (Info.json, string tables). Keyed by absolute path; a bundle
// on disk is not expected to change while the process runs.
struct FileCache {
    // One mutex guards both maps.
    QMutex mutex;
    std::map<QString, QJsonObject> info;
    // Also stores nullopt for unreadable or malformed tables, so each path is read and parsed at
    // most once until the cache is cleared.
    std::map<QString, std::optional<QHash<QString, QString>>> tables;
};

FileCache& cache() {
    static FileCache c;
    return c;
}

}  // namespace

Bundle::Bundle(QString root) : root_(normalisedRoot(std::move(root))) {}

// The library's own bundle lives in the compiled-in resources under :/tarsio.
Bundle Bundle::library() { return Bundle(QStringLiteral(":/tarsio")); }

Bundle Bundle::main() { return Bundle(mainRoot()); }

void Bundle::registerMain(const QString& root) {
    mainRoot() = normalisedRoot(root);
    // Entries cached for the previous root could be stale, so both maps are emptied.
    QMutexLocker lock(&cache().mutex);
    cache().info.clear();
    cache().tables.clear();
}

// Afterwards main() returns an invalid bundle again.
void Bundle::resetMain() { registerMain({}); }

bool Bundle::isValid() const { return !root_.isEmpty() && QFileInfo(root_).isDir(); }

std::optional<QString> Bundle::path(const QString& resource, const QString& type,
                                    const QString& subdirectory) const {
    if (root_.isEmpty() || resource.isEmpty()) return std::nullopt;
    // Only the caller's names are checked here; the root and the type are used as given.
    if (!isSafeRelative(resource) || !isSafeRelative(subdirectory)) return std::nullopt;
    QString name = resource;
    if (!type.isEmpty()) {
        // "json" and ".json" both give ".json", and a name that already ends with it is left
        // alone: ("Info", "json") and ("Info.json", "json") both look for Info.json.
        const QString suffix = type.startsWith(QLatin1Char('.')) ? type : QLatin1Char('.') + type;
        if (!name.endsWith(suffix)) name += suffix;
    }
    QString full = root_;
    if (!subdirectory.isEmpty()) full += QLatin1Char('/') + subdirectory;
    full += QLatin1Char('/') + name;
    // Absent files give nullopt, so callers can tell a missing resource from an empty one.
    if (!QFileInfo::exists(full)) return std::nullopt;
    return full;
}

QUrl Bundle::url(const QString& resource, const QString& type, const QString& subdirectory) const {
    const auto found = path(resource, type, subdirectory);
    if (!found) return {};
    // ":/tarsio/a.png" becomes qrc:/tarsio/a.png by prepending the scheme to the colon path.
    if (isResourceRoot(*found)) return QUrl(QStringLiteral("qrc") + *found);
    // A relative disk root is made absolute first, because a file URL needs an absolute path.
    return QUrl::fromLocalFile(QFileInfo(*found).absoluteFilePath());
}

std::optional<QByteArray> Bundle::data(const QString& resource, const QString& type,
                                       const QString& subdirectory) const {
    const auto found = path(resource, type, subdirectory);
    if (!found) return std::nullopt;
    QFile file(*found);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

QJsonObject Bundle::infoDictionary() const {
    // Info.json is only looked for at the bundle root, never in a subdirectory.
    const auto found = path(QStringLiteral("Info"), QStringLiteral("json"));
    if (!found) return {};
    {
        QMutexLocker lock(&cache().mutex);
        auto it = cache().info.find(*found);
        if (it != cache().info.end()) return it->second;
    }
    QJsonObject info;
    QFile file(*found);
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error{};
        const auto doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            info = doc.object();
        } else {
            // A malformed file is cached as an empty object, so this warning appears once per path
            // until registerMain clears the cache.
            qCWarning(lcPlatform).noquote() << "Bundle: ignoring malformed" << *found;
        }
    }
    QMutexLocker lock(&cache().mutex);
    // A file that fails to open is cached as an empty object as well.
    cache().info[*found] = info;
    return info;
}

std::optional<QJsonValue> Bundle::infoValue(const QString& key) const {
    const auto info = infoDictionary();
    const auto it = info.constFind(key);
    if (it == info.constEnd()) return std::nullopt;
    return *it;
}

QStringList Bundle::localizations() const {
    // An explicit array in Info.json wins, with non-string entries skipped; otherwise the *.lproj
    // folders at the root are listed in name order.
    const auto declared = infoValue(QStringLiteral("CFBundleLocalizations"));
    if (declared && declared->isArray()) {
        QStringList out;
        for (const auto& v : declared->toArray()) {
            if (v.isString()) out << v.toString();
        }
        return out;
    }
    if (!isValid()) return {};
    QStringList out;
    const auto folders = QDir(root_).entryList({QStringLiteral("*.lproj")}, QDir::Dirs, QDir::Name);
    // chopped(6) drops ".lproj": "en.lproj" gives "en".
    for (const auto& folder : folders) out << folder.chopped(6);
    return out;
}

std::optional<QString> Bundle::stringTablePath(const QString& language, const QString& table) const {
    // A slash in either name is refused so neither can reach into other folders; path then applies
    // its own checks.
    if (language.isEmpty() || table.isEmpty() || language.contains(QLatin1Char('/')) ||
        table.contains(QLatin1Char('/')))
        return std::nullopt;
    // ("en", "Localizable") resolves to <root>/en.lproj/Localizable.strings.
    return path(table, QStringLiteral("strings"), language + QStringLiteral(".lproj"));
}

std::optional<QHash<QString, QString>> Bundle::stringTable(const QString& language,
                                                           const QString& table) const {
    const auto found = stringTablePath(language, table);
    if (!found) return std::nullopt;
    {
        QMutexLocker lock(&cache().mutex);
        auto it = cache().tables.find(*found);
        // A cached nullopt is returned as is, so a malformed table is not parsed again.
        if (it != cache().tables.end()) return it->second;
    }
    std::optional<QHash<QString, QString>> parsed;
    QFile file(*found);
    if (file.open(QIODevice::ReadOnly)) {
        auto table = parseStringsFile(file.readAll());
        if (table) parsed = std::move(*table);
        // Only a table that opened but failed to parse is reported; a file that cannot be opened
        // is cached as nullopt without a warning.
        if (!parsed) qCWarning(lcPlatform).noquote() << "Bundle: malformed string table" << *found;
    }
    QMutexLocker lock(&cache().mutex);
    cache().tables[*found] = parsed;
    return parsed;
}

Image Bundle::image(const QString& name) const {
    if (name.isEmpty()) return {};
    // Names already ending in .svg or .png are looked up as given. Others try svg, then png, then
    // @2x and @3x pngs, first at the root and then in images/.
    const QString suffix = QFileInfo(name).suffix().toLower();
    const bool hasType = suffix == QLatin1String("svg") || suffix == QLatin1String("png");
    for (const QString& dir : {QString(), QStringLiteral("images")}) {
        if (hasType) {
            if (auto p = path(name, {}, dir)) return Image::fromFile(*p);
            continue;
        }
        for (const char* type : {"svg", "png"}) {
            if (auto p = path(name, QLatin1String(type), dir)) return Image::fromFile(*p);
        }
        // Only sharper variants shipped: use the @2x (or @3x) file as the image itself.
        for (int scale : {2, 3}) {
            if (auto p = path(name + QStringLiteral("@%1x").arg(scale), QStringLiteral("png"), dir)) {
                QImage pixels(*p);
                // The scale taken from the file's own suffix is passed along with its pixels.
                Image img = Image::fromImage(pixels, scale);
                const QString base = QFileInfo(name).fileName();
                if (base.endsWith(QLatin1String("-template")) ||
                    base.endsWith(QLatin1String("_template")))
                    img = img.asTemplate();
                return img;
            }
        }
    }
    // An empty image when nothing matched, including for an empty name.
    return {};
}

}  // namespace tarsio::platform
