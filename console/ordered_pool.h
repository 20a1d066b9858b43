// Work on several threads, results in order: the console analyses files in
// parallel and still writes them in command-line order.
#pragma once

#include <cstddef>
#include <functional>

#include "file_report.h"

namespace quelbix::console {

// Runs work(i) for every i below `count` on `threads` threads (1: on the
// calling thread alone) and hands each result to deliver(i, result) on the
// calling thread, in order of i. At most two results per thread wait for
// their turn, so memory stays flat however many files there are.
void run_in_order(std::size_t count, int threads, const std::function<FileOutput(std::size_t)>& work,
                  const std::function<void(std::size_t, FileOutput&)>& deliver);

// The number of threads for `-j0`: one per core.
int default_thread_count();

// The most threads a run uses, however large N is: four per core.
int thread_cap();

// The threads a run of `files` files uses for `-jN` (0: one per core): never
// more than files, nor more than thread_cap().
int thread_count(int requested, std::size_t files);

}  // namespace quelbix::console
