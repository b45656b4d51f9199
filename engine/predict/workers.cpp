/*
 * Starts the extra threads for RunOnThreads and counts the processors the process may use.
 * RunOnThreads takes the caller's affinity set, leaves out the processor the caller is on now, and
 * gives each new thread one of the remaining processors in turn through its creation attributes.
 * Once running, each thread's ThreadMain widens it back to the whole set and then runs the body.
 * The caller runs the body itself and joins every thread it started.
 */
#include "predict/workers.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace zenk {

namespace {

struct ThreadStart {
    const std::function<void()>* body = nullptr;
    cpu_set_t allowed;      // where the thread may run once started
    bool widen = false;     // started on one processor; allow `allowed` again first
};

void* ThreadMain(void* arg) {
    const ThreadStart& start = *static_cast<ThreadStart*>(arg);
    if (start.widen) pthread_setaffinity_np(pthread_self(), sizeof start.allowed, &start.allowed);
    (*start.body)();
    return nullptr;
}

}  // namespace

size_t UsableProcessors() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunOnThreads(size_t count, const std::function<void()>& body) {
    std::vector<int> others;   // the process's processors but the caller's
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (count > 1 && sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int here = sched_getcpu();
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed) && cpu != here) others.push_back(cpu);
    }

    // starts is sized once, before any thread exists, because each thread keeps a pointer to its
    // own entry; growing the vector later would move those entries under the running threads.
    std::vector<ThreadStart> starts(count > 1 ? count - 1 : 0);
    std::vector<pthread_t> threads;
    threads.reserve(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        ThreadStart& start = starts[i];
        start.body = &body;
        start.allowed = allowed;
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) break;
        if (!others.empty()) {
            cpu_set_t first;
            CPU_ZERO(&first);
            // With count 4 and the caller on processor 0 of {0,1,2,3}, the three threads start on
            // 1, 2 and 3; with fewer processors than threads the list wraps round.
            CPU_SET(others[i % others.size()], &first);
            start.widen = pthread_attr_setaffinity_np(&attr, sizeof first, &first) == 0;
        }
        pthread_t thread;
        int error = pthread_create(&thread, &attr, ThreadMain, &start);
        if (error != 0 && start.widen) {   // that processor may have gone: start anywhere
            start.widen = false;
            pthread_attr_destroy(&attr);
            pthread_attr_init(&attr);
            error = pthread_create(&thread, &attr, ThreadMain, &start);
        }
        pthread_attr_destroy(&attr);
        if (error != 0) break;
        threads.push_back(thread);
    }
    body();
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
}

}  // namespace zenk
