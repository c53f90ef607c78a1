#pragma once

#include <QString>

#include <optional>

namespace tarsio::platform {

// The general pasteboard. On a real display it is the system clipboard (QClipboard); offscreen
// and without a GUI application it is a pasteboard kept in memory, so tests never touch the
// user's clipboard.
class Pasteboard {
public:
    static Pasteboard& general();

    // The text on the pasteboard, or nothing when it holds none.
    std::optional<QString> string() const;
    void setString(const QString& text);
    void clear();

    bool usesSystemClipboard() const;

private:
    Pasteboard() = default;
    std::optional<QString> memory_;
};

}  // namespace tarsio::platform
