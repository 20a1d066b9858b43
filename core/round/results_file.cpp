#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "container/system_error.h"
#include "round/results.h"

namespace quelbix {
namespace {

std::string lower_extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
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

std::string results_in(ResultsFormat format, const RoundRanking& ranking) {
    switch (format) {
        case ResultsFormat::csv: return results_csv(ranking);
        case ResultsFormat::html: return results_html(ranking);
        case ResultsFormat::json: return results_json(ranking);
    }
    return {};
}

namespace {

// Temporaries are named ".quelbix-<pid>-<n>.tmp": short, so that any name
// the file system allows for the results also works for its temporary, and
// recognisable, so that one left by a killed run is removed by the next.
constexpr std::string_view temporary_prefix = ".quelbix-";
constexpr std::string_view temporary_suffix = ".tmp";

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string temporary_name(const std::string& directory, int attempt) {
    return directory + "/" + std::string(temporary_prefix) + std::to_string(getpid()) + "-" + std::to_string(attempt) +
           std::string(temporary_suffix);
}

// The process id in a temporary's name, or 0 when `name` is not one.
pid_t temporary_owner(std::string_view name) {
    if (name.substr(0, temporary_prefix.size()) != temporary_prefix || name.size() <= temporary_suffix.size() ||
        name.substr(name.size() - temporary_suffix.size()) != temporary_suffix)
        return 0;
    name = name.substr(temporary_prefix.size(), name.size() - temporary_prefix.size() - temporary_suffix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return 0;
    const std::string_view pid = name.substr(0, dash), attempt = name.substr(dash + 1);
    auto digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(pid) || !digits(attempt)) return 0;
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

// Removes the temporaries in `directory` whose run is gone (killed while it
// wrote): regular files only, never through a symbolic link.
void remove_stale_temporaries(const std::string& directory) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = temporary_owner(entry->d_name);
        // Alive (or another user's, EPERM): that run may still be writing.
        if (owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat info;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// A new named temporary in `directory`, opened for writing; -1 with errno.
int open_named_temporary(const std::string& directory, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporary_name(directory, attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives the unnamed file `fd` a temporary name in `directory`.
int link_unnamed(int fd, const std::string& directory, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporary_name(directory, attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The rename is only lasting once the directory is on disk too.
void sync_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string check_results_path(const std::string& path, std::span<const RoundInput> inputs) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return system_error("write", path, EISDIR);
        // The results replace whatever the path names: never a file the
        // round reads, by whichever name.
        for (const RoundInput& input : inputs) {
            struct stat input_info;
            if (::stat(input.path.c_str(), &input_info) == 0 && input_info.st_dev == info.st_dev &&
                input_info.st_ino == info.st_ino)
                return "the results '" + path + "' would replace the " + input.kind + " '" + input.path + "'";
        }
    } else if (errno == ENAMETOOLONG) {
        return system_error("write", path, ENAMETOOLONG);
    }
    const std::string directory = directory_of(path);
    // A name longer than its folder's file system takes is found only when
    // the file is made: said here, before the round is analysed.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t name_length = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    errno = 0;
    const long name_max = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    if (name_max > 0 && name_length > static_cast<std::size_t>(name_max))
        return system_error("write", path, ENAMETOOLONG);
    int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    std::string name;
    fd = open_named_temporary(directory, name);
    if (fd < 0) return system_error("write", path, errno);
    ::close(fd);
    ::unlink(name.c_str());
    return {};
}

std::string write_file_atomically(const std::string& path, std::string_view bytes) {
    const std::string directory = directory_of(path);
    remove_stale_temporaries(directory);
    // A results file made private stays private.
    struct stat old;
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return system_error("write", path, EISDIR);

    // Written unnamed where the file system allows: a run killed while it
    // writes leaves nothing behind. Elsewhere through a named temporary.
    std::string temporary;
    int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool unnamed = fd >= 0;
    if (!unnamed) fd = open_named_temporary(directory, temporary);
    if (fd < 0) return system_error("write", path, errno);

    int error = 0;
    if (replacing && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    if (error == 0) error = write_all(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error == 0 && unnamed) error = link_unnamed(fd, directory, temporary);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        if (!temporary.empty()) ::unlink(temporary.c_str());
        return system_error("write", path, error);
    }
    sync_directory(directory);
    return {};
}

}  // namespace quelbix
