#pragma once
// Scheduling hints of the program's threads. The user-interface thread wakes
// for short moments and must run when it wakes: it asks for a short slice,
// so its wake-ups preempt download threads (workers, controller, tree and
// index builders), which keep the default slice. Failures are ignored: the
// hints change no result, only who runs first.

// Nice steps the background threads sit below the program's main thread.
// None: a lower weight bought no shorter stalls than the short slice alone
// and cost copy rate where the server shares the processors.
constexpr int kBackgroundNiceSteps = 0;

// The calling thread runs as background work (at the main thread's nice
// plus kBackgroundNiceSteps, the scheduler's default slice), however often
// it is called and whichever thread created it.
void MarkBackgroundThread();
// The calling thread is the user-interface thread: it asks the scheduler for
// a short slice, so its wake-ups preempt threads that run long. Threads it
// starts afterwards inherit the slice.
void MarkInteractiveThread();
