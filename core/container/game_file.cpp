#include "container/game_file.h"

#include <cerrno>
#include <cstdarg>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "container/byte_view.h"
#include "container/checksum.h"
#include "container/lz_expand.h"
#include "container/system_error.h"
#include "container/extended_log_trailer.h"

namespace quelbix {
namespace {

constexpr int64_t header_size = 32;
constexpr int64_t checksum_size = 4;
constexpr int64_t smallest_file = header_size + checksum_size;

// Hotlaps and saved games; every other file type of the games is rejected.
bool is_accepted_file_type(unsigned type) {
    switch (type) {
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 11:
        case 12:
        case 14:
        case 15:
        case 19: return true;
        default: return false;
    }
}

// The loader's messages keep the length they always had: a path is cut
// where the message reaches loader_message_size - 1 characters.
void set_message(std::string& message, const char* format, ...) __attribute__((format(printf, 2, 3)));
void set_message(std::string& message, const char* format, ...) {
    char text[loader_message_size];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    message.assign(text, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
}

void set_read_error(std::string& message, const char* path, int error) {
    if (error != 0)
        set_message(message, "could not read file '%s': %s", path, system_error_text(error).c_str());
    else
        set_message(message, "could not read file '%s': unexpected end of file", path);
}

// The version word at the start of the game data; 81 leaves the version the
// checksum form gave (GP3 1.00 plain, GP4 1.00 adjusted).
int32_t version_from_word(const GameFile& file) {
    if (file.data_length < 2) return -1;
    switch (ByteView{file.data, file.data_length}.u16(0)) {
        case 81: return file.version;
        case 83: return gp4_100;
        case 94: return gp3_113;
        case 181: return gp3_200;
        default: return -1;
    }
}

// The magic and the file type of the header's 32 bytes.
bool check_header(const uint8_t* header, std::string& message) {
    const uint32_t magic = ByteView{header, header_size}.u32(0);
    if (magic != gp3_file_magic && magic != gp4_file_magic) {
        set_message(message, "not a GPx data file");
        return false;
    }
    if (!is_accepted_file_type(header[4] & 0x3F)) {
        set_message(message, "not a GPx hotlap or saved game");
        return false;
    }
    return true;
}

// Checks and expands a whole file image held in `image` (which the result
// takes over).
GameFilePtr load_image(std::unique_ptr<uint8_t[]> image, int64_t size, std::string& message) {
    GameFilePtr file(new (std::nothrow) GameFile());
    if (!file) {
        set_message(message, "out of memory");
        return nullptr;
    }
    std::memcpy(file->header.data(), image.get(), header_size);
    if (!check_header(image.get(), message)) return nullptr;
    const ByteView whole{image.get(), size};

    const int64_t stored_length = size - smallest_file;
    const uint8_t* stored = image.get() + header_size;
    uint16_t a = 0, b = 0;
    game_checksum(image.get(), header_size, a, b);
    game_checksum(stored, stored_length, a, b);
    const uint16_t word_a = whole.u16(size - 4);
    const uint16_t word_b = whole.u16(size - 2);
    if (a == word_a && b == word_b) {
        file->version = gp3_100;
    } else if (uint16_t(a + gp4_checksum_adjust_a) == word_a && uint16_t(b + gp4_checksum_adjust_b) == word_b) {
        file->version = gp4_100;
    } else {
        set_message(message, "checksum error (file is corrupt or truncated)\n");
        return nullptr;
    }

    file->storage = std::move(image);
    file->data = stored;
    file->data_length = static_cast<int32_t>(stored_length);
    if (file->header[4] & 0x80) {
        const int64_t expanded = lz_expand(stored, nullptr, stored_length);
        if (expanded > INT32_MAX) {
            set_message(message, "out of memory");
            return nullptr;
        }
        if (expanded > 0) {
            std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[expanded]);
            if (!out) {
                set_message(message, "out of memory");
                return nullptr;
            }
            file->data_length = static_cast<int32_t>(lz_expand(stored, out.get(), stored_length));
            file->data = out.get();
            file->storage = std::move(out);
        }
    }
    file->expanded_length = file->data_length;
    file->version = version_from_word(*file);
    if (file->version < 0) {
        set_message(message, "could not determine file version\n");
        return nullptr;
    }
    locate_extended_log(*file);
    return file;
}

}  // namespace

const char* game_version_name(int32_t version) {
    static constexpr const char* names[game_version_count] = {"GP3 1.00", "GP3 1.13", "GP3 2.00", "GP4 1.00",
                                                              "GP4 1.02"};
    return (version >= 0 && version < game_version_count) ? names[version] : "???";
}

void free_game_file(GameFile* file) { delete file; }

namespace {

// Reads exactly `size` bytes at the file's current position; false with the
// reason in `message` on an error or an early end.
bool read_exactly(int fd, uint8_t* into, int64_t size, const char* path, std::string& message) {
    int64_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, static_cast<size_t>(std::min<int64_t>(size - got, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            set_read_error(message, path, n < 0 ? errno : 0);
            return false;
        }
        got += n;
    }
    return true;
}

// What a file's size alone says against it.
bool refuse_by_size(int64_t size, std::string& message) {
    if (size < smallest_file) {
        set_message(message, "file too short to be a GPx data file");
        return true;
    }
    if (size > largest_game_file) {
        set_message(message, "too large to be a game file (%lld bytes)", static_cast<long long>(size));
        return true;
    }
    return false;
}

// What the file's type and size alone say against it: refused before a
// byte is read.
bool refuse_by_type_and_size(const struct stat& info, const char* path, std::string& message) {
    if (S_ISDIR(info.st_mode)) {
        set_read_error(message, path, EISDIR);
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        set_message(message, "could not read file '%s': not a regular file", path);
        return true;
    }
    return refuse_by_size(info.st_size, message);
}

GameFilePtr load_from_path(const char* path, std::string& message) {
    // Judged by its type before it is opened: a FIFO or device named among
    // the files is refused, never opened (opening a FIFO would release a
    // writer waiting on it) nor read forever.
    struct stat info {};
    if (::stat(path, &info) != 0) {
        set_message(message, "could not open file '%s': %s", path, system_error_text(errno).c_str());
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        refuse_by_type_and_size(info, path, message);
        return nullptr;
    }
    // Opened without blocking all the same: the name may have been given to
    // a FIFO since.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        set_message(message, "could not open file '%s': %s", path, system_error_text(errno).c_str());
        return nullptr;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0) {
        set_read_error(message, path, errno);
        return nullptr;
    }
    // Size and header first: a file larger than any game writes, or one
    // that is no game file, costs a few bytes, not its whole length.
    if (refuse_by_type_and_size(info, path, message)) return nullptr;
    const int64_t size = info.st_size;
    uint8_t header[header_size];
    if (!read_exactly(fd, header, header_size, path, message)) return nullptr;
    if (!check_header(header, message)) return nullptr;
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[size]);
    if (!image) {
        set_message(message, "out of memory");
        return nullptr;
    }
    std::memcpy(image.get(), header, header_size);
    if (!read_exactly(fd, image.get() + header_size, size - header_size, path, message)) return nullptr;
    return load_image(std::move(image), size, message);
}

GameFilePtr load_from_memory(std::span<const uint8_t> bytes, std::string& message) {
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (refuse_by_size(size, message)) return nullptr;
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[size]);
    if (!image) {
        set_message(message, "out of memory");
        return nullptr;
    }
    std::memcpy(image.get(), bytes.data(), bytes.size());
    return load_image(std::move(image), size, message);
}

}  // namespace

LoadedFile load_game_file(const std::string& path) {
    LoadedFile loaded;
    loaded.file = load_from_path(path.c_str(), loaded.error);
    return loaded;
}

std::string size_refusal(int64_t size) {
    std::string message;
    refuse_by_size(size, message);
    return message;
}

LoadedFile load_game_file_from_memory(std::span<const uint8_t> bytes) {
    LoadedFile loaded;
    loaded.file = load_from_memory(bytes, loaded.error);
    return loaded;
}

}  // namespace quelbix
