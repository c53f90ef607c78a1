#pragma once

// The chat's look, shared by the chat screen, its rows, its input field and the preview button.

#include <QColor>

namespace tarsio::chat_style {

// The brand purple of the send button and the senders' names.
inline QColor accent() {
    return QColor(0x6F, 0x61, 0xE2);
}
// Placeholder text and the disabled send button.
inline QColor secondary() {
    return QColor(0x97, 0x97, 0x97);
}
// The input field's fill.
inline QColor fieldFill() {
    return QColor(0xED, 0xED, 0xED);
}

}  // namespace tarsio::chat_style
