#pragma once

// Public API: what the host application hands the entry object about itself and its user.

#include <tarsio/core/user_settings.h>

#include <QString>

#include <optional>

namespace tarsio {

// The host's settings as the entry object was created with them. The application id and the
// language go into the socket registration; the secret is kept only because the host gave it (the
// core library signs with its own copy, and nothing prints it); `verbose` is a copy, the entry
// object's own flag is the one that counts.
struct SDKSettings {
    QString appId;
    QString appSecret;
    QString language;
    bool verbose = false;

    bool operator==(const SDKSettings&) const = default;
};

// The signed-in user of the host application: the core library's user settings, as the library
// takes them. The object is passed whole to the core login and to the host's voucher and quiz
// delegates; the library itself reads `userId` (socket registration) and `currency` (prices in the
// catalog).
class UserSettings : public core::UserSettings {
public:
    UserSettings(QString userId, QString name, QString currency,
                 std::optional<QString> email = std::nullopt,
                 std::optional<QString> mobile = std::nullopt,
                 std::optional<QString> profileURL = std::nullopt,
                 std::optional<Gender> gender = std::nullopt);
    ~UserSettings() override;
    UserSettings(const UserSettings&) = default;
    UserSettings& operator=(const UserSettings&) = default;
};

}  // namespace tarsio
