/*
 * Picks a results format from a path's extension and renders standings in it. Writes bytes so that
 * the target is replaced whole or not at all: a new temporary file beside it is written, synced,
 * closed and renamed over it. Failures come back as message text, and an empty string means
 * success.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "container/system_error.h"
#include "league/results.h"

namespace quelbix {
namespace {

std::string lower_extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot only counts in the last path component: "dir.v2/results" gives an empty extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    // Lowercased, so .CSV and .Htm are recognised as well.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::string system_error(const std::string& what, const std::string& path, int error) {
    return "could not " + what + " '" + path + "': " + system_error_text(error);
}

}  // namespace

std::optional<ResultsFormat> results_format_of(const std::string& path) {
    const std::string ext = lower_extension(path);
    if (ext == ".csv") return ResultsFormat::csv;
    if (ext == ".html" || ext == ".htm") return ResultsFormat::html;
    if (ext == ".json") return ResultsFormat::json;
    return std::nullopt;
}

std::string results_in(ResultsFormat format, const Standings& standings) {
    switch (format) {
        case ResultsFormat::csv: return results_csv(standings);
        case ResultsFormat::html: return results_html(standings);
        case ResultsFormat::json: return results_json(standings);
    }
    // Reached only for a value outside the three enum cases, which yields empty text.
    return {};
}

std::string write_file_atomically(const std::string& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    // A new name beside the target, so that the rename stays on one file system.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The process id and a counter shared by every call keep names apart across processes and
        // threads. O_EXCL refuses a name that already exists, and after 100 taken names the write
        // fails with EEXIST.
        temporary = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return system_error("write", path, errno);
    }
    if (fd < 0) return system_error("write", path, EEXIST);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Only the first error is kept. fsync runs before the rename so that the contents are written
    // before the target name points at them.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return system_error("write", path, error);
    }
    return {};
}

}  // namespace quelbix
