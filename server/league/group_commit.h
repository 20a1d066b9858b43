// Uploads that arrive together are committed together. Each upload's file
// is written and synced by its own request (the disk takes many such syncs
// at once as one); the request then waits here. Whichever request finds no
// commit running takes every waiting one with it: one sync of the files'
// folder, then one transaction for all their rows, so that a crowd of
// uploads costs a few syncs a batch instead of three an upload. Every
// request gets its own row's answer, or the failure that befell it, once the
// commit is durable: a 201 still means the file and its row are on disk.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "db/records.h"

namespace quelbix::server {

class LeagueDb;
class FileStore;

// The files' folder could not be synced: nothing of the batch was
// committed.
class StoreFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GroupCommit {
public:
    GroupCommit(LeagueDb& db, const FileStore& files) : db_(db), files_(files) {}
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Commits the submission (its file already written with
    // FileStore::write) with those that arrive meanwhile; its id and whether
    // it is new. Throws what the commit threw (sql::Unavailable, sql::Error),
    // or StoreFailure when the folder could not be synced.
    std::pair<int64_t, bool> commit(const Submission& submission, const std::vector<ClassVerdict>& classes,
                                    std::string_view file_bytes);

    // How many commits ran, and how many submissions they held (the tests'
    // and the benchmark's view of how well uploads are grouped).
    struct Counts {
        uint64_t commits = 0, submissions = 0;
    };
    Counts counts();

private:
    struct Waiter {
        const Submission* submission;
        const std::vector<ClassVerdict>* classes;
        std::string_view file;
        std::pair<int64_t, bool> result{0, false};
        std::exception_ptr failure;
        bool done = false;
    };
    void run(const std::vector<Waiter*>& batch);

    LeagueDb& db_;
    const FileStore& files_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<Waiter*> waiting_;
    bool committing_ = false;
    Counts counts_;
};

}  // namespace quelbix::server
