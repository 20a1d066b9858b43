// A counting semaphore that hands its slots out in the order they were
// asked for. std::counting_semaphore wakes waiters in no set order, so
// under a crowd of uploads some wait many turns while later ones pass
// them: the slowest answers then take several times the typical one.
// First come, first served keeps every upload's wait near the average.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace quelbix::server {

class FifoSlots {
public:
    explicit FifoSlots(std::ptrdiff_t slots) : free_(slots) {}
    FifoSlots(const FifoSlots&) = delete;
    FifoSlots& operator=(const FifoSlots&) = delete;

    void acquire() {
        std::unique_lock lock(mutex_);
        if (free_ > 0 && waiting_.empty()) {
            --free_;
            return;
        }
        Waiter me;
        waiting_.push_back(&me);
        me.turn.wait(lock, [&me] { return me.granted; });
    }

    void release() {
        std::lock_guard lock(mutex_);
        if (waiting_.empty()) {
            ++free_;
            return;
        }
        Waiter* next = waiting_.front();
        waiting_.pop_front();
        next->granted = true;
        // Under the lock: the waiter, on its own stack, cannot leave before.
        next->turn.notify_one();
    }

    std::size_t waiting() {
        std::lock_guard lock(mutex_);
        return waiting_.size();
    }

private:
    struct Waiter {
        std::condition_variable turn;
        bool granted = false;
    };
    std::mutex mutex_;
    std::ptrdiff_t free_;
    std::deque<Waiter*> waiting_;
};

// Holds one slot for its scope.
class SlotHeld {
public:
    explicit SlotHeld(FifoSlots& slots) : slots_(slots) { slots_.acquire(); }
    ~SlotHeld() { slots_.release(); }
    SlotHeld(const SlotHeld&) = delete;
    SlotHeld& operator=(const SlotHeld&) = delete;

private:
    FifoSlots& slots_;
};

}  // namespace quelbix::server
