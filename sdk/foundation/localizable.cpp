/*
 * Looks up UI strings in the library bundle's "Localizable" table for the best match among the
 * device's preferred languages. It fills a positional %@/%d format and writes localized text into
 * Qt labels, buttons and line edits. UIViewLocalizable subscribes its object to the manager's
 * language-change notification and re-runs localized() when it fires. Its registrations are
 * dropped by removeObserver and by the destructor. localizedImage appends the current language's
 * suffix to the key and loads that image from the main bundle.
 */
#include <tarsio/foundation/localizable.h>

#include <tarsio/foundation/language.h>
#include <tarsio/foundation/localization_manager.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace tarsio {

QString selectedLocalization(const platform::Bundle& bundle) {
    const QStringList available = bundle.localizations();
    for (const QString& preferred : devicePreferredLanguages()) {
        QString wanted = preferred;
        // Device codes may use '_' ("th_TH") while bundle localizations use '-', so they are
        // normalized before comparing.
        wanted.replace(u'_', u'-');
        if (available.contains(wanted)) return wanted;
        // "th-TH" is served by "th"; "zh-Hant-HK" by "zh-Hant" or "zh".
        while (wanted.contains(u'-')) {
            // Drops the last subtag each round: "zh-Hant-HK" tries "zh-Hant", then "zh".
            wanted.truncate(wanted.lastIndexOf(u'-'));
            if (available.contains(wanted)) return wanted;
        }
    }
    // Reached when no preferred language and none of its prefixes is among the bundle's
    // localizations.
    return QStringLiteral("en");
}

QString localized(const QString& key) {
    const platform::Bundle bundle = platform::Bundle::library();
    // The bundle reads and caches the table; a missing or broken one answers the key itself.
    const auto table =
        bundle.stringTable(selectedLocalization(bundle), QStringLiteral("Localizable"));
    return table ? table->value(key, key) : key;
}

// Fills %@ and %d with the arguments as text and turns "%%" into "%". A plain specifier takes the
// next argument, while "%n$@" takes argument n counted from 1 and does not advance that counter.
// For example, "%2$@ and %@" with ["a","b"] gives "b and a". An index outside the list writes
// nothing, and a trailing '%' is kept.
QString stringWithFormat(const QString& format, const QStringList& arguments) {
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (format[j] == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        // An optional position: "%2$@".
        qsizetype position = -1;
        qsizetype k = j;
        while (k < format.size() && format[k].isDigit()) ++k;
        // Digits only count as a position when a '$' follows; in "%5d" the '%' is kept as written
        // and "5d" is copied on later rounds.
        if (k > j && k < format.size() && format[k] == u'$') {
            // "%0$@" yields -1 here, so it takes the next argument in order, like a plain "%@".
            position = format.mid(j, k - j).toLongLong() - 1;
            j = k + 1;
        }
        if (j < format.size() && (format[j] == u'@' || format[j] == u'd')) {
            const qsizetype index = position >= 0 ? position : next++;
            if (index >= 0 && index < arguments.size()) out += arguments[index];
            i = j;
            continue;
        }
        // Only the '%' is written here; the characters after it are copied on the following
        // rounds.
        out += c;  // not a specifier we fill: kept as written
    }
    return out;
}

UIViewLocalizable::~UIViewLocalizable() {
    removeObserver();
}

void UIViewLocalizable::addLCLLanguageChangeNotification() {
    QObject* owner = localizableObject();
    if (owner == nullptr) return;
    // The QPointer turns null when the owner object is destroyed, so a later notification does
    // nothing.
    QPointer<QObject> weak(owner);
    const auto id = platform::NotificationCenter::defaultCenter().addObserver(
        owner, LocalizationManager::changedLanguageNotificationName(),
        [this, weak](const platform::Notification& notification) {
            if (weak.isNull()) return;  // the view is gone
            handleLanguageChangeNotification(&notification);
        });
    // Each call adds another registration, so calling twice makes localized() run twice per
    // language change.
    registrations_.push_back(id);
}

void UIViewLocalizable::handleLanguageChangeNotification(const platform::Notification*) {
    localized();
}

void UIViewLocalizable::removeObserver() {
    for (const auto id : registrations_)
        platform::NotificationCenter::defaultCenter().removeObserver(id);
    registrations_.clear();
}

void localizeLabel(QLabel* label, const std::optional<QString>& key) {
    // A null label, or an absent or empty key, leaves the label unchanged, while buttons and
    // fields are cleared when the key is absent.
    if (label == nullptr || !key || key->isEmpty()) return;
    // Plain text keeps a translated string from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(localized(*key));
}

void localizeButton(QAbstractButton* button, const std::optional<QString>& key) {
    if (button == nullptr) return;
    button->setText(key ? localized(*key) : QString());
}

void localizeTextField(QLineEdit* field, const std::optional<QString>& placeholderKey,
                       const std::optional<QString>& key) {
    if (field == nullptr) return;
    field->setPlaceholderText(placeholderKey ? localized(*placeholderKey) : QString());
    field->setText(key ? localized(*key) : QString());
}

std::optional<platform::Image> localizedImage(const std::optional<QString>& key) {
    if (!key || key->isEmpty()) return std::nullopt;
    const auto language = LocalizationManager::shared().currentLanguage();
    if (!language) return std::nullopt;
    // Only the zh-Hant-HK row has a non-empty suffix, so other languages load the plain key name;
    // a null image answers none.
    platform::Image image = platform::Bundle::main().image(*key + language->localizedImageSuffix());
    if (image.isNull()) return std::nullopt;
    return image;
}

void setBrandStyle(core::ImageView* imageView, const BrandStyle& style) {
    Q_UNUSED(imageView);
    Q_UNUSED(style);
}

}  // namespace tarsio
