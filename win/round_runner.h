// The league check of a round, run off the interface thread: each file is
// loaded, analysed and judged by the rules on a worker thread; the window
// takes the finished entries in batches and can stop the run at any time.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "league/round.h"
#include "league/rules.h"

namespace quelbixw {

class RoundRunner {
public:
    // Starts judging `files` (paths as the loader takes them) at once.
    RoundRunner(std::shared_ptr<const quelbix::Rules> rules, std::vector<std::string> files);
    ~RoundRunner();  // cancels and waits for the worker
    RoundRunner(const RoundRunner&) = delete;
    RoundRunner& operator=(const RoundRunner&) = delete;

    // The entries finished since the last call, in file order.
    std::vector<quelbix::RoundEntry> TakeFinished();
    // Stops after the file being judged now.
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }
    // The worker has stopped (all judged, or cancelled); entries may still
    // wait to be taken.
    bool Stopped() const { return m_stopped; }
    std::size_t FileCount() const { return m_files.size(); }

private:
    void Run();

    std::shared_ptr<const quelbix::Rules> m_rules;
    std::vector<std::string> m_files;
    std::mutex m_mutex;
    std::vector<quelbix::RoundEntry> m_finished;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_stopped{false};
    std::thread m_worker;
};

}  // namespace quelbixw
