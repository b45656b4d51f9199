#include "predict/workers.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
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

// The processors counted are those the process may run on, not all the machine has.
TEST(UsableProcessors, CountsOnlyTheProcessorsAllowed) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(UsableProcessors(), size_t(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const size_t counted = UsableProcessors();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(counted, 1u);
}

namespace {

// What a batch did, seen from its work and finish calls.
struct Record {
    std::mutex mutex;
    std::vector<int> worked;                          // times each item was worked on
    std::vector<std::pair<size_t, size_t>> groups;    // finished, in call order
    size_t finishedEnd = 0;                           // the end of the last group finished
    bool finishing = false;
    bool overlap = false;                             // two finish calls at once
    bool early = false;                               // a group finished before its items
    bool beyond = false;                              // an item worked on out of reach
    bool foreign = false;                             // ... with another thread's state
    std::set<std::thread::id> states;                 // threads that made a state
};

struct CountingState {
    CountingState() : thread(std::this_thread::get_id()) {}
    std::thread::id thread;
};

}  // namespace

// Every item is worked on once, with the state of the thread doing it; the groups follow
// each other in order, each of `group` items but the last, each finished once, one at a
// time, after all its items, and no item is worked on beyond `ahead` past the first one
// not finished.
TEST(RunInGroups, WorksEachItemOnceAndFinishesTheGroupsInOrder) {
    struct Case { size_t count, threads, group, ahead; };
    for (const Case c : {Case{0, 2, 4, 8}, Case{1, 1, 16, 32}, Case{5, 3, 16, 48}, Case{33, 1, 16, 32},
                         Case{40, 2, 4, 8}, Case{100, 4, 7, 7}, Case{64, 8, 16, 144}, Case{10, 3, 0, 0}}) {
        Record r;
        r.worked.assign(c.count, 0);
        RunInGroups<CountingState>(c.count, c.threads, c.group, c.ahead,
            [&](CountingState& state, size_t i) {
                std::lock_guard<std::mutex> hold(r.mutex);
                ++r.worked[i];
                r.states.insert(state.thread);
                if (state.thread != std::this_thread::get_id()) r.foreign = true;
                if (i >= r.finishedEnd + std::max(c.ahead, std::max<size_t>(c.group, 1))) r.beyond = true;
            },
            [&](size_t begin, size_t end) {
                {
                    std::lock_guard<std::mutex> hold(r.mutex);
                    if (r.finishing) r.overlap = true;
                    r.finishing = true;
                    for (size_t i = begin; i < end; ++i)
                        if (r.worked[i] != 1) r.early = true;
                    r.groups.push_back({begin, end});
                }
                std::this_thread::yield();
                std::lock_guard<std::mutex> hold(r.mutex);
                r.finishing = false;
                r.finishedEnd = end;
            });
        const std::string where = std::to_string(c.count) + " items, " + std::to_string(c.threads) + " threads";
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(r.worked[i], 1) << where << ", item " << i;
        const size_t group = std::max<size_t>(c.group, 1);
        size_t end = 0;
        for (const auto& [b, e] : r.groups) {
            EXPECT_EQ(b, end) << where;
            EXPECT_TRUE(e - b == group || (e == c.count && e - b < group && e > b)) << where << ": " << b << "-" << e;
            end = e;
        }
        EXPECT_EQ(end, c.count) << where;
        EXPECT_FALSE(r.overlap) << where;
        EXPECT_FALSE(r.early) << where;
        EXPECT_FALSE(r.beyond) << where;
        EXPECT_FALSE(r.foreign) << where;
        EXPECT_LE(r.states.size(), std::max<size_t>(1, std::min(c.threads, c.count))) << where;
    }
}

// While the first group is being finished the other threads work on up to `ahead` items
// and then wait: however long finishing takes, no more results pile up. The finish waits
// until the other thread has come that far (it fails, rather than hangs, when it does not).
TEST(RunInGroups, StopsWorkingAheadUntilAGroupIsFinished) {
    constexpr size_t kCount = 40, kGroup = 4, kAhead = 8;
    std::mutex mutex;
    std::condition_variable changed;
    size_t worked = 0, finishedEnd = 0, furthest = 0;
    bool reached = true;
    RunInGroups<CountingState>(kCount, 2, kGroup, kAhead,
        [&](CountingState&, size_t i) {
            std::lock_guard<std::mutex> hold(mutex);
            EXPECT_LT(i, finishedEnd + kAhead) << "worked on beyond the items held";
            furthest = std::max(furthest, i);
            ++worked;
            changed.notify_all();
        },
        [&](size_t, size_t end) {
            std::unique_lock<std::mutex> hold(mutex);
            if (end == kGroup)
                reached = changed.wait_for(hold, std::chrono::seconds(60), [&] { return worked >= kAhead; });
            finishedEnd = end;
        });
    EXPECT_TRUE(reached) << "the other thread stopped short of " << kAhead << " items: " << worked;
    EXPECT_EQ(furthest, kCount - 1);
}
