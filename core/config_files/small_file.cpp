/*
 * Judges a configuration file by its type and size and reads it whole when it is a regular file
 * within league_file_limit. read_small_regular_file judges the path with stat before opening it,
 * judges it again with fstat on the open descriptor, and reads at most one byte past the limit.
 */
#include "config_files/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "container/system_error.h"

namespace quelbix {
namespace {

// A directory is named first, then any other non-regular type, and only a regular file is judged
// by size.
std::string refusal(const struct stat& info, const std::string& kind) {
    if (S_ISDIR(info.st_mode)) return "is a directory, not a " + kind;
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (info.st_size > static_cast<off_t>(league_file_limit)) return "larger than 1 MiB: not a " + kind;
    return {};
}

}  // namespace

std::string small_file_refusal(const std::string& path, const std::string& kind) {
    struct stat info;
    // A path that cannot be stat'ed is not refused here; reading it then reports why.
    if (::stat(path.c_str(), &info) != 0) return {};
    return refusal(info, kind);
}

std::string read_small_regular_file(const std::string& path, const std::string& kind, std::string& text) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return "could not open the file: " + system_error_text(errno);
    if (std::string reason = refusal(info, kind); !reason.empty()) return reason;
    // Without blocking even so: the path may have been made a FIFO since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // From here on, FdCloser closes the descriptor on every return.
    if (fd < 0) return "could not open the file: " + system_error_text(errno);
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0) return "could not read the file: " + system_error_text(errno);
    if (std::string reason = refusal(info, kind); !reason.empty()) return reason;
    const std::string too_large = "larger than 1 MiB: not a " + kind;
    // Read to the end, no further than the limit even if the file grows.
    text.assign(league_file_limit + 1, '\0');
    // The buffer holds one byte more than the limit, so a file that grew after fstat shows it.
    // Example: a file now 2 MiB long fills all limit + 1 bytes, got exceeds the limit, and the
    // read is refused.
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "could not read the file: " + system_error_text(errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > league_file_limit) return too_large;
    text.resize(got);
    return {};
}

}  // namespace quelbix
