#pragma once

// How often a token the backend keeps refusing is renewed by signing in again. The first sign-in
// is had at once; after it, the next waits kFirstPause, doubled after each one that did not help,
// up to kLongestPause, so that a backend refusing every token costs a handful of sign-ins an hour
// at most, however often it is asked. A sign-in that helped (the call refused for its token went
// through afterwards) lets the next refusal sign in at once again.
//
// One pause may be shared by several callers: the core library's is shared by the analytics and
// the like button (TarsioCore::renewalPause()), so that together they stay within it. Times are
// the main scheduler's seconds (platform::Scheduler::now()).

#include <optional>

namespace tarsio::core {

class SignInPause {
public:
    static constexpr double kFirstPause = 300.0;     // seconds after the first sign-in
    static constexpr double kLongestPause = 3600.0;  // seconds between two, at most

    // Whether a sign-in may be had at `now`; when it may, it is counted as had then.
    [[nodiscard]] bool take(double now);
    // The scheduler time from which the next may be had; none: at once.
    std::optional<double> nextAllowed() const { return next_; }
    // The call refused for its token went through: the next refusal may sign in at once.
    void helped();

private:
    int taken_ = 0;  // since the last that helped
    std::optional<double> next_;
};

}  // namespace tarsio::core
