// Judging slots are handed out in the order they were asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "league/fifo_slots.h"

namespace quelbix::server {
namespace {

TEST(FifoSlots, WaitersGetTheirTurnInTheOrderTheyCame) {
    FifoSlots slots(1);
    slots.acquire();  // the one slot is taken: everyone after this waits
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 6; ++i) {
        waiters.emplace_back([&, i] {
            const SlotHeld held(slots);
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
        // The next one comes only once this one is queued.
        while (slots.waiting() != static_cast<std::size_t>(i + 1)) std::this_thread::yield();
    }
    slots.release();
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(slots.waiting(), 0u);
}

TEST(FifoSlots, FreeSlotsAreTakenWithoutWaiting) {
    FifoSlots slots(2);
    slots.acquire();
    slots.acquire();
    std::thread third([&] { const SlotHeld held(slots); });
    while (slots.waiting() != 1) std::this_thread::yield();
    slots.release();
    third.join();
    slots.release();
    slots.acquire();  // both free again: no wait
    slots.acquire();
    EXPECT_EQ(slots.waiting(), 0u);
}

}  // namespace
}  // namespace quelbix::server
