/*
 * Spaces out sign-in attempts with doubling pauses: take grants an attempt and moves the next
 * allowed time further away, and helped resets the sequence.
 */
#include <tarsio/core/sign_in_pause.h>

#include <algorithm>
#include <cmath>

namespace tarsio::core {

bool SignInPause::take(double now) {
    // The first call always succeeds because next_ is unset; a call earlier than next_ is refused
    // and changes nothing.
    if (next_ && now < *next_) return false;
    // The pause doubles with each grant, so the third grant waits 4×kFirstPause; the exponent
    // stops at 30 and the result is capped at kLongestPause.
    next_ = now + std::min(kLongestPause, kFirstPause * std::pow(2.0, std::min(taken_, 30)));
    ++taken_;
    return true;
}

void SignInPause::helped() {
    taken_ = 0;
    next_.reset();
}

}  // namespace tarsio::core
