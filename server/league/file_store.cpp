/*
 * Keeps submitted files under their content name, 64 lowercase hex characters, either as files in
 * a folder or, when built over a LeagueDb, as rows in the database. store() writes the bytes, then
 * syncs the folder, so the file is durable before the caller commits the row naming it. write()
 * goes through a temporary of its own that is fsynced and renamed into place, so the target name
 * never shows partial bytes. read() returns the bytes, or nothing for a bad name or a missing
 * file.
 */
#include "league/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "container/system_error.h"
#include "db/league_db.h"
#include "league/clock.h"

namespace quelbix::server {
namespace {

// A write may take fewer bytes than asked, so it loops. EINTR retries, and any other failure
// returns its errno; 0 means every byte went out.
int write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

// Uppercase fails, so one content has one spelling, and no name can hold a separator or "..".
bool is_content_name(std::string_view name) {
    if (name.size() != 64) return false;
    for (const char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

FileStore::FileStore(std::string folder) : folder_(std::move(folder)) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
}

FileStore::FileStore(LeagueDb& database) : database_(&database) {}

std::string FileStore::path_of(const std::string& sha256) const { return folder_ + "/" + sha256; }

std::string FileStore::store(const std::string& sha256, std::string_view bytes) const {
    if (!is_content_name(sha256)) return "not a content name";
    if (database_) {
        // Committed (durable) before the submission's row is; sql::Unavailable
        // goes on to the caller, who answers that the league is unavailable.
        try {
            database_->store_file(sha256, bytes, utc_now());
        } catch (const sql::Error& e) {
            return std::string("could not store the file: ") + e.what();
        }
        return {};
    }
    if (std::string error = write(sha256, bytes); !error.empty()) return error;
    return sync_folder();
}

std::string FileStore::write(const std::string& sha256, std::string_view bytes) const {
    if (!is_content_name(sha256)) return "not a content name";
    // With a database, write() stores nothing; store() puts the bytes in the database instead.
    if (database_) return {};
    const std::string target = path_of(sha256);
    struct stat info;
    // A file already under this name is kept as it is, and nothing is written.
    if (::stat(target.c_str(), &info) == 0) return {};
    // A temporary of its own for each write: the same bytes may arrive twice
    // at once. Its name holds no client text either.
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return "could not store the file: " + system_error_text(errno);
    int error = write_all(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    // The rename comes only after fsync and close succeed. On any failure the temporary is
    // unlinked, leaving no partial file behind.
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return "could not store the file: " + system_error_text(error);
    }
    return {};
}

std::string FileStore::sync_folder() const {
    if (database_) return {};
    // Fsyncing the directory makes the rename itself durable across a crash, not just the file's
    // bytes.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return "could not store the file: " + system_error_text(errno);
    const int error = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    return error == 0 ? std::string() : "could not store the file: " + system_error_text(error);
}

std::optional<std::string> FileStore::read(const std::string& sha256) const {
    if (!is_content_name(sha256)) return std::nullopt;
    if (database_) return database_->stored_file(sha256);
    std::ifstream in(path_of(sha256), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace quelbix::server
