/*
 * Commits submissions in batches. Each caller parks a Waiter on its own stack in waiting_. The
 * first caller that finds no commit running takes the whole queue, releases the mutex while the
 * batch runs, then marks every member done and wakes the rest. A batch syncs the files' folder
 * once and inserts all rows with one add_submissions call; if the database refuses that call with
 * sql::Error, each row is retried alone. Answers and failures go back through each Waiter, so
 * commit() returns or rethrows only once its own batch has finished.
 */
#include "league/group_commit.h"

#include "db/league_db.h"
#include "league/file_store.h"

namespace quelbix::server {

std::pair<int64_t, bool> GroupCommit::commit(const Submission& submission, const std::vector<ClassVerdict>& classes,
                                             std::string_view file_bytes) {
    // `me` lives in this frame; the pointer left in waiting_ stays usable because this call
    // returns only after `done` is set, and the committer touches no waiter after that.
    Waiter me{&submission, &classes, file_bytes, {0, false}, nullptr, false};
    std::unique_lock lock(mutex_);
    waiting_.push_back(&me);
    while (!me.done) {
        if (committing_) {
            // A request queued while another batch runs is not in that batch; it wakes without
            // `done`, finds committing_ false and may commit the next batch itself.
            finished_.wait(lock);
            continue;
        }
        // No commit runs: this request commits every waiting one.
        committing_ = true;
        std::vector<Waiter*> batch;
        // The swap leaves waiting_ empty, so requests that arrive during run() queue for the next
        // batch.
        batch.swap(waiting_);
        lock.unlock();
        run(batch);
        lock.lock();
        for (Waiter* w : batch) w->done = true;
        ++counts_.commits;
        counts_.submissions += batch.size();
        committing_ = false;
        finished_.notify_all();
    }
    // Set under the same lock as `done`, so the failure is visible here.
    if (me.failure) std::rethrow_exception(me.failure);
    return me.result;
}

void GroupCommit::run(const std::vector<Waiter*>& batch) {
    // The new files' names, made durable before any row names them.
    if (const std::string error = files_.sync_folder(); !error.empty()) {
        // One exception object is shared by every waiter of the batch.
        const auto failure = std::make_exception_ptr(StoreFailure(error));
        for (Waiter* w : batch) w->failure = failure;
        return;
    }
    std::vector<LeagueDb::NewSubmission> rows;
    rows.reserve(batch.size());
    for (const Waiter* w : batch) rows.push_back({w->submission, w->classes, w->file});
    try {
        const std::vector<std::pair<int64_t, bool>> added = db_.add_submissions(rows);
        // add_submissions answers in the order of `rows`, which follows `batch`.
        for (std::size_t i = 0; i < batch.size(); ++i) batch[i]->result = added[i];
        return;
    } catch (const sql::Error&) {
        // With a single row there is nothing to separate: its error is its own.
        if (batch.size() == 1) {
            batch[0]->failure = std::current_exception();
            return;
        }
        // One row the database refuses must not fail the others: each is
        // committed on its own.
    } catch (...) {
        // Any other exception, such as sql::Unavailable, fails the whole batch with no retry.
        const std::exception_ptr failure = std::current_exception();
        for (Waiter* w : batch) w->failure = failure;
        return;
    }
    // The folder was already synced above, so each retry only inserts its row.
    for (Waiter* w : batch) {
        try {
            w->result = db_.add_submissions({{w->submission, w->classes, w->file}}).at(0);
        } catch (...) {
            w->failure = std::current_exception();
        }
    }
}

GroupCommit::Counts GroupCommit::counts() {
    std::lock_guard lock(mutex_);
    return counts_;
}

}  // namespace quelbix::server
