// Running one job on several threads at once.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zenk {

// Runs `body` on `count` threads at once, the calling thread among them, and returns when
// every one has returned. Each new thread starts on a processor other than the calling
// thread's where the process has one, and may then run on any of them: left to itself,
// the system may queue a new thread behind the busy caller for milliseconds before
// another processor takes it. A thread that cannot be started is done without; the body
// runs at least on the calling thread.
void RunOnThreads(size_t count, const std::function<void()>& body);

// How many processors this process may run on (its affinity, as `nproc` counts them),
// at least 1: the machine may have more than it is given.
size_t UsableProcessors();

// Works on items 0 to count-1 on up to `threads` threads (RunOnThreads), each with a State
// of its own, and finishes them in order, `group` at a time: finish(begin, end) for [0,
// group), [group, 2 group) and so on, the last group taking what is left, each once all
// its items are worked on. The thread that works the last item of a group finishes it,
// or, while another thread is finishing one, that one goes on to it: no thread waits while
// there is something to do. Work runs at most `ahead` items (at least `group`) beyond the
// first item not finished; a thread without room waits for a group to be finished. So a
// batch holds the results of at most `ahead` items, however slow finishing is. finish runs
// on one thread at a time, and sees every result of work on its items.
template <class State, class Work, class Finish>
void RunInGroups(size_t count, size_t threads, size_t group, size_t ahead, Work work, Finish finish) {
    group = std::max<size_t>(group, 1);
    ahead = std::max(ahead, group);
    std::mutex mutex;                  // guards everything below
    std::condition_variable room;      // a group was finished
    std::vector<bool> worked(count);
    size_t next = 0;                   // the next item to work on
    size_t finished = 0;               // the items before it are finished
    bool finishing = false;            // a thread is finishing a group
    // The next group, [finished, end), when all its items are worked on.
    auto due = [&](size_t& end) {
        end = finished;
        while (end < count && end - finished < group && worked[end]) ++end;
        return end > finished && (end - finished == group || end == count);
    };
    RunOnThreads(std::min(threads, count), [&] {
        auto state = std::make_unique<State>();
        std::unique_lock<std::mutex> hold(mutex);
        for (size_t end;;) {
            if (!finishing && due(end)) {
                const size_t begin = finished;
                finishing = true;
                hold.unlock();
                finish(begin, end);
                hold.lock();
                finished = end;
                finishing = false;
                room.notify_all();
            } else if (next < count && next < finished + ahead) {
                const size_t i = next++;
                hold.unlock();
                work(*state, i);
                hold.lock();
                worked[i] = true;
            } else if (next < count) {
                room.wait(hold);
            } else {
                // Nothing left to hand out: a group still due is finished by the thread
                // finishing now or by the one working on its last item.
                break;
            }
        }
    });
}

}  // namespace zenk
