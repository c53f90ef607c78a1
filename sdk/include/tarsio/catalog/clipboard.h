#pragma once

// Copying a voucher's code: the won-voucher card and the promo-code list put it on the general
// pasteboard through a ClipboardCopying made by the factory in their class-level slot.

#include <QString>

#include <memory>

namespace tarsio {

class ClipboardCopying {
public:
    virtual ~ClipboardCopying() = default;
    virtual void copy(const QString& content) = 0;
};

class ClipboardFactory {
public:
    virtual ~ClipboardFactory() = default;
    virtual std::shared_ptr<ClipboardCopying> make() = 0;
};

// The platform's general pasteboard: `copy` replaces the text on it.
class Clipboard : public ClipboardCopying {
public:
    void copy(const QString& content) override;
};

class DefaultClipboardFactory : public ClipboardFactory {
public:
    std::shared_ptr<ClipboardCopying> make() override;
};

}  // namespace tarsio
