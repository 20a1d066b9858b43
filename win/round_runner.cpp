/*
 * Judges the files on a thread the constructor starts; Run appends each entry under the mutex,
 * TakeFinished hands the pending ones over, and the destructor cancels and joins.
 */
#include "round_runner.h"

namespace quelbixw {

// m_worker is declared last, so Run starts only once every other member is built.
RoundRunner::RoundRunner(std::shared_ptr<const quelbix::Rules> rules, std::vector<std::string> files)
    : m_rules(std::move(rules)), m_files(std::move(files)), m_worker([this] { Run(); }) {}

RoundRunner::~RoundRunner() {
    m_cancelled = true;
    if (m_worker.joinable()) m_worker.join();
}

void RoundRunner::Run() {
    for (const std::string& file : m_files) {
        if (m_cancelled) break;
        quelbix::RoundEntry entry;
        try {
            entry = quelbix::judge_file(file, *m_rules);
        } catch (const std::exception& e) {
            entry = quelbix::failed_round_entry(file, e.what());
        }
        const std::lock_guard lock(m_mutex);
        m_finished.push_back(std::move(entry));
    }
    m_stopped = true;
}

std::vector<quelbix::RoundEntry> RoundRunner::TakeFinished() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_finished, {});
}

}  // namespace quelbixw
