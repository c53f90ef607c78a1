#pragma once

// The walk without a display runs the app before its event loop starts (QApplication::exec()), so
// it turns the loop itself. A turn delivers what an app's event loop delivers: the events that
// came (the loopback traffic, the decoder's frames) and the deletions posted with deleteLater(),
// which Qt holds outside an event loop until asked for them (a share sheet that has slid away, a
// quiz card that has left, would else stay in the window until the walk ends).

namespace tarsio::demo {

// One turn of the event loop: the events waiting, for at least `milliseconds` of real time, then
// the deletions posted meanwhile.
void turnEventLoop(int milliseconds);

// Moves the manual clock on by `seconds`, `step` at a time, with a short turn of the event loop
// after each step (real time for the network and the decoder threads).
void advanceManualClock(double seconds, double step);

}  // namespace tarsio::demo
