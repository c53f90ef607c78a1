#pragma once

// Public API: a host application includes this header.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tarsio::core {

// The signed-in user of the host application, as the host describes it. The core sends it with
// the login; the library passes its own subclass.
class UserSettings {
public:
    enum class Gender { male, female, other };

    UserSettings(QString userId, QString name, QString currency,
                 std::optional<QString> email = std::nullopt,
                 std::optional<QString> mobile = std::nullopt,
                 std::optional<QString> profileURL = std::nullopt,
                 std::optional<Gender> gender = std::nullopt);
    virtual ~UserSettings();
    UserSettings(const UserSettings&) = default;
    UserSettings& operator=(const UserSettings&) = default;

    QString userId;
    QString name;
    // The user's currency code ("THB").
    QString currency;
    std::optional<QString> email;
    std::optional<QString> mobile;
    std::optional<QString> profileURL;
    std::optional<Gender> gender;

    // The login body: "user_id", "name", "currency" and, when set, "email", "mobile_number",
    // "profile_url", "gender" ("male", "female", "other").
    virtual QJsonObject toJSON() const;

    static QString genderName(Gender gender);
};

}  // namespace tarsio::core
