/*
 * Writes and reads tar archives block by block: each file is a 512-byte header, its bytes, then
 * zeros up to the next 512-byte boundary. TarWriter's add and add_file both go header, content,
 * pad, and finish must come last to write the two zero blocks and flush. read_tar walks the same
 * layout back, checking each header's checksum, size and type before handing the callback a reader
 * bounded to that entry, then skips whatever the callback left unread.
 */
#include "league/tar_archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "container/system_error.h"

namespace quelbix::server {
namespace {

constexpr std::size_t block = 512;
// The largest size the 12-byte size field holds as 11 octal digits and a NUL; header writes larger
// sizes in the base-256 form instead.
constexpr uint64_t largest_octal = 077777777777ull;  // 11 octal digits

// snprintf cuts a value with more than width - 1 digits short, which is why header checks the size
// against largest_octal before calling this.
void octal(char* field, std::size_t width, uint64_t value) {
    // width - 1 digits and a NUL.
    std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1), static_cast<unsigned long long>(value));
}

uint64_t checksum_of(const char* header) {
    uint64_t sum = 0;
    // The eight checksum bytes (148 to 155) count as blanks, so the sum is the same before the
    // field is filled as after, which writer and reader both need.
    for (std::size_t i = 0; i < block; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    return sum;
}

// A numeric field: octal digits (blanks and NULs around them), or GNU's
// base-256 form (the first byte's top bit set).
bool number_of(const char* field, std::size_t width, uint64_t& value) {
    value = 0;
    const auto first = static_cast<unsigned char>(field[0]);
    if (first & 0x80) {
        // Only a first byte of exactly 0x80 is taken, with the value in the bytes after it.
        if (first != 0x80) return false;  // negative, or larger than 64 bits
        for (std::size_t i = 1; i < width; ++i) {
            // Refuses once another 8-bit shift (or, below, another octal digit) would push bits
            // past 64.
            if (value >> 56) return false;
            value = (value << 8) | static_cast<unsigned char>(field[i]);
        }
        return true;
    }
    std::size_t i = 0;
    while (i < width && field[i] == ' ') ++i;
    bool digits = false;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value >> 60) return false;
        value = value * 8 + static_cast<uint64_t>(field[i] - '0');
        digits = true;
    }
    // Only blanks and NULs may follow the digits, and a field with no digit at all is refused.
    for (; i < width; ++i)
        if (field[i] != ' ' && field[i] != '\0') return false;
    return digits;
}

}  // namespace

std::string TarWriter::write(const void* data, std::size_t size) {
    if (size && std::fwrite(data, 1, size, out_) != size)
        return "cannot write the archive: " + system_error_text(errno);
    return {};
}

std::string TarWriter::pad(uint64_t size) {
    static const char zeros[block] = {};
    // Bytes past the last full block; nothing is written when the size is a multiple of 512, zero
    // included.
    const std::size_t rest = static_cast<std::size_t>(size % block);
    return rest ? write(zeros, block - rest) : std::string();
}

std::string TarWriter::header(const std::string& name, uint64_t size) {
    // Only the 100-byte name field is used and the ustar prefix field stays empty, so longer names
    // are refused.
    if (name.empty() || name.size() > 100) return "a name of at most 100 bytes: " + name;
    char h[block] = {};
    std::memcpy(h, name.data(), name.size());
    octal(h + 100, 8, 0600);  // mode
    octal(h + 108, 8, 0);     // uid
    octal(h + 116, 8, 0);     // gid
    if (size <= largest_octal) {
        octal(h + 124, 12, size);
    } else {
        h[124] = static_cast<char>(0x80);
        // Big-endian into bytes 125 to 135, lowest byte last, behind the 0x80 marker number_of
        // looks for.
        for (int i = 11; i >= 1; --i, size >>= 8) h[124 + i] = static_cast<char>(size & 0xFF);
    }
    octal(h + 136, 12, static_cast<uint64_t>(std::time(nullptr)));
    h[156] = '0';  // a regular file
    std::memcpy(h + 257, "ustar", 6);
    std::memcpy(h + 263, "00", 2);
    // Six octal digits, the NUL snprintf puts at 154, then a blank at 155; computed while the
    // field is still zero, which checksum_of reads as blanks.
    std::snprintf(h + 148, 8, "%06llo", static_cast<unsigned long long>(checksum_of(h)));
    h[155] = ' ';
    return write(h, block);
}

std::string TarWriter::add(const std::string& name, std::string_view bytes) {
    if (std::string error = header(name, bytes.size()); !error.empty()) return error;
    if (std::string error = write(bytes.data(), bytes.size()); !error.empty()) return error;
    return pad(bytes.size());
}

std::string TarWriter::add_file(const std::string& name, const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return "cannot read " + path + ": " + system_error_text(errno);
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{in};
    // The size is taken from the file's end first, because the header that carries it is written
    // before any content.
    if (std::fseek(in, 0, SEEK_END) != 0) return "cannot read " + path + ": " + system_error_text(errno);
    const long end = std::ftell(in);
    if (end < 0 || std::fseek(in, 0, SEEK_SET) != 0) return "cannot read " + path + ": " + system_error_text(errno);
    const auto size = static_cast<uint64_t>(end);
    if (std::string error = header(name, size); !error.empty()) return error;
    std::vector<char> buffer(1 << 16);
    uint64_t done = 0;
    while (done < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), size - done));
        // The header already promised `size` bytes, so a file that shrank after its size was taken
        // cannot be completed.
        if (std::fread(buffer.data(), 1, want, in) != want) return "cannot read " + path + ": it changed while read";
        if (std::string error = write(buffer.data(), want); !error.empty()) return error;
        done += want;
    }
    return pad(size);
}

std::string TarWriter::finish() {
    static const char zeros[2 * block] = {};
    if (std::string error = write(zeros, sizeof zeros); !error.empty()) return error;
    if (std::fflush(out_) != 0) return "cannot write the archive: " + system_error_text(errno);
    return {};
}

std::string read_tar(
    std::FILE* in,
    const std::function<std::string(const std::string& name, uint64_t size, const TarRead& read)>& entry) {
    char h[block];
    for (;;) {
        if (std::fread(h, 1, block, in) != block) return "the archive ends before its end marker";
        // The first all-zero block ends the reading; the second zero block that finish writes is
        // not read.
        if (std::all_of(h, h + block, [](char c) { return c == '\0'; })) return {};
        uint64_t recorded = 0, size = 0;
        if (!number_of(h + 148, 8, recorded) || recorded != checksum_of(h))
            return "the archive is damaged (a header's checksum is wrong)";
        if (!number_of(h + 124, 12, size)) return "the archive is damaged (a size that cannot be read)";
        if (h[156] != '0' && h[156] != '\0') return "the archive holds an entry that is not a regular file";
        const std::string name(h, strnlen(h, 100));
        uint64_t left = size;
        const TarRead read = [&](char* buffer, std::size_t n) {
            // Keeps the callback inside the entry's content, away from the padding and the next
            // header.
            if (n > left) return false;
            if (std::fread(buffer, 1, n, in) != n) return false;
            left -= n;
            return true;
        };
        if (std::string stop = entry(name, size, read); !stop.empty()) return stop;
        // What the entry left unread, and the padding to the next block.
        uint64_t skip = left + (size % block ? block - size % block : 0);
        char scratch[block];
        while (skip > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(skip, block));
            if (std::fread(scratch, 1, n, in) != n) return "the archive ends in the middle of " + name;
            skip -= n;
        }
    }
}

}  // namespace quelbix::server
