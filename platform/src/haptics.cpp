#include <tarsio/platform/haptics.h>

#include <utility>

namespace tarsio::platform {

namespace {
Haptics::Handler& handlerSlot() {
    static Haptics::Handler handler;
    return handler;
}
}  // namespace

void Haptics::play(Feedback feedback) {
    // Copy: a handler may replace itself.
    const Handler handler = handlerSlot();
    if (handler) handler(feedback);
}

void Haptics::setHandler(Handler handler) { handlerSlot() = std::move(handler); }

}  // namespace tarsio::platform
