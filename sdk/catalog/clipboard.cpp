/*
 * Copies text to the platform's general pasteboard; the factory makes a new Clipboard on each
 * call.
 */
#include <tarsio/catalog/clipboard.h>

#include <tarsio/platform/pasteboard.h>

namespace tarsio {

void Clipboard::copy(const QString& content) {
    platform::Pasteboard::general().setString(content);
}

std::shared_ptr<ClipboardCopying> DefaultClipboardFactory::make() {
    return std::make_shared<Clipboard>();
}

}  // namespace tarsio
