/*
 * Reads and writes clipboard text. It uses the system clipboard when a GUI application runs on a
 * display platform, and otherwise a string held by the instance itself.
 */
#include <tarsio/platform/pasteboard.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tarsio::platform {

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    return board;
}

bool Pasteboard::usesSystemClipboard() const {
    // With a plain QCoreApplication or no application at all, there is no clipboard to use.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

std::optional<QString> Pasteboard::string() const {
    if (!usesSystemClipboard()) return memory_;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Returns nullopt when the clipboard holds no text.
    if (data == nullptr || !data->hasText()) return std::nullopt;
    return data->text();
}

void Pasteboard::setString(const QString& text) {
    if (!usesSystemClipboard()) {
        memory_ = text;
        return;
    }
    QGuiApplication::clipboard()->setText(text);
}

void Pasteboard::clear() {
    // The in-memory text is cleared in both modes.
    memory_.reset();
    if (usesSystemClipboard()) QGuiApplication::clipboard()->clear();
}

}  // namespace tarsio::platform
