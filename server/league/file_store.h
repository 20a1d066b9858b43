// The submitted files, stored by content: a file's name is the SHA-256 of
// its bytes, so nothing a client sends becomes a path, and the same bytes
// sent twice are one file. They live in a folder (which several servers may
// share on one mount: every write is atomic) or in the league's database.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelbix::server {

class LeagueDb;

class FileStore {
public:
    // Files live in `folder` (created when missing).
    explicit FileStore(std::string folder);
    // Files live in the league's database (its stored_files table).
    explicit FileStore(LeagueDb& database);

    // Writes `bytes` under `sha256` durably: a temporary file, synced, renamed
    // into place and the folder synced. Returns the reason of a failure, or
    // an empty text; a file already stored is left as it is.
    std::string store(const std::string& sha256, std::string_view bytes) const;
    // The same in two steps, so that files written together share one sync
    // of the folder: write() writes, syncs and renames the file into place
    // (in the database: nothing, the bytes go with the submission's row),
    // sync_folder() makes the new names durable. A file is stored once both
    // returned without an error.
    std::string write(const std::string& sha256, std::string_view bytes) const;
    std::string sync_folder() const;
    std::optional<std::string> read(const std::string& sha256) const;
    std::string path_of(const std::string& sha256) const;
    const std::string& folder() const { return folder_; }  // empty when in the database
    bool in_database() const { return database_ != nullptr; }

private:
    std::string folder_;
    LeagueDb* database_ = nullptr;
};

// Whether `name` is a SHA-256 in lower-case hex (and so a stored file's name).
bool is_content_name(std::string_view name);

}  // namespace quelbix::server
