#pragma once

#include <tarsio/platform/bundle.h>
#include <tarsio/platform/image.h>
#include <tarsio/platform/notification_center.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QObject;

namespace tarsio::core {
class ImageView;
}

namespace tarsio {

struct BrandStyle;

// The text for `key` in the library bundle's "Localizable" table, in the localization picked for
// the library's bundle from the device's preferred languages (English when none matches); the key
// itself when the table has no entry. It does not consult the LocalizationManager.
QString localized(const QString& key);

// The localization `localized` uses for the device's preferred languages: the first preferred
// language the bundle has (whole, then its language part), else "en".
QString selectedLocalization(const platform::Bundle& bundle = platform::Bundle::library());

// Fills a looked-up format: each "%@" or "%d" takes the next argument, in order ("%1$@" takes
// the first); "%%" is a percent sign. Missing arguments leave their specifier empty.
QString stringWithFormat(const QString& format, const QStringList& arguments);

// A view whose text comes from a string-table key and that looks it up again whenever the
// library announces a change of language.
class UIViewLocalizable {
public:
    virtual ~UIViewLocalizable();

    virtual std::optional<QString> key() const = 0;
    virtual void setKey(std::optional<QString> key) = 0;
    virtual std::optional<QString> placeholderKey() const = 0;
    virtual void setPlaceholderKey(std::optional<QString> key) = 0;
    // Fills the view from its keys (see the localize* helpers below for each kind of view).
    virtual void localized() = 0;

    // Registers for the language-change notification; each call adds one registration. The
    // registration ends with the view.
    void addLCLLanguageChangeNotification();
    // Runs `localized()` again.
    void handleLanguageChangeNotification(const platform::Notification* notification = nullptr);
    // Ends every registration made by addLCLLanguageChangeNotification.
    void removeObserver();

protected:
    // The view itself (the owner of the registrations).
    virtual QObject* localizableObject() = 0;

private:
    std::vector<platform::NotificationCenter::ObserverId> registrations_;
};

// `localized()` for each kind of view:
// a label takes `localized(key)` when the key is present and not empty, else keeps its text;
void localizeLabel(QLabel* label, const std::optional<QString>& key);
// a button's title becomes `localized(key)`, or empty without a key;
void localizeButton(QAbstractButton* button, const std::optional<QString>& key);
// a text field's placeholder and text become the localized keys, or empty without them;
void localizeTextField(QLineEdit* field, const std::optional<QString>& placeholderKey,
                       const std::optional<QString>& key);
// an image view shows the host bundle's image named key + the current language's image suffix,
// when the key is present, a current language is set and that image exists; otherwise none.
std::optional<platform::Image> localizedImage(const std::optional<QString>& key);

// Image views take a text style as labels do (see setBrandStyle for labels); an image has no
// text, so nothing changes.
void setBrandStyle(core::ImageView* imageView, const BrandStyle& style);

}  // namespace tarsio
