#pragma once

// Public API: a host application includes this header.
//
// The life of a plain object, for the work it hands out to run later. An object whose closures
// may be called after it is gone (an HTTP answer, a next-pass job, a socket listener) keeps a
// Lifetime member; each closure captures a Lifetime::Watch and does nothing once it reads as
// ended:
//
//     adapter_->send(request, [this, life = lifetime_.watch()](HTTPResult result) {
//         if (life.ended()) return;  // the object is gone
//         ...
//     });
//
// A watch ends when its Lifetime is destroyed or when end() is called, whichever comes first. A
// copied or moved object gets a life of its own: watches taken from the original never follow it.
// Declare the Lifetime after the members its closures use, or call end() first in the destructor,
// so that nothing runs against half-destroyed members. QObjects keep their parent and QPointer.
//
// Everything here is for the main thread, where the library's callbacks run.

#include <memory>

namespace tarsio::platform {

class Lifetime {
public:
    // What a closure keeps: it reads as ended once the life it was taken from is over. A watch
    // made by default was never alive.
    class Watch {
    public:
        Watch() = default;
        [[nodiscard]] bool ended() const { return token_.expired(); }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<const void> token) : token_(std::move(token)) {}
        std::weak_ptr<const void> token_;
    };

    Lifetime() : token_(std::make_shared<const char>(0)) {}
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    ~Lifetime() = default;

    [[nodiscard]] Watch watch() const { return Watch(token_); }
    // Ends the life now: every watch taken reads as ended, and so does every later one.
    void end() { token_.reset(); }
    // Ends every watch taken so far and starts a new life for the ones taken from now on.
    void renew() { token_ = std::make_shared<const char>(0); }
    [[nodiscard]] bool ended() const { return token_ == nullptr; }
    // The life as a weak pointer, for APIs that bind to any shared object (a socket listener's
    // owner): it expires when the life ends.
    [[nodiscard]] std::weak_ptr<const void> token() const { return token_; }

private:
    std::shared_ptr<const void> token_;
};

}  // namespace tarsio::platform
