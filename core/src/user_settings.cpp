/*
 * Holds a user's settings, taking the required fields and the optional ones as given, and turns
 * them into a JSON object. The three required fields are always written, and each optional field
 * is written only when it holds a value.
 */
#include <tarsio/core/user_settings.h>

namespace tarsio::core {

UserSettings::UserSettings(QString userId, QString name, QString currency,
                           std::optional<QString> email, std::optional<QString> mobile,
                           std::optional<QString> profileURL, std::optional<Gender> gender)
    : userId(std::move(userId)),
      name(std::move(name)),
      currency(std::move(currency)),
      email(std::move(email)),
      mobile(std::move(mobile)),
      profileURL(std::move(profileURL)),
      gender(gender) {}

UserSettings::~UserSettings() = default;

QString UserSettings::genderName(Gender gender) {
    switch (gender) {
        case Gender::male:
            return QStringLiteral("male");
        case Gender::female:
            return QStringLiteral("female");
        case Gender::other:
            return QStringLiteral("other");
    }
    // Reached only by a value outside the three listed cases, such as one cast from an integer,
    // which is written as "other".
    return QStringLiteral("other");
}

QJsonObject UserSettings::toJSON() const {
    QJsonObject body{{QStringLiteral("user_id"), userId},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("currency"), currency}};
    // An absent optional field leaves its key out entirely rather than writing null.
    if (email) body.insert(QStringLiteral("email"), *email);
    // The key here is "mobile_number", not the member's own name.
    if (mobile) body.insert(QStringLiteral("mobile_number"), *mobile);
    if (profileURL) body.insert(QStringLiteral("profile_url"), *profileURL);
    if (gender) body.insert(QStringLiteral("gender"), genderName(*gender));
    return body;
}

}  // namespace tarsio::core
