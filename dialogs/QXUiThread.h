#pragma once
// Runs a function on the user-interface thread: directly there, else as a
// blocking queued call that the UI thread serves (the caller waits; the UI
// thread never waits for the caller).
#include <functional>

void QXRunOnUiThread(const std::function<void()>& f);
bool QXIsUiThread();
