// The bounded queue under several producers: every value arrives once, each producer's values in
// order, and a full queue refuses at once.
#include "standalone/bounded_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Checks the queue first on one thread, filling three slots and reusing a freed one, then with
// four producers and the test thread as consumer. Neither try_push nor try_pop waits, so both
// sides retry in a loop and yield in between.
TEST(BoundedQueue, FullRefusesAndEmptyGivesNothing) {
    BoundedQueue<int> queue(3);
    EXPECT_FALSE(queue.try_pop());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(queue.try_push(i));
    EXPECT_FALSE(queue.try_push(99));
    EXPECT_EQ(queue.try_pop(), 0);
    EXPECT_TRUE(queue.try_push(3));  // the freed slot is used again
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(queue.try_pop(), i);
    EXPECT_FALSE(queue.try_pop());
}

TEST(BoundedQueue, ManyProducersOneConsumer) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 50000;
    BoundedQueue<std::pair<int, int>> queue(64);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                while (!queue.try_push({p, i}))
                    std::this_thread::yield();
            }
        });
    }
    // next[p] is the value due from producer p, so a lost, repeated or swapped item fails the
    // comparison below.
    std::vector<int> next(kProducers, 0);
    int received = 0;
    while (received < kProducers * kPerProducer) {
        auto item = queue.try_pop();
        if (!item) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(item->second, next[item->first]) << "producer " << item->first;
        ++next[item->first];
        ++received;
    }
    for (auto& t : producers)
        t.join();
    // All 200000 items have been counted by now, so anything still queued would be a duplicate.
    EXPECT_FALSE(queue.try_pop());
}

}  // namespace
