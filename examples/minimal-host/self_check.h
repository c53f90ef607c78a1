#pragma once

// The minimal host's self-check (--check): a person's walk through the show, made of taps
// through the window, for a machine without a person. A host app does not need it.

#include <QWidget>

#include <functional>

// Presses the button `watchLive`, then, within `limitSeconds` of real time: watches the live show
// come and its video play, copies a promo code, opens a product page from the catalog and comes
// back to the show from the picture-in-picture window, taps a product's "ADD TO BAG", answers the
// first quiz question, and last opens a product page again and closes the picture-in-picture
// window, which ends the show. Each step's outcome is a line on standard output; the delegates
// print theirs. Returns true when every step was done. The show's first question must come after
// the catalog steps (some twenty seconds after the show went live).
bool runSelfCheck(QWidget& window, QWidget& watchLive, double limitSeconds);
