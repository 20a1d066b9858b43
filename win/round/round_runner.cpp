/*
 * Runs the round check as one QtConcurrent task: judge_files walks the paths in order, turns any
 * exception into a failed entry, and adds each entry to the promise as a result, advancing the
 * progress by one per file.
 */
#include "round/round_runner.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace quelbixw {
namespace {

void judge_files(QPromise<quelbix::RoundEntry>& promise, const std::shared_ptr<const quelbix::Rules>& rules,
                 const std::vector<std::string>& files) {
    promise.setProgressRange(0, static_cast<int>(files.size()));
    int done = 0;
    for (const std::string& file : files) {
        // Cancellation is checked only between files, so the file under way is still finished and
        // reported.
        if (promise.isCanceled()) return;
        quelbix::RoundEntry entry;
        try {
            entry = quelbix::judge_file(file, *rules);
        } catch (const std::exception& e) {
            // Nothing a file holds may end the check of the others.
            entry = quelbix::failed_round_entry(file, e.what());
        }
        promise.addResult(std::move(entry));
        promise.setProgressValue(++done);
    }
}

}  // namespace

QFuture<quelbix::RoundEntry> start_round_check(std::shared_ptr<const quelbix::Rules> rules,
                                               std::vector<std::string> files) {
    return QtConcurrent::run(judge_files, std::move(rules), std::move(files));
}

}  // namespace quelbixw
