// A tar archive (POSIX ustar), as far as a league's backup needs one:
// regular files, written one after the other, and read back one by one
// with their names and sizes checked. Any tar program lists and unpacks
// such an archive (tar -tvf league.tar). Sizes beyond ustar's 8 GiB are
// written in the base-256 form GNU tar reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace quelbix::server {

class TarWriter {
public:
    // Writes to `out` (open for writing); errors are told by the calls.
    explicit TarWriter(std::FILE* out) : out_(out) {}
    // A file of `bytes` named `name` (at most 100 bytes), mode 0600.
    // Returns why it failed, or an empty text.
    std::string add(const std::string& name, std::string_view bytes);
    // The same for the file at `path`, read in pieces.
    std::string add_file(const std::string& name, const std::string& path);
    // The archive's end (two empty blocks).
    std::string finish();

private:
    std::string header(const std::string& name, uint64_t size);
    std::string write(const void* data, std::size_t size);
    std::string pad(uint64_t size);
    std::FILE* out_;
};

// Reads the archive in `in` entry by entry: `entry(name, size, read)` for
// each regular file, where read(buffer, n) reads the next n bytes of its
// content (false at a short read); what `entry` does not read is skipped.
// `entry` returns an empty text to go on, or why to stop. Returns why the
// archive could not be read (a damaged header, a short file, an entry of
// another type than a regular file), or the first text `entry` returned, or
// an empty text at its end.
using TarRead = std::function<bool(char* buffer, std::size_t n)>;
std::string read_tar(
    std::FILE* in,
    const std::function<std::string(const std::string& name, uint64_t size, const TarRead& read)>& entry);

}  // namespace quelbix::server
