#include "round/round_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "container/game_file.h"

namespace quelbix {
namespace {

// The whole file at `path`, when it is still a regular file no larger than
// a game file may be.
std::optional<std::string> file_bytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > largest_game_file) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace

DistinctFiles distinct_files(std::span<const std::string> names) {
    DistinctFiles distinct;
    std::map<std::pair<dev_t, ino_t>, std::size_t> first_name;  // index into distinct.names
    for (const std::string& name : names) {
        struct stat info;
        if (::stat(name.c_str(), &info) == 0) {
            const auto [it, first] = first_name.try_emplace({info.st_dev, info.st_ino}, distinct.names.size());
            if (!first) {
                distinct.left_out.push_back({name, distinct.names[it->second]});
                continue;
            }
        }
        distinct.names.push_back(name);
    }
    return distinct;
}

void mark_same_bytes(std::vector<RoundEntry>& entries, std::span<const std::string> paths) {
    // Candidates by size first: only files of equal sizes are read again.
    std::map<off_t, std::vector<std::size_t>> by_size;
    for (std::size_t i = 0; i < entries.size() && i < paths.size(); ++i) {
        struct stat info;
        if (entries[i].loaded && ::stat(paths[i].c_str(), &info) == 0 && S_ISREG(info.st_mode))
            by_size[info.st_size].push_back(i);
    }
    // Within a size, by a hash of the bytes; a shared hash is confirmed
    // byte for byte against the group's first file.
    std::vector<std::vector<std::size_t>> groups;
    for (const auto& [size, indices] : by_size) {
        if (indices.size() < 2) continue;
        std::map<std::size_t, std::vector<std::size_t>> by_hash;
        for (const std::size_t i : indices)
            if (const std::optional<std::string> bytes = file_bytes(paths[i]))
                by_hash[std::hash<std::string>{}(*bytes)].push_back(i);
        for (auto& [hash, candidates] : by_hash) {
            while (candidates.size() >= 2) {
                const std::optional<std::string> first = file_bytes(paths[candidates.front()]);
                std::vector<std::size_t> same = {candidates.front()}, other;
                for (std::size_t k = 1; k < candidates.size(); ++k)
                    (first && file_bytes(paths[candidates[k]]) == first ? same : other).push_back(candidates[k]);
                if (same.size() >= 2) groups.push_back(std::move(same));
                candidates = std::move(other);
            }
        }
    }
    // Numbered in the order of each group's first entry.
    for (auto& group : groups) std::sort(group.begin(), group.end());
    std::sort(groups.begin(), groups.end());
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const std::size_t i : groups[g]) entries[i].same_bytes_group = static_cast<int>(g) + 1;
}

}  // namespace quelbix
