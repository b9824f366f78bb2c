#pragma once
// Scheduling hints of the program's threads. Download threads (workers,
// controller, tree and index builders) are throughput work: they run at a
// lower weight than the user-interface thread, which wakes for short moments
// and must run when it wakes. Failures are ignored: the hints change no
// result, only who runs first.

// Nice steps the background threads sit below the program's main thread.
constexpr int kBackgroundNiceSteps = 5;

// The calling thread runs as background work (at the main thread's nice
// plus kBackgroundNiceSteps, the scheduler's default slice), however often
// it is called and whichever thread created it.
void MarkBackgroundThread();
// The calling thread is the user-interface thread: it asks the scheduler for
// a short slice, so its wake-ups preempt threads that run long. Threads it
// starts afterwards inherit the slice.
void MarkInteractiveThread();
