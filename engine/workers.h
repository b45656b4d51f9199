// Running one job on several threads at once.
#pragma once

#include <cstddef>
#include <functional>

namespace zenk {

// Runs `body` on `count` threads at once, the calling thread among them, and returns when
// every one has returned. Each new thread starts on a processor other than the calling
// thread's where the process has one, and may then run on any of them: left to itself,
// the system may queue a new thread behind the busy caller for milliseconds before
// another processor takes it. A thread that cannot be started is done without; the body
// runs at least on the calling thread.
void RunOnThreads(size_t count, const std::function<void()>& body);

}  // namespace zenk
