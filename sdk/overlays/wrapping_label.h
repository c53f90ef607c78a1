#pragma once

#include <tarsio/platform/label.h>

namespace tarsio::overlays_detail {

// A plain-text label for messages that come from outside (the toast, the error card): it wraps
// where a line may break and, where a single word is wider than the line, inside the word, so no
// text can make it wider than it is given. Text taller than the label shows the lines that fit
// whole, the last ending in an ellipsis (platform::TextLabel).
class WrappingLabel : public platform::TextLabel {
public:
    explicit WrappingLabel(QWidget* parent = nullptr) : platform::TextLabel(parent) {
        setWordWrap(true);
    }
};

}  // namespace tarsio::overlays_detail
