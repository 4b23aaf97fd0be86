// The one step where the program ends: every thread still out is counted,
// the background jobs let go and the engine's decoder threads let go alike.
// None is waited for beyond a moment: a read of a share that stopped
// answering may never return, and the program ends all the same.
#pragma once

#include <chrono>

namespace kelvari::backstage {

// Waits `grace` at most for the threads still out to end; how many are left.
// Run after the window (every job's owner) and the audio library have gone.
int ThreadsStillOut(std::chrono::milliseconds grace);

} // namespace kelvari::backstage
