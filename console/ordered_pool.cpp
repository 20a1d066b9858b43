/*
 * Runs per-file work on a pool of threads and hands the results back on the calling thread in
 * index order, with thread counts derived from the core count. Each worker takes the next index
 * under one mutex, stores its result in a map keyed by index and signals `result_ready`. The
 * calling thread waits there for the index whose turn it is, delivers it and advances
 * `next_to_deliver`. That advance reopens the window through which workers may take further
 * indices.
 */
#include "ordered_pool.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quelbix::console {

int default_thread_count() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown, and one thread is used then.
    return cores == 0 ? 1 : static_cast<int>(cores);
}

int thread_cap() {
    constexpr int threads_per_core = 4;
    return threads_per_core * default_thread_count();
}

int thread_count(int requested, std::size_t files) {
    int threads = requested > 0 ? std::min(requested, thread_cap()) : default_thread_count();
    // Example: -j8 for 3 files gives 3 threads; for zero files the max below still gives 1.
    if (static_cast<std::size_t>(threads) > files) threads = static_cast<int>(files);
    return std::max(threads, 1);
}

void run_in_order(std::size_t count, int threads, const std::function<FileOutput(std::size_t)>& work,
                  const std::function<void(std::size_t, FileOutput&)>& deliver) {
    if (threads > static_cast<int>(count)) threads = static_cast<int>(count);
    // Zero files also end here: the loop runs no work.
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            FileOutput result = work(i);
            deliver(i, result);
        }
        return;
    }

    // A worker may take index i only while i < next_to_deliver + window. With 4 threads, at most 8
    // indices are taken but not yet delivered.
    const std::size_t window = 2 * static_cast<std::size_t>(threads);
    std::mutex mutex;
    std::condition_variable taken_turn;    // a result was delivered: more work may start
    std::condition_variable result_ready;  // a result arrived
    std::size_t next_to_take = 0, next_to_deliver = 0;
    std::map<std::size_t, FileOutput> waiting;

    auto worker = [&] {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(mutex);
                taken_turn.wait(lock, [&] { return next_to_take >= count || next_to_take < next_to_deliver + window; });
                if (next_to_take >= count) return;
                i = next_to_take++;
            }
            FileOutput result = work(i);
            {
                std::lock_guard lock(mutex);
                waiting.emplace(i, std::move(result));
            }
            // Only the calling thread waits on result_ready, so waking one suffices.
            result_ready.notify_one();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);

    for (; next_to_deliver < count;) {
        FileOutput result;
        {
            std::unique_lock lock(mutex);
            result_ready.wait(lock, [&] { return waiting.count(next_to_deliver) != 0; });
            auto it = waiting.find(next_to_deliver);
            result = std::move(it->second);
            waiting.erase(it);
        }
        // Delivered outside the lock, so workers go on storing results meanwhile.
        deliver(next_to_deliver, result);
        {
            std::lock_guard lock(mutex);
            ++next_to_deliver;
        }
        // Every worker waiting for room may now take an index, so all are woken.
        taken_turn.notify_all();
    }
    // Each worker returns once next_to_take reaches count, so every join ends.
    for (std::thread& t : pool) t.join();
}

}  // namespace quelbix::console
