#include "workers.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace zenk;

// Every thread runs the body once, the caller among them, and none is left held to the
// processor it was started on.
TEST(RunOnThreads, RunsTheBodyOnceOnEachThreadAndLeavesThemFreeToMove) {
    cpu_set_t process;
    ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
    for (size_t count : {0, 1, 2, 5}) {
        std::mutex mutex;
        std::set<std::thread::id> ids;
        int runs = 0;
        std::vector<bool> free;
        RunOnThreads(count, [&] {
            cpu_set_t mine;
            bool same = pthread_getaffinity_np(pthread_self(), sizeof mine, &mine) == 0 &&
                        CPU_EQUAL(&mine, &process);
            std::lock_guard<std::mutex> hold(mutex);
            ids.insert(std::this_thread::get_id());
            ++runs;
            free.push_back(same);
        });
        const size_t want = count == 0 ? 1 : count;
        EXPECT_EQ(runs, int(want)) << count << " threads";
        EXPECT_EQ(ids.size(), want) << count << " threads";
        EXPECT_TRUE(ids.count(std::this_thread::get_id())) << "the caller works too";
        for (bool f : free) EXPECT_TRUE(f) << count << " threads";
    }
}
